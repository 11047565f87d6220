#pragma once

// Which output format the camera is asked for at connect, and what the
// component remembers afterwards. Pure rules, so they can be read as a
// table and tested without a device.

#include "camera/CameraBackend.h"

namespace camera {

// The size the "MJPG Preview" switch asks for.
inline constexpr int kMjpgPreviewWidth = 1600;
inline constexpr int kMjpgPreviewHeight = 1200;

struct RememberedFormat {
    uint32_t fourcc = 0; // 0 = none remembered (the camera default)
    int width = 0;
    int height = 0;
    bool isSet() const { return fourcc != 0 && width != 0 && height != 0; }
    bool operator==(const RememberedFormat&) const = default;
};

enum class FormatSource { MjpgPreview, Remembered, CameraDefault };

struct FormatDecision {
    StreamFormat request;
    FormatSource source = FormatSource::CameraDefault;
};

// The MJPG Preview switch wins; then a complete remembered format; otherwise
// the camera's current format, which then becomes the remembered one.
FormatDecision decideConnectFormat(bool mjpgPreview, const RememberedFormat& remembered,
                                   const StreamFormat& cameraCurrent);

// After the format dialog: the MJPG Preview switch survives only while the
// chosen size is exactly 1600 x 1200.
bool mjpgPreviewSurvives(bool mjpgPreview, int chosenWidth, int chosenHeight);

struct NegotiationResult {
    bool ok = false;             // a format is set and streaming may start
    StreamFormat format;         // what the camera now delivers
    RememberedFormat remembered; // what the component remembers afterwards
    bool mjpgPreview = false;    // the switch afterwards
    bool fellBack = false;       // the requested format was refused
    QString message;             // why, when not ok or when fell back
};

// Asks `backend` for the decided format. A refused request falls back to the
// camera's current format, forgets the remembered one (so a camera that no
// longer offers it can still be connected) and reports the fallback.
NegotiationResult negotiateFormat(CameraBackend& backend, bool mjpgPreview,
                                  const RememberedFormat& remembered);

} // namespace camera
