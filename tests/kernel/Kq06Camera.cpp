// An emulated KQ06 USB camera for the test virtual machine. It is a whole
// USB device in user space that speaks USB/IP to the kernel's vhci-hcd host
// controller over a socket pair, so the kernel sees a real high-speed USB
// device plugged in and the real uvcvideo driver binds to it.
//
// Why not the kernel's UVC gadget function: it streams only over
// isochronous endpoints, and neither virtual device controller carries
// those (usbip-vudc completes every isochronous transfer with -EXDEV,
// dummy_hcd has no isochronous endpoints at all). This program streams over
// a bulk endpoint instead, which UVC allows and uvcvideo supports.
//
//   kq06_camera serve    attach and serve until SIGTERM; SIGUSR1 unplugs the
//                        camera (closes the USB/IP connection), SIGUSR2 plugs
//                        it back in, SIGHUP presses the still button
//   kq06_camera unplug | plug | press    signal the running camera

#include "EmulatedKq06.h"
#include "Kq06Descriptors.h"

#include <fcntl.h>
#include <linux/usb/ch9.h>
#include <linux/usb/video.h>
#include <poll.h>
#include <signal.h>
#include <sys/signalfd.h>
#include <sys/socket.h>
#include <turbojpeg.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <map>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace kq06emu;
using Clock = std::chrono::steady_clock;

// Prefixes each message with the program name and ends it with a newline. Callers pass a bare
// printf-style format, and all output goes to stderr.
void logf(const char* fmt, ...) {
    va_list ap;
    va_start(ap, fmt);
    std::fprintf(stderr, "kq06_camera: ");
    std::vfprintf(stderr, fmt, ap);
    std::fprintf(stderr, "\n");
    va_end(ap);
}

