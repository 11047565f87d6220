/*
 * Registers the command-line rows that use a camera without opening the window: listing devices,
 * taking one still, and the device, format and size options that go with --capture. Each option's
 * apply lambda checks its text and stores a parsed value under its own key in the result's values.
 * captureRequestOf reads those keys back into a CaptureRequest. Both run functions build their
 * backends anew, honouring the virtual-camera option, and return the camera layer's result as the
 * exit code.
 */
#include "app/parts/CameraCommands.h"

#include "camera/Backends.h"
#include "camera/VideoCameraDS.h"

#include <QTextStream>

namespace app {

namespace {

int listDevicesCommand(const CommandLineResult& command, QTextStream& out, QTextStream&) {
    // owned keeps the backends alive through the whole listing, because the vector below only
    // lends raw pointers to them and must not outlive owned.
    auto owned = camera::createBackends(camera::virtualCameraWanted(command.options.virtualCamera));
    std::vector<camera::CameraBackend*> backends;
    for (auto& b : owned)
        backends.push_back(b.get());
    return camera::listDevices(backends, out);
}

// The still comes through the camera component, as the window's capture
// button takes it. No settings are read here, so the picture has the
// component's own orientation (no flip), as in a fresh window.
int captureCommand(const CommandLineResult& command, QTextStream& out, QTextStream& err) {
    // The component lives on this stack frame, and each backend is moved into it, so the backends
    // end with it when the command returns.
    camera::TVideoCameraDS component;
    for (auto& b :
         camera::createBackends(camera::virtualCameraWanted(command.options.virtualCamera)))
        component.addBackend(std::move(b));
    return camera::captureStill(component, captureRequestOf(command), out, err);
}

} // namespace

// Reads back the typed values stored by the apply lambdas below: the path as text, the device as
// an int, the format as a fourcc number and the size as a QSize.
camera::CaptureRequest captureRequestOf(const CommandLineResult& command) {
    camera::CaptureRequest request;
    request.path = command.value("capture").toString();
    request.device = command.value("device").toInt();
    request.fourcc = command.value("format").toUInt();
    request.size = command.value("size").toSize();
    return request;
}

void addCameraCommandRows(CommandTable& table) {
    table.add(
        {.name = "list-devices",
         .description = "Print one camera per line (index, name, VID:PID, device node) and exit.",
         .run = listDevicesCommand});
    table.add({.name = "capture",
               .valueName = "FILE",
               .description = "Connect a camera, wait for a good frame, save it (.jpg, .jpeg or "
                              ".bmp), print the path and exit.",
               .apply =
                   [](const QString& v, CommandLineResult& r, QString& error) {
                       // An empty FILE is refused here, before any camera is opened.
                       if (v.isEmpty()) {
                           error = QStringLiteral("needs a file name");
                           return false;
                       }
                       r.values[QStringLiteral("capture")] = v;
                       return true;
                   },
               .run = captureCommand,
               // The camera component is a widget that is never shown.
               .needs = CommandNeeds::OffscreenWidgets,
               .takes = {"device", "format", "size"}});
    table.add(
        {.name = "device",
         .valueName = "N",
         .description = "The camera to capture from (default 0).",
         .apply = [](const QString& v, CommandLineResult& r, QString& error) {
             // Only one or two digits pass, so 0 to 99 are accepted while -1, 100 or 1a are
             // refused, with the given text quoted.
             if (!matchesWhole(QStringLiteral("[0-9]{1,2}"), v)) {
                 error =
                     QStringLiteral("must be a camera number such as 0, not %1").arg(shownValue(v));
                 return false;
             }
             r.values[QStringLiteral("device")] = v.toInt();
             return true;
         }});
    table.add({.name = "format",
               .valueName = "MJPG|YUYV",
               .description = "The pixel format to capture in (default: the camera's).",
               .apply = [](const QString& v, CommandLineResult& r, QString& error) {
                   uint32_t fourcc = 0;
                   // Each format takes two spellings: MJPG and MJPEG both give kFourccMjpg, and
                   // YUYV and YUY2 both give kFourccYuyv. The number is stored, not the text.
                   if (matchesWhole(QStringLiteral("MJPG|MJPEG"), v))
                       fourcc = camera::kFourccMjpg;
                   else if (matchesWhole(QStringLiteral("YUYV|YUY2"), v))
                       fourcc = camera::kFourccYuyv;
                   else {
                       error = QStringLiteral("must be MJPG or YUYV, not %1").arg(shownValue(v));
                       return false;
                   }
                   r.values[QStringLiteral("format")] = fourcc;
                   return true;
               }});
    table.add({.name = "size",
               .valueName = "WxH",
               .description = "The frame size to capture at, e.g. 1600x1200 (default: the "
                              "camera's).",
               .apply = [](const QString& v, CommandLineResult& r, QString& error) {
                   QStringList parts;
                   // parts[1] and parts[2] hold the captured width and height, each at most five
                   // digits. A zero side is refused, so 640x480 passes while 0x480 and 640x fail.
                   if (!matchesWhole(QStringLiteral("([0-9]{1,5})x([0-9]{1,5})"), v, &parts) ||
                       parts[1].toInt() == 0 || parts[2].toInt() == 0) {
                       error =
                           QStringLiteral("must look like 1600x1200, not %1").arg(shownValue(v));
                       return false;
                   }
                   // Stored as a QSize, which captureRequestOf reads back with toSize.
                   r.values[QStringLiteral("size")] = QSize(parts[1].toInt(), parts[2].toInt());
                   return true;
               }});
}

} // namespace app
