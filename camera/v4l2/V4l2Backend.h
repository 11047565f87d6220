#pragma once

// The real camera: a V4L2 capture node with mmap streaming, its formats and
// controls as the driver reports them, and the still button of the same USB
// device.

#include "camera/CameraBackend.h"
#include "camera/v4l2/VideoIo.h"

#include <atomic>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

namespace camera::v4l2 {

class StillButtonReader;

class V4l2Backend final : public CameraBackend {
public:
    using IoFactory = std::function<std::unique_ptr<VideoIo>()>;
    using Enumerator = std::function<std::vector<DeviceInfo>()>;
    // Opens the evdev node carrying the device's still button; -1 when it has none.
    using StillButtonOpener = std::function<int(const DeviceInfo&)>;

    // The system's devices, found with libudev.
    V4l2Backend();
    // Injected device access, for replaying recorded driver answers.
    V4l2Backend(IoFactory io, Enumerator enumerator, StillButtonOpener stillButton = {});
    ~V4l2Backend() override;

    std::vector<DeviceInfo> enumerate() override;

    BackendResult open(const DeviceInfo& device) override;
    void close() override;
    bool isOpen() const override;

    std::vector<FormatOption> formats() override;
    StreamFormat currentFormat() override;
    BackendResult setFormat(const StreamFormat& format) override;

    std::vector<ControlInfo> controls() override;
    bool getControl(uint32_t id, int32_t& value) override;
    bool setControl(uint32_t id, int32_t value) override;

    BackendResult start(FrameSink frames, EventSink unplugged, EventSink stillButton) override;
    void stop() override;
    bool isStreaming() const override;
    // The system's udev watcher of video4linux devices.
    std::unique_ptr<DeviceWatcher> makeWatcher() override;

    // How long the capture thread waits for a frame before it looks at the
    // stop request again.
    static constexpr int kPollTimeoutMs = 200;

private:
    struct Buffer;
    struct StreamShape {
        uint32_t fourcc = 0;
        int width = 0;
        int height = 0;
        int bytesPerLine = 0;
    };

    void captureLoop(FrameSink frames, EventSink unplugged);
    void releaseBuffers();
    BackendResult failStart(BackendResult result);

    IoFactory ioFactory_;
    Enumerator enumerator_;
    StillButtonOpener stillButtonOpener_;

    std::unique_ptr<VideoIo> io_;
    DeviceInfo device_;
    std::vector<Buffer> buffers_;
    StreamShape shape_;
    bool streamOn_ = false;
    bool buffersRequested_ = false;

    std::thread thread_;
    std::atomic<bool> stopRequested_{false};
    std::atomic<bool> streaming_{false};
    std::unique_ptr<StillButtonReader> stillButton_;
};

// Turns an errno from a V4L2 call into the backend's result, with a message
// for the user.
BackendResult resultFromErrno(int error, const QString& what);

} // namespace camera::v4l2
