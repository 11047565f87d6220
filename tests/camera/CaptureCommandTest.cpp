/*
 * Tests the still-capture command in-process rather than through argv. Each Rig puts one
 * VirtualMicroscope into a TVideoCameraDS component. capture() calls captureStill with
 * string-backed text streams, and each test checks the exit code, the text sent to out and err,
 * and the file left on disk. Files go into a QTemporaryDir or onto a nearly full SmallDisk. Other
 * tests check the exact listDevices line and that the saved still follows the component's flip
 * mode.
 */
#include "camera/CaptureCommand.h"

#include "camera/PictureGeometry.h"
#include "camera/VideoCameraDS.h"
#include "camera/virtual/VirtualMicroscope.h"

#include "FakeCamera.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTextStream>

#include "tests/common/SmallDisk.h"

#include <turbojpeg.h>

#include <gtest/gtest.h>

#include <cstring>

using namespace camera;

namespace {

// Exit code plus everything written to the out and err streams.
struct CommandRun {
    int code;
    QString out, err;
};

// The camera component with one virtual microscope, as `kq --capture
// --virtual-camera` builds it.
struct Rig {
    // The component takes over the unique_ptr, so cam keeps a non-owning pointer that lets tests
    // inspect or unplug the virtual camera afterwards.
    Rig() {
        auto v = std::make_unique<virt::VirtualMicroscope>();
        cam = v.get();
        component.addBackend(std::move(v));
    }
    // appFirst is declared before component, so its constructor runs first and the QApplication
    // exists before the widget is built; reordering these members would break that.
    struct AppFirst {
        AppFirst() { testing_support::ensureApp(); }
    } appFirst; // the component is a widget
    TVideoCameraDS component;
    virt::VirtualMicroscope* cam = nullptr;
};

CommandRun capture(Rig& rig, CaptureRequest req) {
    QString out, err;
    QTextStream o(&out), e(&err);
    const int code = captureStill(rig.component, req, o, e);
    // Flushing pushes buffered text into out and err before they are copied into the result.
    o.flush();
    e.flush();
    return {code, out, err};
}

QByteArray readAll(const QString& path) {
    QFile f(path);
    // A missing or unreadable file yields an empty array, so the comparisons that follow fail
    // instead of crashing.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

TEST(CaptureCommand, WritesAValid1600x1200Jpeg) {
    QTemporaryDir dir;
    Rig rig;
    CaptureRequest req;
    req.fourcc = kFourccMjpg;
    req.size = QSize(1600, 1200);
    req.path = dir.filePath(QStringLiteral("out.jpg"));
    const CommandRun r = capture(rig, req);
    ASSERT_EQ(r.code, kExitOk) << r.err.toStdString();
    EXPECT_EQ(r.out.trimmed(), req.path);
    const QByteArray jpeg = readAll(req.path);
    // Decoding the whole image, not only the header, shows the file is a complete JPEG.
    tjhandle h = tjInitDecompress();
    int w = 0, hgt = 0, sub = 0, cs = 0;
    ASSERT_EQ(tjDecompressHeader3(h, reinterpret_cast<const unsigned char*>(jpeg.constData()),
                                  (unsigned long)jpeg.size(), &w, &hgt, &sub, &cs),
              0);
    std::vector<unsigned char> rgb(size_t(w) * size_t(hgt) * 3);
    EXPECT_EQ(tjDecompress2(h, reinterpret_cast<const unsigned char*>(jpeg.constData()),
                            (unsigned long)jpeg.size(), rgb.data(), w, 0, hgt, TJPF_RGB, 0),
              0);
    tjDestroy(h);
    EXPECT_EQ(w, 1600);
    EXPECT_EQ(hgt, 1200);
    // After a successful capture the command must leave the camera neither streaming nor open.
    EXPECT_FALSE(rig.cam->isStreaming());
    EXPECT_FALSE(rig.cam->isOpen());
}

TEST(CaptureCommand, WritesAValid24BitBmpFromYuyv) {
    QTemporaryDir dir;
    Rig rig;
    CaptureRequest req;
    req.fourcc = kFourccYuyv;
    req.size = QSize(640, 480);
    // The upper-case extension checks that the format is chosen regardless of the extension's
    // case.
    req.path = dir.filePath(QStringLiteral("out.BMP"));
    const CommandRun r = capture(rig, req);
    ASSERT_EQ(r.code, kExitOk) << r.err.toStdString();
    const QByteArray bmp = readAll(req.path);
    ASSERT_GE(bmp.size(), 54);
    EXPECT_EQ(bmp.left(2), QByteArray("BM"));
    EXPECT_EQ(uint8_t(bmp[28]), 24);
    QImage back;
    ASSERT_TRUE(back.loadFromData(bmp, "BMP"));
    EXPECT_EQ(back.size(), QSize(640, 480));
}

TEST(CaptureCommand, FailuresExitNonZeroWithAMessageAndWriteNothing) {
    QTemporaryDir dir;
    struct Row {
        const char* what;
        int device;
        uint32_t fourcc;
        QSize size;
        QString path;
        int code;
    };
    // Expected outcomes: a .png extension is a usage error; device 3 does not exist and 1024x768
    // is not offered, both device errors; a missing nested folder is a write error.
    const Row rows[] = {
        {"unknown extension", 0, kFourccMjpg, QSize(640, 480), dir.filePath("a.png"), kExitUsage},
        {"no such device", 3, kFourccMjpg, QSize(640, 480), dir.filePath("a.jpg"), kExitDevice},
        {"size not offered", 0, kFourccMjpg, QSize(1024, 768), dir.filePath("a.jpg"), kExitDevice},
        {"folder missing", 0, kFourccMjpg, QSize(640, 480), dir.filePath("x/y/a.jpg"), kExitWrite},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        // A fresh Rig per row keeps camera state from one failure out of the next.
        Rig rig;
        CaptureRequest req;
        req.device = row.device;
        req.fourcc = row.fourcc;
        req.size = row.size;
        req.path = row.path;
        const CommandRun r = capture(rig, req);
        EXPECT_EQ(r.code, row.code);
        EXPECT_FALSE(r.err.isEmpty());
        EXPECT_TRUE(r.out.isEmpty());
        EXPECT_FALSE(QFile::exists(row.path));
    }
    // A default request with only a path set must still fail with kExitDevice once the camera is
    // unplugged.
    Rig unplugged;
    unplugged.cam->unplug();
    CaptureRequest req;
    req.path = dir.filePath("b.jpg");
    EXPECT_EQ(capture(unplugged, req).code, kExitDevice);
}

// kq --capture onto a disk that fills up names the real reason and keeps the
// old still.
TEST(CaptureCommand, AFullDiskIsReportedWithItsReason) {
    testing_support::SmallDisk disk(512 * 1024);
    KQ_REQUIRE_SMALL_DISK(disk);
    const QString path = disk.path() + QStringLiteral("/still.jpg");
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("an older still");
    }
    // Room for the start of the still only: the write runs out half-way,
    // where the system's reason used to be lost ("Unknown error").
    ASSERT_TRUE(disk.fill(8 * 1024));
    Rig rig;
    CaptureRequest req;
    req.fourcc = kFourccMjpg;
    req.size = QSize(640, 480);
    req.path = path;
    const CommandRun r = capture(rig, req);
    EXPECT_EQ(r.code, kExitWrite);
    EXPECT_TRUE(r.out.isEmpty());
    // The message must contain the path, ": " and the system's own text for ENOSPC.
    EXPECT_TRUE(r.err.contains(path + ": " + QString::fromLocal8Bit(std::strerror(ENOSPC))))
        << r.err.toStdString();
    // The earlier file must survive unchanged, so a failed write must not have replaced or
    // truncated it.
    EXPECT_EQ(readAll(path), "an older still");
}

TEST(CaptureCommand, ListsIndexNameVidPidAndNode) {
    virt::VirtualMicroscope cam;
    QString out;
    QTextStream o(&out);
    EXPECT_EQ(listDevices({&cam}, o), kExitOk);
    // One tab-separated line per device: index, name, VID:PID in upper-case hex and node, ending
    // in a newline.
    EXPECT_EQ(out, QStringLiteral("0\tKQ06 Virtual Microscope\tEB1A:5061\tvirtual:0\n"));
}

// The command's still is the window's snapshot: the same frame grab and the
// same orientation rule, so what --capture writes matches what the capture
// button would have taken from the same component.
TEST(CaptureCommand, TakesTheComponentsSnapshotWithItsFlip) {
    QTemporaryDir dir;
    Rig rig;
    rig.component.SetFlipMode(0); // mirrored left to right
    CaptureRequest req;
    req.fourcc = kFourccYuyv;
    req.size = QSize(640, 480);
    req.path = dir.filePath(QStringLiteral("mirrored.bmp"));
    ASSERT_EQ(capture(rig, req).code, kExitOk);
    const QImage mirrored = QImage(req.path).convertToFormat(QImage::Format_RGB32);
    ASSERT_FALSE(mirrored.isNull());

    Rig plain;
    req.path = dir.filePath(QStringLiteral("plain.bmp"));
    ASSERT_EQ(capture(plain, req).code, kExitOk);
    const QImage raw = QImage(req.path).convertToFormat(QImage::Format_RGB32);
    ASSERT_FALSE(raw.isNull());
    // The specimen stands still, so the two stills differ only by the mirror.
    QImage back;
    // Applying mode 0 again undoes the mirror, which should bring the first still close to the
    // plain one.
    ASSERT_TRUE(flipInto(mirrored, 0, back));
    const QImage flippedBack = back.convertToFormat(QImage::Format_RGB32);
    long long diff = 0;
    // Sums absolute grey differences over every seventh pixel in each direction, once against the
    // flipped-back still and once against the mirrored one.
    for (int y = 0; y < raw.height(); y += 7)
        for (int x = 0; x < raw.width(); x += 7)
            diff += std::abs(qGray(raw.pixel(x, y)) - qGray(flippedBack.pixel(x, y)));
    long long unflipped = 0;
    for (int y = 0; y < raw.height(); y += 7)
        for (int x = 0; x < raw.width(); x += 7)
            unflipped += std::abs(qGray(raw.pixel(x, y)) - qGray(mirrored.pixel(x, y)));
    // Requires a clear margin rather than equality, since the two stills come from separate
    // captures.
    EXPECT_LT(diff * 4, unflipped);
}
