#pragma once

// The format dialog and the source (picture controls) dialog, both built
// from what the device reports rather than from a fixed list.

#include "camera/CameraBackend.h"

#include <functional>
#include <optional>
#include <vector>

class QWidget;

namespace camera {

// Shows the formats the device offers with `current` selected; the chosen
// format, or nothing when cancelled.
std::optional<StreamFormat> chooseFormat(QWidget* parent, const std::vector<FormatOption>& offered,
                                         const StreamFormat& current);

// Replaces the dialog (tests, scripted runs). An empty function restores it.
using FormatChooser = std::function<std::optional<StreamFormat>(
    const std::vector<FormatOption>& offered, const StreamFormat& current)>;
void setFormatChooser(FormatChooser chooser);

// Text of a FOURCC ("MJPG", "YUYV").
QString fourccText(uint32_t fourcc);

// One slider per ranged control and one check box per switch, applied to
// the device as they change. False when the device reports no controls.
bool showSourceDialog(QWidget* parent, CameraBackend& backend);

} // namespace camera
