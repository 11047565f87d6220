/*
 * Implements the command-line device listing and single-still capture. captureStill checks the
 * file extension and briefly opens the chosen camera to complete and validate the requested
 * format. It then drives the component: connect, wait in a local event loop until warm-up frames
 * are shown, the device is lost, or the timeout fires, then snapshot, disconnect and write JPEG or
 * BMP. Each failure prints a "kq:" message to err and returns its own exit code.
 */
#include "camera/CaptureCommand.h"

#include "camera/Backends.h"
#include "camera/CameraDialogs.h"
#include "camera/DeviceIdentity.h"
#include "camera/FrameDecoder.h"
#include "camera/StillFiles.h"
#include "camera/VideoCameraDS.h"

#include <QEventLoop>
#include <QFileInfo>
#include <QTextStream>
#include <QTimer>

#include <algorithm>

namespace camera {

namespace {

// Four upper-case hex digits, zero-padded: 0x46d gives "046D".
QString hex4(uint16_t v) {
    return QStringLiteral("%1").arg(v, 4, 16, QLatin1Char('0')).toUpper();
}

enum class StillKind { None, Jpeg, Bmp };

// Only the suffix decides the format, case-insensitively: "shot.JPEG" is Jpeg, and a path with no
// suffix is None.
StillKind kindOf(const QString& path) {
    const QString suffix = QFileInfo(path).suffix().toLower();
    if (suffix == QLatin1String("jpg") || suffix == QLatin1String("jpeg"))
        return StillKind::Jpeg;
    if (suffix == QLatin1String("bmp"))
        return StillKind::Bmp;
    return StillKind::None;
}

QString offeredText(const std::vector<FormatOption>& formats) {
    QStringList items;
    for (const FormatOption& f : formats)
        items << QStringLiteral("%1 %2x%3").arg(fourccText(f.fourcc)).arg(f.width).arg(f.height);
    return items.join(QStringLiteral(", "));
}

// Cameras deliver a few dark or half-adjusted frames after starting; the
// still is taken once exposure has had a moment.
constexpr int kWarmUpFrames = 10;

} // namespace

int listDevices(const std::vector<CameraBackend*>& backends, QTextStream& out) {
    const auto listed = listBackendDevices(backends);
    // The printed index is the device's position in the combined list.
    for (size_t i = 0; i < listed.size(); ++i) {
        const DeviceInfo& d = listed[i].info;
        out << i << '\t' << d.name << '\t' << hex4(d.vendorId) << ':' << hex4(d.productId) << '\t'
            << d.node << '\n';
    }
    out.flush();
    return kExitOk;
}

int captureStill(TVideoCameraDS& component, const CaptureRequest& request, QTextStream& out,
                 QTextStream& err) {
    const StillKind kind = kindOf(request.path);
    if (kind == StillKind::None) {
        err << "kq: the still must end in .jpg, .jpeg or .bmp: " << request.path << '\n';
        return kExitUsage;
    }
    component.SearchDevice();
    CameraBackend* cam = component.backendOf(request.device);
    if (!cam) {
        err << "kq: there is no camera " << request.device << " (" << component.deviceCount()
            << " listed; see kq --list-devices)\n";
        return kExitDevice;
    }
    const DeviceInfo chosen = component.deviceInfo(request.device);

    // The format asked for, completed from the camera's own and checked
    // against what it offers before the component takes it.
    BackendResult r = cam->open(chosen);
    if (!r) {
        err << "kq: cannot open " << chosen.name << ": " << r.message << '\n';
        return kExitDevice;
    }
    // Fields not given keep the camera's current values: a request with only a size keeps the
    // current fourcc, and an empty size keeps the current width and height.
    StreamFormat wanted = cam->currentFormat();
    if (request.fourcc)
        wanted.fourcc = request.fourcc;
    if (!request.size.isEmpty()) {
        wanted.width = request.size.width();
        wanted.height = request.size.height();
    }
    const auto offered = cam->formats();
    cam->close();
    // Only fourcc and size are compared; the interval taken from the current format is not
    // checked.
    const bool isOffered = std::any_of(offered.begin(), offered.end(), [&](const FormatOption& f) {
        return f.fourcc == wanted.fourcc && f.width == wanted.width && f.height == wanted.height;
    });
    if (!isOffered) {
        err << "kq: " << chosen.name << " does not offer " << fourccText(wanted.fourcc) << ' '
            << wanted.width << 'x' << wanted.height << "; it offers: " << offeredText(offered)
            << '\n';
        return kExitDevice;
    }

    component.SetDeviceIndex(request.device);
    component.SetPreviewDefalutState(1, false);
    component.SetPreviewFormat(wanted.fourcc, wanted.width, wanted.height);
    component.SetCompressionQ(request.jpegQuality);
    bool lost = false;
    QEventLoop loop;
    // Both handlers are connected before DeviceConnect so early signals are caught. Setting `lost`
    // makes the later check fail even if enough frames arrived.
    QObject::connect(&component, &TVideoCameraDS::deviceLost, &loop, [&] {
        lost = true;
        loop.quit();
    });
    QObject::connect(&component, &TVideoCameraDS::frameShown, &loop, [&] {
        if (component.framesShown() >= kWarmUpFrames)
            loop.quit();
    });
    if (!component.DeviceConnect()) {
        err << "kq: cannot start " << chosen.name << '\n';
        return kExitDevice;
    }
    const StreamFormat running = component.streamFormat();
    // The running format is compared again after connecting. A mismatch is reported as refused
    // rather than saving a picture in another format or size.
    if (running.fourcc != wanted.fourcc || running.width != wanted.width ||
        running.height != wanted.height) {
        component.DeviceDisConnect();
        err << "kq: " << chosen.name << " refused " << fourccText(wanted.fourcc) << ' '
            << wanted.width << 'x' << wanted.height << '\n';
        return kExitDevice;
    }
    // The timer is tied to the loop. The loop runs only if warm-up did not already finish during
    // connect.
    QTimer::singleShot(request.timeoutMs, &loop, &QEventLoop::quit);
    if (component.framesShown() < kWarmUpFrames)
        loop.exec();
    QImage picture;
    // The frame count is checked again because the loop also ends on timeout; the snapshot must
    // succeed and give a non-null image.
    const bool gotFrame = !lost && component.framesShown() >= kWarmUpFrames &&
                          component.VideoSnapShot(picture, 0, 0) && !picture.isNull();
    component.DeviceDisConnect();
    if (!gotFrame) {
        err << "kq: " << (lost ? "the camera went away" : "no good frame arrived") << " from "
            << chosen.name << '\n';
        return kExitNoFrame;
    }
    const FileResult written = kind == StillKind::Jpeg
                                   ? writeJpgFile(request.path, picture, component.jpegQuality())
                                   : writeBmpFile(request.path, picture);
    if (!written) {
        err << "kq: " << written.message << '\n';
        return kExitWrite;
    }
    // On success, the absolute path of the still is the only line written to out.
    out << QFileInfo(request.path).absoluteFilePath() << '\n';
    out.flush();
    return kExitOk;
}

} // namespace camera
