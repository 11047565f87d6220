#pragma once

// The commands that run without a window: list the cameras, or connect to
// one, wait for a good frame and save it as a still. The command line that
// asks for them is read in app/CommandLine.

#include "camera/CameraBackend.h"

#include <QSize>
#include <QString>

#include <vector>

class QTextStream;

namespace camera {

class TVideoCameraDS;

struct CaptureRequest {
    int device = 0;
    uint32_t fourcc = 0; // 0: keep the camera's format
    QSize size;          // empty: keep the camera's size
    QString path;
    int jpegQuality = 90;
    int timeoutMs = 10000;
};

enum CaptureExit { kExitOk = 0, kExitUsage = 1, kExitDevice = 2, kExitNoFrame = 3, kExitWrite = 4 };

// Prints "index<TAB>name<TAB>VID:PID<TAB>node" per listed device.
int listDevices(const std::vector<CameraBackend*>& backends, QTextStream& out);

// Connects the component to camera `request.device`, lets the exposure
// settle for a few frames, takes the still through the component's own
// snapshot (the window's capture path: full size, flipped as the
// component shows it), saves it (".jpg", ".jpeg" or ".bmp", by extension)
// and prints the absolute path. The component holds its backends already.
int captureStill(TVideoCameraDS& component, const CaptureRequest& request, QTextStream& out,
                 QTextStream& err);

} // namespace camera
