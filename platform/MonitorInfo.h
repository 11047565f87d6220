#pragma once

// How wide the monitors are, for the on-screen magnification. The kernel's
// display drivers publish each connected monitor's EDID under
// /sys/class/drm/<card>-<connector>/edid; the window system's own idea of
// the screen's physical size stands in when no monitor describes itself.

#include "platform/Edid.h"

#include <QString>

#include <vector>

namespace platform {

struct DetectedMonitor {
    QString connector; // "card0-HDMI-A-1"
    EdidInfo edid;
};

// The monitors whose EDID reads and checks out, in connector order. `drmRoot`
// is the sysfs folder (tests point it at a folder of their own). A connector
// with no monitor, an unreadable or damaged EDID is left out.
std::vector<DetectedMonitor>
readDrmMonitors(const QString& drmRoot = QStringLiteral("/sys/class/drm"));

// The width in centimetres of the first monitor that tells its size; 0 when
// none does.
float firstMonitorWidthCm(const std::vector<DetectedMonitor>& monitors);

// The primary screen's physical width as the window system reports it, in
// centimetres; 0 without a screen or without a size.
float screenPhysicalWidthCm();

// The horizontal pixel count of the primary screen; 0 without a screen.
int screenPixelWidth();

// The monitor width the program starts with: the EDID's, else the window
// system's; 0 when neither knows.
float detectMonitorWidthCm(const QString& drmRoot = QStringLiteral("/sys/class/drm"));

} // namespace platform
