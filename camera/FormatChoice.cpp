/*
 * Decides the connect format and applies it to a backend, falling back to the camera's current
 * format when the request is refused. negotiateFormat reads the current format, gets a decision
 * from decideConnectFormat, sets it, and reports the format the backend then holds.
 */
#include "camera/FormatChoice.h"

namespace camera {

FormatDecision decideConnectFormat(bool mjpgPreview, const RememberedFormat& remembered,
                                   const StreamFormat& cameraCurrent) {
    FormatDecision d;
    // Starting from the camera's format keeps any other StreamFormat fields; only fourcc and size
    // are replaced.
    d.request = cameraCurrent;
    if (mjpgPreview) {
        d.request.fourcc = kFourccMjpg;
        d.request.width = kMjpgPreviewWidth;
        d.request.height = kMjpgPreviewHeight;
        d.source = FormatSource::MjpgPreview;
    } else if (remembered.isSet()) {
        d.request.fourcc = remembered.fourcc;
        d.request.width = remembered.width;
        d.request.height = remembered.height;
        d.source = FormatSource::Remembered;
    }
    return d;
}

bool mjpgPreviewSurvives(bool mjpgPreview, int chosenWidth, int chosenHeight) {
    return mjpgPreview && chosenWidth == kMjpgPreviewWidth && chosenHeight == kMjpgPreviewHeight;
}

namespace {
RememberedFormat rememberedFrom(const StreamFormat& f) {
    return {f.fourcc, f.width, f.height};
}
} // namespace

NegotiationResult negotiateFormat(CameraBackend& backend, bool mjpgPreview,
                                  const RememberedFormat& remembered) {
    NegotiationResult r;
    r.mjpgPreview = mjpgPreview;
    r.remembered = remembered;
    const StreamFormat current = backend.currentFormat();
    const FormatDecision d = decideConnectFormat(mjpgPreview, remembered, current);
    BackendResult set = backend.setFormat(d.request);
    if (set) {
        r.ok = true;
        // Read back from the backend rather than copied from the request.
        r.format = backend.currentFormat();
        // Only a camera-default connect records its format; a preview or remembered request keeps
        // the remembered format passed in.
        if (d.source == FormatSource::CameraDefault)
            r.remembered = rememberedFrom(r.format);
        return r;
    }
    // No retry when the device is gone, or when the request already was the current format and a
    // retry would ask the same.
    if (set.error == BackendError::NoDevice || d.source == FormatSource::CameraDefault) {
        r.message = set.message;
        return r;
    }
    // The camera refused what we asked for: take what it offers now.
    r.fellBack = true;
    r.message = set.message;
    // `current` was read before the first attempt.
    BackendResult again = backend.setFormat(current);
    if (!again) {
        r.message = again.message;
        return r;
    }
    r.ok = true;
    r.format = backend.currentFormat();
    r.remembered = rememberedFrom(r.format);
    // The switch turns off only when the refused request was the preview one.
    if (d.source == FormatSource::MjpgPreview)
        r.mjpgPreview = false;
    return r;
}

} // namespace camera
