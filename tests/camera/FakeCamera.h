/*
 * Implements CameraBackend entirely in memory. Public fields script the offered formats, the
 * refused sizes, the controls, the picture and the failure flags, and the overrides read them.
 * start() launches a thread that encodes the picture in the current format every 5 ms and hands
 * each frame to the frame sink until stop() sets the flag and joins. unplugNow() makes that thread
 * report an unplug and exit. Control reads and writes share one mutex and the record of sent
 * frames has another.
 */
#pragma once

// A scriptable camera for the component's tests: offers the formats it is
// given, refuses the ones it is told to refuse, streams a fixed picture as
// real YUYV bytes, and has controls whose automatic mode moves the value
// every time it is read (like a camera still settling).

#include "camera/CameraBackend.h"
#include "camera/virtual/FrameEncoder.h"
#include "tests/common/WaitFor.h"

#include <linux/videodev2.h>

#include <QApplication>
#include <QCoreApplication>
#include <QElapsedTimer>

#include <atomic>
#include <map>
#include <mutex>
#include <set>
#include <thread>

namespace testing_support {

// Creates the QApplication on the first call only; argc and argv are static because QApplication
// keeps referring to them, and the application is never deleted, so it lasts until the process
// ends.
inline QApplication& ensureApp() {
    static int argc = 1;
    static char name[] = "camera_tests";
    static char* argv[] = {name, nullptr};
    static QApplication* app = new QApplication(argc, argv);
    return *app;
}

// A picture whose four quadrants differ, so every flip is visible.
inline QImage quadrants(int w, int h) {
    QImage img(w, h, QImage::Format_RGB888);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // Splits at w/2 and h/2, so with w = 5 columns 0 and 1 are left and 2 to 4 are right.
            const bool right = x >= w / 2, bottom = y >= h / 2;
            QColor c = !right && !bottom  ? QColor(220, 30, 30)   // top left red
                       : right && !bottom ? QColor(30, 200, 30)   // top right green
                       : !right && bottom ? QColor(30, 30, 220)   // bottom left blue
                                          : QColor(230, 230, 30); // bottom right yellow
            img.setPixelColor(x, y, c);
        }
    return img;
}

class FakeCamera : public camera::CameraBackend {
public:
    // Default offer: YUYV at three small sizes and 640x480, and MJPG at 1600x1200 and 640x480,
    // each with a single {1, 30} entry.
    std::vector<camera::FormatOption> offered{
        {camera::kFourccYuyv, 64, 48, {{1, 30}}},   {camera::kFourccYuyv, 128, 72, {{1, 30}}},
        {camera::kFourccYuyv, 128, 96, {{1, 30}}},  {camera::kFourccMjpg, 1600, 1200, {{1, 30}}},
        {camera::kFourccMjpg, 640, 480, {{1, 30}}}, {camera::kFourccYuyv, 640, 480, {{1, 30}}},
    };
    // The format reported before any successful setFormat.
    camera::StreamFormat current{camera::kFourccYuyv, 64, 48, {1, 30}};
    // Sizes that setFormat refuses whatever the fourcc; they are checked before the offer list.
    std::set<std::pair<int, int>> refusedSizes;
    bool opened = false;
    int controlListings = 0; // calls of controls(): each walks every driver control

    struct Control {
        camera::ControlInfo info;
        int32_t value;
    };
    // Keyed by control id; info.autoId names the control whose automatic mode locks this one, or 0
    // for none.
    std::map<uint32_t, Control> ctrls;
    bool autoWhiteBalance = true;
    int32_t driftPerRead = 100; // white balance moves this much per read while automatic
    int32_t settled = 5200;

