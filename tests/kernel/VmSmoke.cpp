// Proves, with nothing but raw V4L2 ioctls, that the virtual machine's two
// cameras work before the project's own backend is tested against them:
// vivid streams, and the emulated KQ06 streams its pattern in order and
// answers its extension unit. When this fails, the fault is in the test
// machine, not in the camera code.

#include "EmulatedKq06.h"

#include <fcntl.h>
#include <linux/usb/video.h>
#include <linux/uvcvideo.h>
#include <linux/videodev2.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace {

// Retries the ioctl for as long as it fails with EINTR, so a signal arriving during the call is
// not taken as a failure; any other error returns -1 and leaves errno for the caller's message.
int xioctl(int fd, unsigned long request, void* arg) {
    int r;
    do {
        r = ioctl(fd, request, arg);
    } while (r < 0 && errno == EINTR);
    return r;
}

// Opens the first capture node whose driver (and, if given, card name part)
// matches; waits up to `waitSeconds` for it to appear.
int openCaptureNode(const char* driver, const char* cardPart, int waitSeconds) {
    // The do-while scans /dev at least once, even when waitSeconds is 0, then rescans every 200 ms
    // until the deadline passes.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(waitSeconds);
    do {
        DIR* d = opendir("/dev");
        // If opendir fails, d is null and this loop is skipped, so the pass only sleeps and tries
        // again.
        while (d) {
            dirent* e = readdir(d);
            if (!e)
                break;
            // Only entries whose names start with "video" are opened and probed.
            if (std::strncmp(e->d_name, "video", 5) != 0)
                continue;
            const std::string path = std::string("/dev/") + e->d_name;
            // The node is opened non-blocking, so in stream() poll does the waiting and a dequeue
            // with no frame ready fails instead of hanging.
            const int fd = open(path.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
            if (fd < 0)
                continue;
            v4l2_capability cap{};
            // A node matches when its driver name is exactly `driver`, its per-node device_caps
            // include video capture, and, if cardPart is given, the card name contains it. The
            // matching node is returned still open, with the directory closed first.
            if (xioctl(fd, VIDIOC_QUERYCAP, &cap) == 0 &&
                std::strcmp(reinterpret_cast<const char*>(cap.driver), driver) == 0 &&
                (cap.device_caps & V4L2_CAP_VIDEO_CAPTURE) &&
                (!cardPart || std::strstr(reinterpret_cast<const char*>(cap.card), cardPart))) {
                closedir(d);
                return fd;
            }
            // A node that does not match is closed at once, so retries do not pile up open
            // descriptors.
            close(fd);
        }
        if (d)
            closedir(d);
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    } while (std::chrono::steady_clock::now() < until);
    return -1;
}

using FrameCheck = std::function<bool(const uint8_t*, size_t, std::string&)>;

// Streams `count` frames through mmap buffers; every frame goes to `check`.
bool stream(int fd, uint32_t fourcc, int width, int height, int count, const FrameCheck& check,
            std::string& why) {
    v4l2_format f{};
    f.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    f.fmt.pix.width = uint32_t(width);
    f.fmt.pix.height = uint32_t(height);
    f.fmt.pix.pixelformat = fourcc;
    f.fmt.pix.field = V4L2_FIELD_NONE;
    // The driver may adjust a requested format instead of failing. The comparison below therefore
    // makes a changed size or fourcc fail the run, rather than letting the frame checks measure
    // the wrong geometry.
    if (xioctl(fd, VIDIOC_S_FMT, &f) < 0) {
        why = std::string("S_FMT: ") + std::strerror(errno);
        return false;
    }
    if (f.fmt.pix.pixelformat != fourcc || int(f.fmt.pix.width) != width ||
        int(f.fmt.pix.height) != height) {
        why = "driver changed the format";
        return false;
    }
    v4l2_requestbuffers rb{};
    // Four buffers are requested, but the driver may grant a different number, so the loop below
    // uses rb.count as the driver returned it.
    rb.count = 4;
    rb.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    rb.memory = V4L2_MEMORY_MMAP;
    if (xioctl(fd, VIDIOC_REQBUFS, &rb) < 0) {
        why = std::string("REQBUFS: ") + std::strerror(errno);
        return false;
    }
    std::vector<std::pair<void*, size_t>> maps;
    for (uint32_t i = 0; i < rb.count; ++i) {
        v4l2_buffer b{};
        b.type = rb.type;
        b.memory = rb.memory;
        b.index = i;
        xioctl(fd, VIDIOC_QUERYBUF, &b);
        // Each buffer is mapped read-only at the offset QUERYBUF reported and queued at once, so
        // every buffer is with the driver before STREAMON. maps is indexed by buffer index, which
        // lets a dequeued b.index find its memory.
        void* p = mmap(nullptr, b.length, PROT_READ, MAP_SHARED, fd, b.m.offset);
        maps.emplace_back(p, b.length);
        xioctl(fd, VIDIOC_QBUF, &b);
    }
    int type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    bool ok = xioctl(fd, VIDIOC_STREAMON, &type) == 0;
    if (!ok)
        why = std::string("STREAMON: ") + std::strerror(errno);
    // The loop ends after `count` good frames, on a poll timeout, or as soon as a check returns
    // false.
    for (int got = 0; ok && got < count;) {
        pollfd p{fd, POLLIN, 0};
        if (poll(&p, 1, 10000) <= 0) {
            why = "no frame within 10 s after " + std::to_string(got);
            ok = false;
            break;
        }
        v4l2_buffer b{};
        b.type = rb.type;
        b.memory = rb.memory;
        // A failed dequeue, such as one with no frame ready on this non-blocking descriptor, goes
        // back to poll without counting a frame.
        if (xioctl(fd, VIDIOC_DQBUF, &b) < 0)
            continue;
        // A buffer flagged as an error is requeued but neither checked nor counted. Only good
        // frames count toward `count`.
        if (!(b.flags & V4L2_BUF_FLAG_ERROR)) {
            ok = check(static_cast<const uint8_t*>(maps[b.index].first), b.bytesused, why);
            ++got;
        }
        xioctl(fd, VIDIOC_QBUF, &b);
    }
    // Teardown runs on every path once the buffers exist. REQBUFS with a count of 0 frees them,
    // which lets kq06Streams set a new format on the same descriptor.
    xioctl(fd, VIDIOC_STREAMOFF, &type);
    for (auto& m : maps)
        munmap(m.first, m.second);
    rb.count = 0;
    xioctl(fd, VIDIOC_REQBUFS, &rb);
    return ok;
}

int g_passed = 0;
int g_failed = 0;

// Output is flushed after each result, so lines already printed are kept even if the process dies
// during a later test.
void report(const char* name, bool ok, const std::string& why) {
    if (ok) {
        ++g_passed;
        std::printf("PASS %s\n", name);
    } else {
        ++g_failed;
        std::printf("FAIL %s: %s\n", name, why.c_str());
    }
    std::fflush(stdout);
}

void vividStreams() {
    std::string why = "no vivid capture node";
    bool ok = false;
    // vivid is a built-in driver, so it gets a wait of only 5 s. A YUYV frame takes 2 bytes per
    // pixel: 640 × 360 × 2 = 460800 bytes, and the check accepts exactly that size.
    const int fd = openCaptureNode("vivid", nullptr, 5);
    if (fd >= 0) {
        ok = stream(
            fd, V4L2_PIX_FMT_YUYV, 640, 360, 10,
            [](const uint8_t*, size_t n, std::string& w) {
                w = "short frame";
                return n == 640u * 360u * 2u;
            },
            why);
        close(fd);
    }
    report("vivid streams YUYV", ok, why);
}

void kq06Streams() {
    using namespace kq06emu;
    // The emulated USB camera gets up to 30 s, because it may still be enumerating.
    const int fd = openCaptureNode("uvcvideo", "KQ06", 30);
    // All three results are reported as failures here, so main's tally has the same number of
    // results whether or not the node was found.
    if (fd < 0) {
        report("KQ06 streams YUYV in order", false, "no uvcvideo node for the KQ06");
        report("KQ06 streams MJPEG in order", false, "no uvcvideo node for the KQ06");
        report("KQ06 extension unit round trip", false, "no uvcvideo node for the KQ06");
        return;
    }
    std::string why;
    // The counter starts at -1, so the first frame passes even with a counter of 0. After that,
    // each counter must be strictly greater than the last, which means a repeated frame also
    // fails.
    int64_t last = -1;
    const FrameSize ys = kYuyvSizes[0];
    bool ok = stream(
        fd, V4L2_PIX_FMT_YUYV, ys.width, ys.height, 10,
        [&](const uint8_t* p, size_t n, std::string& w) {
            const auto c = checkYuyvFrame({p, n}, ys.width, ys.height, w);
            if (!c)
                return false;
            if (int64_t(*c) <= last) {
                w = "frame counter went back";
                return false;
            }
            last = *c;
            return true;
        },
        why);
    report("KQ06 streams YUYV in order", ok, why);

    last = -1;
    const FrameSize ms = kMjpegSizes[0];
    ok = stream(
        fd, V4L2_PIX_FMT_MJPEG, ms.width, ms.height, 10,
        [&](const uint8_t* p, size_t n, std::string& w) {
            const auto s = readMjpegStamp({p, n});
            // An MJPEG frame passes only if its stamp parses, the byte length declared in the
            // stamp equals bytesused, and its counter is higher than the last.
            if (!s || s->declaredBytes != n || int64_t(s->counter) <= last) {
                w = "bad MJPEG stamp or length " + std::to_string(n);
                return false;
            }
            last = s->counter;
            return true;
        },
        why);
    report("KQ06 streams MJPEG in order", ok, why);

    // Raw extension unit query: read, write a new value, read it back.
    uint8_t unit = 0;
    // Unit ids 1 to 15 are probed with GET_LEN on the control's selector. The first id whose query
    // succeeds and whose low length byte equals the control's length is taken as the extension
    // unit.
    for (uint8_t id = 1; id < 16 && !unit; ++id) {
        uint8_t len[2] = {};
        uvc_xu_control_query q{};
        q.unit = id;
        q.selector = kXuControls[1].selector;
        q.query = UVC_GET_LEN;
        q.size = 2;
        q.data = len;
        if (xioctl(fd, UVCIOC_CTRL_QUERY, &q) == 0 && len[0] == kXuControls[1].length)
            unit = id;
    }
    ok = unit != 0;
    why = "extension unit not found";
    if (ok) {
        const XuControl c = kXuControls[1];
        std::vector<uint8_t> value(c.length);
        uvc_xu_control_query q{};
        q.unit = unit;
        q.selector = c.selector;
        q.query = UVC_GET_CUR;
        q.size = c.length;
        q.data = value.data();
        // The first read must return exactly initialXuValue(c).
        ok = xioctl(fd, UVCIOC_CTRL_QUERY, &q) == 0 && value == initialXuValue(c);
        why = "GET_CUR did not return the register table";
        std::vector<uint8_t> next(c.length);
        // The new value is the byte sequence 0xA0, 0xA1, 0xA2, and so on, one byte for each byte
        // of the control.
        for (size_t i = 0; i < next.size(); ++i)
            next[i] = uint8_t(0xA0 + i);
        q.query = UVC_SET_CUR;
        q.data = next.data();
        // Because of the && short-circuit, SET_CUR runs only if the first read passed, and the
        // read-back runs only if SET_CUR succeeded.
        ok = ok && xioctl(fd, UVCIOC_CTRL_QUERY, &q) == 0;
        std::vector<uint8_t> back(c.length);
        q.query = UVC_GET_CUR;
        q.data = back.data();
        ok = ok && xioctl(fd, UVCIOC_CTRL_QUERY, &q) == 0 && back == next;
        if (!ok && why.empty())
            why = "SET_CUR value did not read back";
    }
    report("KQ06 extension unit round trip", ok, why);
    close(fd);
}

} // namespace

// The program runs its two checks without a test framework and exits 1 if any result failed.
int main() {
    vividStreams();
    kq06Streams();
    std::printf("%d passed, %d failed\n", g_passed, g_failed);
    return g_failed == 0 ? 0 : 1;
}