// Opens an existing file without creating it and writes the text in one call. A failed open or a
// short write returns false, which is what plugIn's retry loop tests.
bool writeText(const std::string& path, const std::string& text) {
    const int fd = open(path.c_str(), O_WRONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const ssize_t n = write(fd, text.data(), text.size());
    close(fd);
    return n == ssize_t(text.size());
}

// ---------------------------------------------------------------- pictures

Bytes encodeTestPicture(const FrameSize& s) {
    // RGB at three bytes per pixel, row by row. Red ramps with x and green with y, e.g. x = 320 in
    // a 640-wide picture gives 320 * 255 / 640 = 127; blue is fixed at 96.
    Bytes rgb(size_t(s.width) * size_t(s.height) * 3);
    for (int y = 0; y < s.height; ++y) {
        for (int x = 0; x < s.width; ++x) {
            uint8_t* p = &rgb[(size_t(y) * size_t(s.width) + size_t(x)) * 3];
            // Every 40th column and row, counting from 0, is white, which draws a grid with lines
            // at 0, 40, 80 and so on.
            const bool grid = (x % 40) == 0 || (y % 40) == 0;
            p[0] = grid ? 255 : uint8_t(x * 255 / s.width);
            p[1] = grid ? 255 : uint8_t(y * 255 / s.height);
            p[2] = grid ? 255 : 96;
        }
    }
    // Compresses with 4:2:2 subsampling at quality 85. Pitch 0 makes TurboJPEG take rows as width
    // * 3 bytes. On any failure the returned vector stays empty.
    tjhandle tj = tjInitCompress();
    unsigned char* jpeg = nullptr;
    unsigned long size = 0;
    Bytes out;
    if (tj && tjCompress2(tj, rgb.data(), s.width, 0, s.height, TJPF_RGB, &jpeg, &size, TJSAMP_422,
                          85, 0) == 0)
        out.assign(jpeg, jpeg + size);
    // The encoder's buffer is released after its bytes are copied out, and the handle is destroyed
    // only if it was created.
    tjFree(jpeg);
    if (tj)
        tjDestroy(tj);
    return out;
}

// ---------------------------------------------------------------- USB/IP

constexpr uint32_t kCmdSubmit = 1, kCmdUnlink = 2, kRetSubmit = 3, kRetUnlink = 4;

// USB/IP header fields are big-endian, read most significant byte first, e.g. 00 00 00 03 gives 3.
uint32_t be32(const uint8_t* p) {
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}
// Appends in the same order, so a reply header is built by appending its fields one after another.
void putBe32(Bytes& b, uint32_t v) {
    for (int i = 3; i >= 0; --i)
        b.push_back(uint8_t(v >> (8 * i)));
}

// Loops until exactly n bytes have arrived, retrying on EINTR. End of stream or any other error
// returns false, which receive treats as a lost connection.
bool readAll(int fd, uint8_t* p, size_t n) {
    while (n > 0) {
        const ssize_t r = read(fd, p, n);
        if (r < 0 && errno == EINTR)
            continue;
        if (r <= 0)
            return false;
        p += r;
        n -= size_t(r);
    }
    return true;
}
bool writeAll(int fd, const uint8_t* p, size_t n) {
    while (n > 0) {
        // MSG_NOSIGNAL makes a write to a closed peer return an error instead of raising SIGPIPE,
        // so the loop can report the failure.
        const ssize_t r = send(fd, p, n, MSG_NOSIGNAL);
        if (r < 0 && errno == EINTR)
            continue;
        if (r <= 0)
            return false;
        p += r;
        n -= size_t(r);
    }
    return true;
}

// A transfer the host has submitted and still awaits. The reply must echo its sequence number, and
// its length caps how many bytes the reply may carry.
struct Urb {
    uint32_t seqnum = 0;
    uint32_t length = 0;
};

// One UVC control's values as raw little-endian bytes, one vector per GET request. The size of cur
// is the control's length: GET_LEN reports it, and classSet requires it.
struct Control {
    uint8_t info = 0x03; // GET and SET supported
    Bytes cur, min, max, res, def;
};

// Two bytes, low byte first, e.g. 300 gives {0x2C, 0x01}.
Bytes le16(int v) {
    return {uint8_t(v & 0xff), uint8_t((v >> 8) & 0xff)};
}

// The device side of one USB/IP connection. receive reads one host message and either answers at
// once (control requests, unlinks, refused endpoints) or parks an IN transfer. stream later
// completes parked transfers when a status packet or frame data is due. serve's poll loop drives
// both.
class Camera {
public:
    // One JPEG is encoded per MJPEG size up front, so pictures_[i] matches kMjpegSizes[i] and
    // frame index i + 1.
    Camera() : device_(deviceDescriptor()), config_(configurationDescriptor()) {
        for (const FrameSize& s : kMjpegSizes)
            pictures_.push_back(encodeTestPicture(s));
        const struct {
            uint8_t selector;
            int min, max, def;
        } picture[] = {{UVC_PU_BRIGHTNESS_CONTROL, 0, 255, 128},
                       {UVC_PU_CONTRAST_CONTROL, 0, 100, 50},
                       {UVC_PU_SATURATION_CONTROL, 0, 200, 64}};
        // Each processing-unit control starts at its default, with the table's bounds and a
        // resolution of 1. Entries are keyed by (unit id, selector), the pair classGet and
        // classSet look up.
        for (const auto& p : picture)
            controls_[{kProcessingUnitId, p.selector}] =
                Control{0x03, le16(p.def), le16(p.min), le16(p.max), le16(1), le16(p.def)};
        // The extension-unit bounds span every byte value, and their initial contents also serve
        // as the default.
        for (const XuControl& c : kXuControls) {
            Control ctl;
            ctl.cur = initialXuValue(c);
            ctl.def = ctl.cur;
            ctl.min.assign(c.length, 0x00);
            ctl.max.assign(c.length, 0xff);
            ctl.res.assign(c.length, 0x01);
            controls_[{kExtensionUnitId, c.selector}] = ctl;
        }
        // Probe and commit both start as the completed all-zero proposal: the first YUYV size at
        // the first interval. A GET_CUR before any SET therefore already describes a stream the
        // camera produces.
        probe_ = complete(uvc_streaming_control{});
        commit_ = probe_;
    }

    // A fresh USB connection: whatever was in flight belongs to the old one.
    void connect(int sock) {
        // Control values, probe, commit, counter_ and fid_ survive a reconnect; only the queues
        // and the frame being sent are dropped.
        sock_ = sock;
        bulk_.clear();
        status_.clear();
        statusPackets_.clear();
        resetStream();
    }

    // Handles one message from the host; false when the connection is gone.
    bool receive() {
        // Every message starts with a 48-byte header. Command is at offset 0, sequence number at
        // 4, direction at 12 (0 = host to device) and endpoint at 16; an unlink carries its
        // target's sequence number at 20.
        uint8_t h[48];
        if (!readAll(sock_, h, sizeof h))
            return false;
        const uint32_t command = be32(h), seqnum = be32(h + 4), direction = be32(h + 12),
                       ep = be32(h + 16);
        if (command == kCmdUnlink)
            return unlink(seqnum, be32(h + 20));
        if (command != kCmdSubmit) {
            logf("unknown USB/IP command %u", command);
            return false;
        }
        // For a submit, the transfer length is at offset 24, the isochronous packet count at 32
        // and the setup packet at 40.
        const uint32_t length = be32(h + 24), packets = be32(h + 32);
        Bytes out;
        if (direction == 0 && length > 0) {
            // OUT data follows the header only when the host sends data. Anything over 1 MiB drops
            // the connection instead of being read.
            if (length > (1u << 20))
                return false;
            out.resize(length);
            if (!readAll(sock_, out.data(), length))
                return false;
        }
        // Non-isochronous transfers carry 0 or 0xffffffff as their packet count. Otherwise the
        // 16-byte packet descriptors are still read off the socket, keeping the next header
        // aligned, before the transfer is stalled; counts over 1024 drop the connection.
        if (packets != 0 && packets != 0xffffffffu) {
            logf("isochronous transfer on endpoint %u refused", ep);
            Bytes skip(size_t(packets) * 16);
            if (packets > 1024 || !readAll(sock_, skip.data(), skip.size()))
                return false;
            return reply(seqnum, -EPIPE, {});
        }
        if (ep == 0) {
            usb_ctrlrequest req{};
            // The setup packet is copied as raw bytes, so its 16-bit fields stay little-endian
            // until control converts them.
            std::memcpy(&req, h + 40, 8);
            return control(seqnum, req, out);
        }
        // The endpoint field holds the number without the direction bit, hence the 0x7f mask. Only
        // IN transfers on the streaming and status endpoints are parked, and they get no reply
        // until stream has data for them.
        if (ep == (kStreamingEndpoint & 0x7f) && direction == 1) {
            bulk_.push_back({seqnum, length});
            return true;
        }
        if (ep == (kStatusEndpoint & 0x7f) && direction == 1) {
            status_.push_back({seqnum, length});
            return true;
        }
        // Any other endpoint or direction gets a stall.
        return reply(seqnum, -EPIPE, {});
    }

    // A press and a release of the still button, as streaming-interface
    // status packets (type 2, from interface 1, event 0 = button).
    void pressStillButton() {
        // Each packet goes to a separate status transfer, so the host sees the press and the
        // release as two completions.
        statusPackets_.push_back({0x02, 0x01, 0x00, 0x01});
        statusPackets_.push_back({0x02, 0x01, 0x00, 0x00});
    }

    // Completes queued status transfers with pending button events, and
    // queued bulk transfers with video payloads when one is due. Returns how
    // long to wait before the next frame may start (ms), -1 for no limit, or
    // -2 when the connection broke.
    int stream() {
        // A packet goes out only when a status transfer is waiting. Otherwise unmatched packets,
        // or unmatched transfers, stay queued until their counterpart arrives.
        while (!status_.empty() && !statusPackets_.empty()) {
            const Urb urb = status_.front();
            status_.pop_front();
            Bytes packet = statusPackets_.front();
            statusPackets_.pop_front();
            // A packet is cut to the host's buffer, e.g. a 2-byte buffer gets only the first two
            // of the four bytes.
            packet.resize(std::min<size_t>(packet.size(), urb.length));
            if (!reply(urb.seqnum, 0, packet))
                return -2;
        }
        while (!bulk_.empty()) {
            // A new frame is built only once the previous payload is fully sent and no empty
            // transfer is owed. Until then, the remaining bytes or the empty transfer go out
            // first.
            if (payloadPos_ >= payload_.size() && !zeroLengthDue_) {
                const auto now = Clock::now();
                if (now < nextFrame_)
                    return int(std::chrono::duration_cast<std::chrono::milliseconds>(nextFrame_ -
                                                                                     now)
                                   .count()) +
                           1;
                // dwFrameInterval is in 100 ns units, so dividing by 10 gives microseconds: 333333
                // gives 33333 µs, about 30 frames a second. The early return adds 1 ms so that
                // millisecond truncation never wakes the loop too soon.
                nextFrame_ = now + std::chrono::microseconds(le32toh(commit_.dwFrameInterval) / 10);
                buildPayload();
            }
            const Urb urb = bulk_.front();
            bulk_.pop_front();
            // Each transfer takes up to its length from the current payload. When payloadPos_ is
            // already at the end, n is 0 and the transfer completes empty, which is how an owed
            // empty transfer is sent; it also clears zeroLengthDue_.
            const size_t n = std::min<size_t>(urb.length, payload_.size() - payloadPos_);
            Bytes chunk(payload_.begin() + long(payloadPos_),
                        payload_.begin() + long(payloadPos_ + n));
            payloadPos_ += n;
            // A payload that ends exactly on a transfer boundary needs a short
            // (empty) transfer after it, or the host keeps adding to it.
            zeroLengthDue_ = !zeroLengthDue_ && payloadPos_ >= payload_.size() && n == urb.length &&
                             payload_.size() < maxPayload();
            // A failed send returns -2, so serve closes the socket.
            if (!reply(urb.seqnum, 0, chunk))
                return -2;
        }
        // -1 means no frame is due with a deadline, so serve polls without a timeout until the
        // host submits more or a signal arrives.
        return -1;
    }

private:
    // A payload of this length reaches the committed maximum, so the host ends it without an empty
    // transfer. YUYV 320 x 240 payloads are 2 + 153600 = 153602 bytes, exactly this; a shorter
    // payload, such as an MJPEG frame, may need one.
    uint32_t maxPayload() const { return le32toh(commit_.dwMaxVideoFrameSize) + 2; }

    // Drops any partly sent frame and makes the next frame due now, so the next bulk transfer
    // starts a fresh payload at once. counter_ and fid_ carry on.
    void resetStream() {
        payload_.clear();
        payloadPos_ = 0;
        zeroLengthDue_ = false;
        nextFrame_ = Clock::now();
    }

    // Builds the next frame in the committed format, behind a 2-byte payload header, and rewinds
    // the send position. counter_ rises by one per frame whatever the format.
    void buildPayload() {
        const uint32_t counter = counter_++;
        // The frame id bit alternates 1, 0, 1, ... so consecutive frames differ in their header.
        fid_ ^= 1;
        payload_.assign({2, uint8_t(0x80 | 0x02 | fid_)}); // EOH | EOF | FID
        const bool mjpeg = commit_.bFormatIndex == kMjpegFormatIndex;
        const auto& sizes = mjpeg ? kMjpegSizes : kYuyvSizes;
        // bFrameIndex is 1-based. Clamping keeps any index inside the size table, e.g. 0 uses the
        // first size and 5 the last.
        const size_t frame = std::clamp<size_t>(commit_.bFrameIndex, 1, sizes.size()) - 1;
        const FrameSize s = sizes[frame];
        if (mjpeg) {
            const Bytes f = makeMjpegFrame(pictures_[frame], counter);
            payload_.insert(payload_.end(), f.begin(), f.end());
        } else {
            payload_.resize(2 + size_t(s.width) * size_t(s.height) * 2);
            fillYuyvFrame(payload_.data() + 2, payload_.size() - 2, s.width, s.height, counter);
        }
        payloadPos_ = 0;
    }

    // Builds a RET_SUBMIT header: command, echoed sequence number, three zero words, status,
    // actual length, then zeros up to 48 bytes. The IN data follows the header.
    bool reply(uint32_t seqnum, int status, const Bytes& data) {
        Bytes m;
        m.reserve(48 + data.size());
        putBe32(m, kRetSubmit);
        putBe32(m, seqnum);
        putBe32(m, 0);
        putBe32(m, 0);
        putBe32(m, 0);
        // A negative errno such as -EPIPE travels as its 32-bit two's-complement pattern.
        putBe32(m, uint32_t(status));
        putBe32(m, uint32_t(data.size()));
        putBe32(m, 0);
        putBe32(m, 0);
        putBe32(m, 0);
        m.resize(48, 0);
        m.insert(m.end(), data.begin(), data.end());
        return writeAll(sock_, m.data(), m.size());
    }

    // Answers an unlink with RET_UNLINK. A target still parked in either queue is removed and
    // reported as -ECONNRESET, and it never gets a RET_SUBMIT. If the target is not found, status
    // 0 tells the host it already completed.
    bool unlink(uint32_t seqnum, uint32_t target) {
        int status = 0; // already completed
        for (std::deque<Urb>* queue : {&bulk_, &status_}) {
            const auto it = std::find_if(queue->begin(), queue->end(),
                                         [&](const Urb& u) { return u.seqnum == target; });
            if (it != queue->end()) {
                queue->erase(it);
                status = -ECONNRESET;
            }
        }
        Bytes m;
        putBe32(m, kRetUnlink);
        putBe32(m, seqnum);
        putBe32(m, 0);
        putBe32(m, 0);
        putBe32(m, 0);
        putBe32(m, uint32_t(status));
        m.resize(48, 0);
        return writeAll(sock_, m.data(), m.size());
    }

    // ------------------------------------------------------------ control

    bool control(uint32_t seqnum, const usb_ctrlrequest& req, const Bytes& out) {
        // The setup fields are converted from little-endian to host order here.
        const uint16_t wValue = le16toh(req.wValue), wIndex = le16toh(req.wIndex),
                       wLength = le16toh(req.wLength);
        const bool in = req.bRequestType & USB_DIR_IN;
        Bytes answer;
        bool ok;
        if ((req.bRequestType & USB_TYPE_MASK) == USB_TYPE_STANDARD)
            ok = standardRequest(req.bRequest, wValue, wIndex, answer);
        else if ((req.bRequestType & USB_TYPE_MASK) == USB_TYPE_CLASS &&
                 (req.bRequestType & USB_RECIP_MASK) == USB_RECIP_INTERFACE)
            ok = in ? classGet(req.bRequest, wValue, wIndex, answer)
                    : classSet(req.bRequest, wValue, wIndex, out);
        else
            ok = false;
        // A refused request stalls the control endpoint. Class requests have first stored a code
        // through fail, which the host can fetch with the error-code control.
        if (!ok)
            return reply(seqnum, -EPIPE, {});
        // OUT requests return no data; the reply reports the number of bytes received as the
        // actual length.
        if (!in)
            return replyOut(seqnum, uint32_t(out.size()));
        // Answers are cut to wLength, e.g. a 9-byte read of the configuration descriptor gets only
        // its first nine bytes.
        if (answer.size() > wLength)
            answer.resize(wLength);
        return reply(seqnum, 0, answer);
    }

    // Like reply with status 0 and no data, but with the length set to the OUT bytes consumed.
    bool replyOut(uint32_t seqnum, uint32_t length) {
        Bytes m;
        putBe32(m, kRetSubmit);
        putBe32(m, seqnum);
        putBe32(m, 0);
        putBe32(m, 0);
        putBe32(m, 0);
        putBe32(m, 0);
        putBe32(m, length);
        m.resize(48, 0);
        return writeAll(sock_, m.data(), m.size());
    }

    // Answers only the standard requests listed; any other request stalls. Whatever the host sets,
    // configuration and interface queries report 1 and 0.
    bool standardRequest(uint8_t request, uint16_t wValue, uint16_t wIndex, Bytes& answer) {
        switch (request) {
        case USB_REQ_GET_DESCRIPTOR:
            switch (wValue >> 8) {
            case USB_DT_DEVICE:
                answer = device_;
                return true;
            case USB_DT_CONFIG:
                answer = config_;
                return true;
            case USB_DT_STRING:
                answer = stringDescriptor(uint8_t(wValue & 0xff));
                // A string index that stringDescriptor returns nothing for stalls.
                return !answer.empty();
            default:
                return false;
            }
        case USB_REQ_GET_STATUS:
            answer = {0, 0};
            return true;
        case USB_REQ_GET_CONFIGURATION:
            answer = {1};
            return true;
        case USB_REQ_GET_INTERFACE:
            answer = {0};
            return true;
        case USB_REQ_CLEAR_FEATURE:
            // The host clears the streaming endpoint's halt when it stops.
            if (wIndex == kStreamingEndpoint)
                resetStream();
            return true;
        case USB_REQ_SET_CONFIGURATION:
        case USB_REQ_SET_INTERFACE:
        case USB_REQ_SET_FEATURE:
            // Any configuration, interface or feature change restarts the frame from scratch.
            resetStream();
            return true;
        default:
            return false;
        }
    }

    // Maps a UVC GET request to its stored value. GET_INFO and GET_LEN are handled by the caller,
    // and any other request gives null.
    static const Bytes* pick(const Control& c, uint8_t request) {
        switch (request) {
        case UVC_GET_CUR:
            return &c.cur;
        case UVC_GET_MIN:
            return &c.min;
        case UVC_GET_MAX:
            return &c.max;
        case UVC_GET_RES:
            return &c.res;
        case UVC_GET_DEF:
            return &c.def;
        default:
            return nullptr;
        }
    }

    bool classGet(uint8_t request, uint16_t wValue, uint16_t wIndex, Bytes& answer) {
        // wIndex holds the interface in its low byte and the unit or terminal id in its high byte;
        // the selector is wValue's high byte.
        const uint8_t iface = uint8_t(wIndex & 0xff), entity = uint8_t(wIndex >> 8),
                      selector = uint8_t(wValue >> 8);
        if (iface == 1)
            return streamingGet(request, selector, answer);
        // Entity 0 on the control interface is the interface itself. Its only control here is the
        // request error code.
        if (entity == 0) {
            if (selector != UVC_VC_REQUEST_ERROR_CODE_CONTROL)
                return fail(0x06);
            // GET_INFO reports GET-only support; every other GET returns the code left by the last
            // failed or cleared request.
            answer = {request == UVC_GET_INFO ? uint8_t(0x01) : errorCode_};
            return true;
        }
        const auto it = controls_.find({entity, selector});
        if (it == controls_.end())
            return fail(0x06);
        // A found control clears the code, so a later error-code read reports 0 unless the request
        // itself then fails.
        errorCode_ = 0;
        if (request == UVC_GET_INFO)
            answer = {it->second.info};
        else if (request == UVC_GET_LEN)
            answer = le16(int(it->second.cur.size()));
        else if (const Bytes* v = pick(it->second, request))
            answer = *v;
        else
            return fail(0x07);
        return true;
    }

    // Only SET_CUR is accepted. Unit values must match the control's length exactly, e.g. 8 bytes
    // for extension selector 2, and are stored as sent without checking min or max.
    bool classSet(uint8_t request, uint16_t wValue, uint16_t wIndex, const Bytes& data) {
        const uint8_t iface = uint8_t(wIndex & 0xff), entity = uint8_t(wIndex >> 8),
                      selector = uint8_t(wValue >> 8);
        if (request != UVC_SET_CUR)
            return fail(0x07);
        if (iface == 1) {
            if (selector != UVC_VS_PROBE_CONTROL && selector != UVC_VS_COMMIT_CONTROL)
                return fail(0x06);
            uvc_streaming_control c{};
            // A short SET leaves the rest of the structure zero, and bytes beyond its size are
            // ignored. complete then settles every field.
            std::memcpy(&c, data.data(), std::min(data.size(), sizeof c));
            (selector == UVC_VS_PROBE_CONTROL ? probe_ : commit_) = complete(c);
            // Committing restarts the stream, so the next frame already uses the new format.
            if (selector == UVC_VS_COMMIT_CONTROL) {
                resetStream();
                logf("committed format %u frame %u", commit_.bFormatIndex, commit_.bFrameIndex);
            }
            errorCode_ = 0;
            return true;
        }
        const auto it = controls_.find({entity, selector});
        if (it == controls_.end())
            return fail(0x06);
        if (data.size() != it->second.cur.size())
            return fail(0x04);
        it->second.cur = data;
        errorCode_ = 0;
        return true;
    }

    // GET_CUR returns probe or commit as last stored. GET_MIN and GET_DEF both give the completed
    // default, and GET_MAX the last MJPEG entry. The structure goes out as its raw bytes, whose
    // multi-byte fields complete stored little-endian.
    bool streamingGet(uint8_t request, uint8_t selector, Bytes& answer) {
        if (selector != UVC_VS_PROBE_CONTROL && selector != UVC_VS_COMMIT_CONTROL)
            return fail(0x06);
        errorCode_ = 0;
        if (request == UVC_GET_INFO) {
            answer = {0x03};
            return true;
        }
        if (request == UVC_GET_LEN) {
            answer = le16(sizeof(uvc_streaming_control));
            return true;
        }
        uvc_streaming_control c = selector == UVC_VS_PROBE_CONTROL ? probe_ : commit_;
        if (request == UVC_GET_MIN || request == UVC_GET_DEF) {
            c = complete(uvc_streaming_control{});
        } else if (request == UVC_GET_MAX) {
            c = {};
            c.bFormatIndex = kMjpegFormatIndex;
            c.bFrameIndex = uint8_t(kMjpegSizes.size());
            c = complete(c);
        } else if (request != UVC_GET_CUR) {
            return fail(0x07);
        }
        const auto* p = reinterpret_cast<const uint8_t*>(&c);
        answer.assign(p, p + sizeof c);
        return true;
    }

    // Records the code for the error-code control and returns false, so callers can stall with
    // return fail(code).
    bool fail(uint8_t code) {
        errorCode_ = code;
        return false;
    }

    // The host proposes; the camera settles on something it really offers.
    static uvc_streaming_control complete(uvc_streaming_control c) {
        // An unknown format falls back to YUYV.
        if (c.bFormatIndex != kYuyvFormatIndex && c.bFormatIndex != kMjpegFormatIndex)
            c.bFormatIndex = kYuyvFormatIndex;
        const auto& sizes = c.bFormatIndex == kMjpegFormatIndex ? kMjpegSizes : kYuyvSizes;
        // An out-of-range frame index falls back to 1, e.g. MJPEG index 3 becomes 640 x 480.
        if (c.bFrameIndex < 1 || c.bFrameIndex > sizes.size())
            c.bFrameIndex = 1;
        const FrameSize s = sizes[c.bFrameIndex - 1u];
        // An interval the camera does not list becomes 333333, e.g. a proposal of 500000 is
        // replaced.
        const uint32_t interval = le32toh(c.dwFrameInterval);
        c.dwFrameInterval =
            htole32(std::find(kIntervals.begin(), kIntervals.end(), interval) != kIntervals.end()
                        ? interval
                        : kIntervals[0]);
        // The frame size always counts two bytes per pixel, for MJPEG too: 640 x 480 gives 614400.
        const uint32_t frameSize = uint32_t(s.width * s.height * 2);
        c.bmHint = htole16(1);
        c.dwMaxVideoFrameSize = htole32(frameSize);
        c.dwMaxPayloadTransferSize = htole32(frameSize + 2); // one payload per frame
        c.dwClockFrequency = htole32(48000000);
        c.bmFramingInfo = 3;
        c.bPreferedVersion = 1;
        c.bMinVersion = 1;
        c.bMaxVersion = 1;
        return c;
    }

    // Raw descriptor bytes returned unchanged by GET_DESCRIPTOR.
    Bytes device_, config_;
    std::vector<Bytes> pictures_;
    // Unit controls keyed by (unit id, selector).
    std::map<std::pair<uint8_t, uint8_t>, Control> controls_;
    // commit_ decides what buildPayload produces and how often; probe_ only answers the
    // negotiation.
    uvc_streaming_control probe_{}, commit_{};
    // Last request error, read back through the interface's error-code control.
    uint8_t errorCode_ = 0;
    int sock_ = -1;
    // Parked IN transfers in arrival order; stream completes the oldest first.
    std::deque<Urb> bulk_;
    std::deque<Urb> status_;
    std::deque<Bytes> statusPackets_;
    // The frame being sent, including its 2-byte header, and how many of its bytes have gone out.
    Bytes payload_;
    size_t payloadPos_ = 0;
    // Set when a payload ended exactly on a full transfer and still needs an empty one.
    bool zeroLengthDue_ = false;
    uint8_t fid_ = 0;
    // Stamped into each frame and kept across reconnects.
    uint32_t counter_ = 0;
    // Earliest time the next frame may be built.
    Clock::time_point nextFrame_ = Clock::now();
};

// Plugs the camera into port 0 of the first virtual host controller.
int plugIn() {
    // sv[0] stays here as the device end of the cable; sv[1] is handed to the kernel by its
    // descriptor number.
    int sv[2];
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sv) < 0) {
        logf("socketpair: %s", std::strerror(errno));
        return -1;
    }
    // Right after an unplug the port stays busy for a moment.
    for (int attempt = 0; attempt < 100; ++attempt) {
        // The attach line gives the port, the descriptor of sv[1], then a device id and a speed. A
        // failed write is retried every 100 ms, up to 100 times, about ten seconds.
        if (writeText("/sys/devices/platform/vhci_hcd.0/attach",
                      "0 " + std::to_string(sv[1]) + " 65538 3")) {
            close(sv[1]); // the host controller holds its own reference
            logf("plugged in");
            return sv[0];
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    logf("could not attach to vhci_hcd.0: %s", std::strerror(errno));
    close(sv[0]);
    close(sv[1]);
    return -1;
}

int serve() {
    sigset_t mask;
    sigemptyset(&mask);
    for (int s : {SIGTERM, SIGINT, kUnplugSignal, kPlugSignal, kStillButtonSignal})
        sigaddset(&mask, s);
    // The handled signals are blocked and read through a signalfd, so they arrive as poll events
    // between messages instead of interrupting a transfer.
    sigprocmask(SIG_BLOCK, &mask, nullptr);
    const int sfd = signalfd(-1, &mask, SFD_CLOEXEC);
    // The pid file is written before attaching, so plug, unplug and press can reach the process
    // even when the first attach fails. A failure to open it is ignored.
    if (FILE* f = std::fopen(kPidFile, "w")) {
        std::fprintf(f, "%ld\n", long(getpid()));
        std::fclose(f);
    }

    // sock stays -1 while unplugged; the loop keeps running so a plug signal can attach again.
    Camera camera;
    int sock = plugIn();
    if (sock >= 0)
        camera.connect(sock);
    for (;;) {
        // stream first completes whatever is due, and its result becomes the poll timeout. Without
        // a socket, only signals are awaited.
        const int wait = sock >= 0 ? camera.stream() : -1;
        // A broken send counts as an unplug; continue re-runs the loop with sock at -1.
        if (wait == -2) {
            close(sock);
            sock = -1;
            continue;
        }
        pollfd p[2] = {{sfd, POLLIN, 0}, {sock, POLLIN, 0}};
        // p[1] is listed but not polled while unplugged, because the count is then 1. EINTR is
        // tolerated; any other poll error ends serve with 1.
        if (poll(p, sock >= 0 ? 2 : 1, wait) < 0 && errno != EINTR)
            return 1;
        // Signals come first: after one is handled, the loop starts over, and a pending socket
        // message is read on the next pass.
        if (p[0].revents & POLLIN) {
            signalfd_siginfo si{};
            if (read(sfd, &si, sizeof si) != sizeof si)
                continue;
            // Unplug and press act only while plugged in, plug only while unplugged; any other
            // combination is dropped.
            if (si.ssi_signo == unsigned(kUnplugSignal) && sock >= 0) {
                logf("unplugged");
                close(sock);
                sock = -1;
            } else if (si.ssi_signo == unsigned(kPlugSignal) && sock < 0) {
                sock = plugIn();
                if (sock >= 0)
                    camera.connect(sock);
            } else if (si.ssi_signo == unsigned(kStillButtonSignal) && sock >= 0) {
                logf("still button pressed");
                camera.pressStillButton();
            } else if (si.ssi_signo == SIGTERM || si.ssi_signo == SIGINT) {
                break;
            }
            continue;
        }
        // Hang-up and error events also lead into receive, whose failed read reports the lost
        // connection.
        if (sock >= 0 && (p[1].revents & (POLLIN | POLLHUP | POLLERR)) && !camera.receive()) {
            logf("host closed the connection");
            close(sock);
            sock = -1;
        }
    }
    if (sock >= 0)
        close(sock);
    // Removed only after SIGTERM or SIGINT, so the signalling commands then report the camera as
    // not running.
    unlink(kPidFile);
    return 0;
}

// Reads the pid left by serve. A missing file, an unreadable number or a pid of 1 or less prints
// not running and returns 1, so kill never targets a process group, every process or init.
int signalCamera(int sig) {
    FILE* f = std::fopen(kPidFile, "r");
    long pid = 0;
    if (!f || std::fscanf(f, "%ld", &pid) != 1 || pid <= 1) {
        if (f)
            std::fclose(f);
        std::fprintf(stderr, "kq06_camera: not running\n");
        return 1;
    }
    std::fclose(f);
    // Returns 0 once the signal is delivered; nothing waits for the camera to act on it.
    return kill(pid_t(pid), sig) == 0 ? 0 : 1;
}

} // namespace

// The first argument picks the role. Usage errors return 2, apart from the 1 used for failures.
int main(int argc, char** argv) {
    const std::string cmd = argc > 1 ? argv[1] : "";
    if (cmd == "serve")
        return serve();
    if (cmd == "unplug")
        return signalCamera(kUnplugSignal);
    if (cmd == "plug")
        return signalCamera(kPlugSignal);
    if (cmd == "press")
        return signalCamera(kStillButtonSignal);
    std::fprintf(stderr, "usage: kq06_camera serve|unplug|plug|press\n");
    return 2;
}