    FakeCamera() {
        addControl(V4L2_CID_BRIGHTNESS, -64, 64, 0, 0, 0);
        addControl(V4L2_CID_CONTRAST, 0, 100, 50, 50, 0);
        // Auto white balance starts on, so the temperature starts locked and drifting.
        addControl(V4L2_CID_AUTO_WHITE_BALANCE, 0, 1, 1, 1, 0, true);
        addControl(V4L2_CID_WHITE_BALANCE_TEMPERATURE, 2800, 6500, 4600, 4000,
                   V4L2_CID_AUTO_WHITE_BALANCE);
        // Exposure auto starts at 3, which setControl treats as automatic, so the absolute
        // exposure starts locked.
        addControl(V4L2_CID_EXPOSURE_AUTO, 0, 3, 3, 3, 0);
        addControl(V4L2_CID_EXPOSURE_ABSOLUTE, 1, 5000, 156, 156, V4L2_CID_EXPOSURE_AUTO);
    }
    // Arguments are range, default, current value and autoId, in that order.
    void addControl(uint32_t id, int32_t mn, int32_t mx, int32_t def, int32_t value,
                    uint32_t autoId, bool boolean = false) {
        camera::ControlInfo c;
        c.id = id;
        c.minimum = mn;
        c.maximum = mx;
        c.defaultValue = def;
        c.autoId = autoId;
        c.isBoolean = boolean;
        ctrls[id] = {c, value};
    }

    // Always lists one device with identity EB1A:5062.
    std::vector<camera::DeviceInfo> enumerate() override {
        camera::DeviceInfo d;
        d.name = QStringLiteral("Fake KQ");
        d.node = QStringLiteral("fake:0");
        d.vendorId = 0xEB1A;
        d.productId = 0x5062;
        d.identity = QStringLiteral("fake#vid_eb1a&pid_5062");
        return {d};
    }
    // Every open succeeds, whatever the device.
    camera::BackendResult open(const camera::DeviceInfo&) override {
        opened = true;
        return {};
    }
    void close() override {
        stop();
        opened = false;
    }
    bool isOpen() const override { return opened; }
    std::vector<camera::FormatOption> formats() override { return offered; }
    camera::StreamFormat currentFormat() override { return current; }
    camera::BackendResult setFormat(const camera::StreamFormat& f) override {
        // A match needs the same fourcc, width and height; the rest of f is not compared, and
        // current then takes f as given.
        if (refusedSizes.count({f.width, f.height}))
            return {camera::BackendError::FormatRefused, QStringLiteral("refused")};
        for (const auto& o : offered)
            if (o.fourcc == f.fourcc && o.width == f.width && o.height == f.height) {
                current = f;
                return {};
            }
        return {camera::BackendError::FormatRefused, QStringLiteral("not offered")};
    }
    std::vector<camera::ControlInfo> controls() override {
        // Counts each full listing so tests can see how often the component walks the controls.
        ++controlListings;
        std::vector<camera::ControlInfo> out;
        for (auto& [id, c] : ctrls)
            out.push_back(c.info);
        return out;
    }
    bool getControl(uint32_t id, int32_t& value) override {
        std::lock_guard lock(mutex_);
        auto it = ctrls.find(id);
        if (it == ctrls.end())
            return false;
        // While auto white balance is on, each read moves the temperature driftPerRead towards
        // settled without overshooting: from 4000 in steps of 100 it reads 4100, 4200 and so on,
        // reaching 5200 on the twelfth read and staying there.
        if (id == V4L2_CID_WHITE_BALANCE_TEMPERATURE && ctrls[V4L2_CID_AUTO_WHITE_BALANCE].value) {
            int32_t& v = it->second.value;
            v = v < settled ? std::min(settled, v + driftPerRead)
                            : std::max(settled, v - driftPerRead);
        }
        value = it->second.value;
        return true;
    }
    bool setControl(uint32_t id, int32_t value) override {
        std::lock_guard lock(mutex_);
        auto it = ctrls.find(id);
        if (it == ctrls.end())
            return false;
        const uint32_t a = it->second.info.autoId;
        // Writes are refused while the linked auto control is in its automatic value: 3 for
        // exposure auto, 1 for any other.
        if (a && ctrls[a].value == (a == V4L2_CID_EXPOSURE_AUTO ? 3 : 1))
            return false; // under automatic control
        it->second.value = value;
        return true;
    }

