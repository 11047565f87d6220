#include "camera/CaptureCommand.h"

#include "camera/Backends.h"
#include "camera/CameraDialogs.h"
#include "camera/DeviceIdentity.h"
#include "camera/FrameDecoder.h"
#include "camera/StillFiles.h"

#include <QFileInfo>
#include <QTextStream>

#include <chrono>
#include <condition_variable>
#include <mutex>

namespace camera {

namespace {

QString hex4(uint16_t v) {
    return QStringLiteral("%1").arg(v, 4, 16, QLatin1Char('0')).toUpper();
}

enum class StillKind { None, Jpeg, Bmp };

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

// The first frame that decodes, handed from the capture thread.
struct FirstFrame {
    std::mutex mutex;
    std::condition_variable ready;
    FrameDecoder decoder;
    QImage scratch;
    QImage picture;
    int seen = 0;
    bool done = false;
    bool lost = false;
};

// Cameras deliver a few dark or half-adjusted frames after starting; the
// still is taken once exposure has had a moment.
constexpr int kWarmUpFrames = 10;

} // namespace

int listDevices(const std::vector<CameraBackend*>& backends, QTextStream& out) {
    const auto listed = listBackendDevices(backends);
    for (size_t i = 0; i < listed.size(); ++i) {
        const DeviceInfo& d = listed[i].info;
        out << i << '\t' << d.name << '\t' << hex4(d.vendorId) << ':' << hex4(d.productId) << '\t'
            << d.node << '\n';
    }
    out.flush();
    return kExitOk;
}

int captureStill(const std::vector<CameraBackend*>& backends, const CaptureRequest& request,
                 QTextStream& out, QTextStream& err) {
    const StillKind kind = kindOf(request.path);
    if (kind == StillKind::None) {
        err << "kq: the still must end in .jpg, .jpeg or .bmp: " << request.path << '\n';
        return kExitUsage;
    }
    const auto listed = listBackendDevices(backends);
    if (request.device < 0 || size_t(request.device) >= listed.size()) {
        err << "kq: there is no camera " << request.device << " (" << listed.size()
            << " listed; see kq --list-devices)\n";
        return kExitDevice;
    }
    const ListedDevice& chosen = listed[size_t(request.device)];
    CameraBackend& cam = *chosen.backend;
    BackendResult r = cam.open(chosen.info);
    if (!r) {
        err << "kq: cannot open " << chosen.info.name << ": " << r.message << '\n';
        return kExitDevice;
    }
    StreamFormat wanted = cam.currentFormat();
    if (request.fourcc)
        wanted.fourcc = request.fourcc;
    if (!request.size.isEmpty()) {
        wanted.width = request.size.width();
        wanted.height = request.size.height();
    }
    const auto offered = cam.formats();
    const bool isOffered = std::any_of(offered.begin(), offered.end(), [&](const FormatOption& f) {
        return f.fourcc == wanted.fourcc && f.width == wanted.width && f.height == wanted.height;
    });
    if (!isOffered || !(r = cam.setFormat(wanted))) {
        err << "kq: " << chosen.info.name << " does not offer " << fourccText(wanted.fourcc) << ' '
            << wanted.width << 'x' << wanted.height << "; it offers: " << offeredText(offered)
            << '\n';
        cam.close();
        return kExitDevice;
    }
    FirstFrame first;
    r = cam.start(
        [&first](const RawFrame& f) {
            std::lock_guard lock(first.mutex);
            if (first.done || !first.decoder.decode(f, first.scratch) ||
                ++first.seen < kWarmUpFrames)
                return;
            first.picture = first.scratch.copy();
            first.done = true;
            first.ready.notify_all();
        },
        [&first] {
            std::lock_guard lock(first.mutex);
            first.lost = true;
            first.ready.notify_all();
        },
        {});
    if (!r) {
        err << "kq: cannot start " << chosen.info.name << ": " << r.message << '\n';
        cam.close();
        return kExitDevice;
    }
    bool gotFrame = false;
    bool lost = false;
    {
        std::unique_lock lock(first.mutex);
        first.ready.wait_for(lock, std::chrono::milliseconds(request.timeoutMs),
                             [&] { return first.done || first.lost; });
        gotFrame = first.done;
        lost = first.lost;
    }
    cam.stop();
    cam.close();
    if (!gotFrame) {
        err << "kq: " << (lost ? "the camera went away" : "no good frame arrived") << " from "
            << chosen.info.name << '\n';
        return kExitNoFrame;
    }
    const FileResult written = kind == StillKind::Jpeg
                                   ? writeJpgFile(request.path, first.picture, request.jpegQuality)
                                   : writeBmpFile(request.path, first.picture);
    if (!written) {
        err << "kq: " << written.message << '\n';
        return kExitWrite;
    }
    out << QFileInfo(request.path).absoluteFilePath() << '\n';
    out.flush();
    return kExitOk;
}

} // namespace camera