    QImage picture;
    bool failStart = false; // the stream will not start (a camera short of bandwidth)
    // With varyFrames each frame differs from the one before (a bar moves
    // across it), and the bytes of the frames sent last are kept by sequence.
    bool varyFrames = false;
    // Returns a copy of the bytes sent under that sequence, or an empty vector if it was never
    // recorded or has already been evicted.
    std::vector<uint8_t> sentFrame(uint64_t sequence) {
        std::lock_guard lock(sentMutex_);
        auto it = sent_.find(sequence);
        return it == sent_.end() ? std::vector<uint8_t>() : it->second;
    }
    // The third sink is ignored. stop() runs first so a restart joins any earlier thread, and the
    // picture, format and varyFrames are copied into the thread so later changes to the fields do
    // not reach a running stream.
    camera::BackendResult start(FrameSink frames, EventSink unplugged, EventSink) override {
        if (failStart)
            return {camera::BackendError::NoBandwidth, QStringLiteral("no bandwidth")};
        stop();
        stopFlag_ = false;
        streaming_ = true;
        QImage pic = picture.isNull() ? quadrants(current.width, current.height)
                                      : picture.scaled(current.width, current.height);
        const camera::StreamFormat f = current;
        const bool vary = varyFrames;
        thread_ = std::thread([this, frames, unplugged, pic, f, vary] {
            camera::virt::FrameEncoder enc;
            uint64_t seq = 0;
            QImage frame = pic;
            while (!stopFlag_) {
                // Reports the unplug and ends the thread; unplugNow_ is never cleared, so a later
                // start would report an unplug again straight away.
                if (unplugNow_) {
                    streaming_ = false;
                    unplugged();
                    return;
                }
                if (vary) {
                    frame = pic.copy();
                    // A 5-column bar starts at seq*7 mod width; at width 64, frame 10 puts it at
                    // 70 % 64 = 6, and its colour changes with seq*37 mod 256.
                    const int bar = int(seq * 7 % uint64_t(frame.width()));
                    for (int y = 0; y < frame.height(); ++y)
                        for (int x = bar; x < std::min(frame.width(), bar + 5); ++x)
                            frame.setPixelColor(x, y, QColor(int(seq * 37 % 256), 255, 0));
                }
                camera::RawFrame raw;
                raw.fourcc = f.fourcc;
                raw.width = f.width;
                raw.height = f.height;
                raw.bytes = enc.encode(frame, f.fourcc, raw.bytesPerLine);
                raw.sequence = seq++;
                if (vary) {
                    std::lock_guard lock(sentMutex_);
                    sent_[raw.sequence].assign(raw.bytes.begin(), raw.bytes.end());
                    // Keeps at most the 64 newest frames; the map is ordered by sequence, so
                    // begin() is the oldest.
                    if (sent_.size() > 64)
                        sent_.erase(sent_.begin());
                }
                frames(raw);
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            }
        });
        return {};
    }
    // The thread is joined only when one is joinable, so stop also works when nothing is streaming
    // and when called twice.
    void stop() override {
        stopFlag_ = true;
        if (thread_.joinable())
            thread_.join();
        streaming_ = false;
    }
    bool isStreaming() const override { return streaming_; }
    void unplugNow() { unplugNow_ = true; }
    // Joins the streaming thread before the members it uses are destroyed.
    ~FakeCamera() override { stop(); }

private:
    // Guards control values in getControl and setControl, which may be called from different
    // threads.
    std::mutex mutex_;
    std::mutex sentMutex_;
    std::map<uint64_t, std::vector<uint8_t>> sent_;
    std::thread thread_;
    std::atomic<bool> stopFlag_{false};
    std::atomic<bool> streaming_{false};
    std::atomic<bool> unplugNow_{false};
};

} // namespace testing_support
