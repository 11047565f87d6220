/*
 * Emulates a V4L2 capture device in memory behind camera::v4l2::VideoIo, so camera code can be
 * tested without hardware. A test fills a DeviceState and passes it to VideoIo through a
 * shared_ptr. Each call then answers from that state under its mutex, and the counters let the
 * test check afterwards what the code under test did. Buffers live in the VideoIo: REQBUFS
 * allocates them, QUERYBUF hands out offsets that map() turns back into buffer indexes, and DQBUF
 * pops the next Dequeue from the script and fills one buffer in turn.
 */
#pragma once

// A V4L2 device that answers from recorded driver behaviour: a list of
// formats, controls with values, and a script of what each dequeue returns.

#include "camera/CameraBackend.h"
#include "camera/v4l2/VideoIo.h"

#include <linux/videodev2.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace fake {

// One frame size; intervals lists the discrete frame intervals ENUM_FRAMEINTERVALS reports for
// exactly this width and height.
struct Size {
    uint32_t width, height;
    std::vector<v4l2_fract> intervals;
};

// With stepwise set, ENUM_FRAMESIZES reports one range with fixed steps of 16 and 8, yet S_FMT
// still accepts only the two listed sizes exactly.
struct Format {
    uint32_t fourcc;
    std::vector<Size> sizes;
    bool stepwise = false; // sizes[0] is min, sizes[1] max
};

// One scripted dequeue: a frame of `bytesused` bytes (filled with `fill`),
// or an errno.
struct Dequeue {
    // A nonzero error is returned from DQBUF as it is; the entry is still consumed, and no buffer,
    // sequence number or queued count changes.
    int error = 0;
    // May exceed bufferLength: it is reported unchanged while only bufferLength bytes get filled.
    uint32_t bytesused = 0;
    uint8_t fill = 0;
    uint32_t flags = 0;
};

// Everything a test configures or inspects; every VideoIo access holds mutex, so a test that also
// locks it can read counters or extend the script while capture runs.
struct DeviceState {
    std::mutex mutex;
    // Nonzero makes open() fail with this value and leaves the device closed.
    int openError = 0;
    uint32_t capabilities = V4L2_CAP_VIDEO_CAPTURE | V4L2_CAP_STREAMING | V4L2_CAP_DEVICE_CAPS;
    uint32_t deviceCaps = V4L2_CAP_VIDEO_CAPTURE | V4L2_CAP_STREAMING;
    std::vector<Format> formats;
    v4l2_pix_format current{};
    // Reported by G_PARM and replaced as given by S_PARM, without snapping to any listed interval.
    v4l2_fract interval{1, 30};
    std::vector<v4l2_queryctrl> controls;
    // Current control values by id; an id missing here makes G_CTRL and S_CTRL answer EINVAL even
    // if controls lists it.
    std::map<uint32_t, int32_t> values;
    // Menu item names per control id, keyed by item index; QUERYMENU answers EINVAL for indexes
    // absent here, so gaps in a menu can be modelled.
    std::map<uint32_t, std::map<int32_t, std::string>> menus;
    std::vector<int32_t> refusedExposureModes; // S_CTRL answers ERANGE for these
    // Returned by STREAMON, which still counts the call but leaves streaming false.
    int streamOnError = 0;
    // Size of every buffer REQBUFS allocates; QUERYBUF offsets are multiples of it and map()
    // requires exactly this length.
    uint32_t bufferLength = 4096;
    // Consumed front first by DQBUF; waitForFrame reports a frame ready whenever it is not empty.
    std::deque<Dequeue> script;
    int streamOnCalls = 0, streamOffCalls = 0, releaseCalls = 0, mapped = 0, unmapped = 0;
    // Incremented by QBUF and decremented by each successful DQBUF, so it tracks buffers handed
    // back to the device but not yet dequeued again.
    int queued = 0;
    // Set by a successful STREAMON and cleared by STREAMOFF; S_FMT answers EBUSY while it is set.
    bool streaming = false;
    bool open = false;
};

// Answers each request from the shared DeviceState and returns 0 on success or the errno value
// itself.
class VideoIo final : public camera::v4l2::VideoIo {
public:
    explicit VideoIo(std::shared_ptr<DeviceState> state) : s_(std::move(state)) {}

    int open(const std::string&) override {
        std::lock_guard lock(s_->mutex);
        if (s_->openError)
            return s_->openError;
        s_->open = true;
        return 0;
    }
    void close() override {
        std::lock_guard lock(s_->mutex);
        s_->open = false;
    }
    bool isOpen() const override {
        std::lock_guard lock(s_->mutex);
        return s_->open;
    }

    // Recovers the buffer index from the offset QUERYBUF gave: with bufferLength 4096, offset 8192
    // is buffer 2. It returns the buffer's own memory, so bytes written by DQBUF show through the
    // mapping. A wrong length or an index past the allocated buffers yields nullptr.
    void* map(size_t length, int64_t offset) override {
        std::lock_guard lock(s_->mutex);
        const size_t index = size_t(offset) / s_->bufferLength;
        if (index >= buffers_.size() || length != s_->bufferLength)
            return nullptr;
        ++s_->mapped;
        return buffers_[index].data();
    }
    // Only counts the call; the memory stays in buffers_ until the next REQBUFS.
    void unmap(void*, size_t) override {
        std::lock_guard lock(s_->mutex);
        ++s_->unmapped;
    }

    // Ignores the timeout: it returns 0 at once when a scripted dequeue is waiting. Otherwise it
    // sleeps 1 ms and reports ETIMEDOUT, so a polling capture loop does not spin.
    int waitForFrame(int) override {
        {
            std::lock_guard lock(s_->mutex);
            if (!s_->script.empty())
                return 0;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        return ETIMEDOUT;
    }

    int ioctl(unsigned long request, void* arg) override {
        std::lock_guard lock(s_->mutex);
        // A closed device answers every request with EBADF.
        if (!s_->open)
            return EBADF;
        switch (request) {
        case VIDIOC_QUERYCAP: {
            auto* cap = static_cast<v4l2_capability*>(arg);
            *cap = {};
            std::strcpy(reinterpret_cast<char*>(cap->card), "Fake Camera");
            cap->capabilities = s_->capabilities;
            cap->device_caps = s_->deviceCaps;
            return 0;
        }
        case VIDIOC_ENUM_FMT: {
            auto* d = static_cast<v4l2_fmtdesc*>(arg);
            // Only pixelformat is filled in; description and flags stay as the caller passed them.
            if (d->index >= s_->formats.size())
                return EINVAL;
            d->pixelformat = s_->formats[d->index].fourcc;
            return 0;
        }
        case VIDIOC_ENUM_FRAMESIZES: {
            auto* f = static_cast<v4l2_frmsizeenum*>(arg);
            const Format* fmt = find(f->pixel_format);
            if (!fmt)
                return EINVAL;
            if (fmt->stepwise) {
                // A stepwise format has exactly one entry, index 0.
                if (f->index > 0)
                    return EINVAL;
                f->type = V4L2_FRMSIZE_TYPE_STEPWISE;
                // sizes[0] and sizes[1] give the bounds; the width step of 16 and height step of 8
                // are fixed.
                f->stepwise = {fmt->sizes[0].width,  fmt->sizes[1].width,  16,
                               fmt->sizes[0].height, fmt->sizes[1].height, 8};
                return 0;
            }
            if (f->index >= fmt->sizes.size())
                return EINVAL;
            f->type = V4L2_FRMSIZE_TYPE_DISCRETE;
            f->discrete = {fmt->sizes[f->index].width, fmt->sizes[f->index].height};
            return 0;
        }
        case VIDIOC_ENUM_FRAMEINTERVALS: {
            auto* f = static_cast<v4l2_frmivalenum*>(arg);
            const Size* size = findSize(f->pixel_format, f->width, f->height);
            // Intervals exist only for exactly listed sizes and are always reported as discrete.
            if (!size || f->index >= size->intervals.size())
                return EINVAL;
            f->type = V4L2_FRMIVAL_TYPE_DISCRETE;
            f->discrete = size->intervals[f->index];
            return 0;
        }
        case VIDIOC_G_FMT:
            static_cast<v4l2_format*>(arg)->fmt.pix = s_->current;
            return 0;
        case VIDIOC_S_FMT: {
            if (s_->streaming)
                return EBUSY;
            auto& pix = static_cast<v4l2_format*>(arg)->fmt.pix;
            // Like a driver: take what it can, otherwise adjust to its first format.
            if (!findSize(pix.pixelformat, pix.width, pix.height)) {
                // An unknown fourcc or a size the format does not list exactly becomes the first
                // format with its first size, so formats and its first sizes must not be empty.
                pix.pixelformat = s_->formats[0].fourcc;
                pix.width = s_->formats[0].sizes[0].width;
                pix.height = s_->formats[0].sizes[0].height;
            }
            // Example: YUYV at 1280x720 gives 2560 bytes per line; every other format reports 0.
            pix.bytesperline = pix.pixelformat == camera::kFourccYuyv ? pix.width * 2 : 0;
            s_->current = pix;
            return 0;
        }
        case VIDIOC_G_PARM: {
            auto* p = static_cast<v4l2_streamparm*>(arg);
            p->parm.capture.capability = V4L2_CAP_TIMEPERFRAME;
            p->parm.capture.timeperframe = s_->interval;
            return 0;
        }
        case VIDIOC_S_PARM:
            s_->interval = static_cast<v4l2_streamparm*>(arg)->parm.capture.timeperframe;
            return 0;
        case VIDIOC_QUERYCTRL: {
            auto* q = static_cast<v4l2_queryctrl*>(arg);
            // With NEXT_CTRL the id bits hold the last id seen, and the flag alone returns the
            // lowest id, so the order of the controls vector does not matter. Example: ids 9, 2
            // and 5 queried after 2 give 5.
            if (q->id & V4L2_CTRL_FLAG_NEXT_CTRL) {
                const uint32_t after = q->id & ~V4L2_CTRL_FLAG_NEXT_CTRL;
                const v4l2_queryctrl* next = nullptr; // the smallest id after, as drivers do
                for (const v4l2_queryctrl& c : s_->controls)
                    if (c.id > after && (!next || c.id < next->id))
                        next = &c;
                // EINVAL after the highest id ends an enumeration.
                if (!next)
                    return EINVAL;
                *q = *next;
                return 0;
            }
            for (const v4l2_queryctrl& c : s_->controls)
                if (c.id == q->id) {
                    *q = c;
                    return 0;
                }
            return EINVAL;
        }
        case VIDIOC_QUERYMENU: {
            auto* m = static_cast<v4l2_querymenu*>(arg);
            auto it = s_->menus.find(m->id);
            // Checked with count first, so the operator[] below never inserts.
            if (it == s_->menus.end() || !it->second.count(int32_t(m->index)))
                return EINVAL;
            std::strncpy(reinterpret_cast<char*>(m->name), it->second[int32_t(m->index)].c_str(),
                         sizeof m->name - 1);
            return 0;
        }
        case VIDIOC_G_CTRL: {
            auto* c = static_cast<v4l2_control*>(arg);
            auto it = s_->values.find(c->id);
            if (it == s_->values.end())
                return EINVAL;
            c->value = it->second;
            return 0;
        }
        case VIDIOC_S_CTRL: {
            auto* c = static_cast<v4l2_control*>(arg);
            if (!s_->values.count(c->id))
                return EINVAL;
            // Only V4L2_CID_EXPOSURE_AUTO can be refused; an ERANGE leaves the stored value as it
            // was.
            for (int32_t refused : s_->refusedExposureModes)
                if (c->id == V4L2_CID_EXPOSURE_AUTO && c->value == refused)
                    return ERANGE;
            s_->values[c->id] = c->value;
            return 0;
        }
        case VIDIOC_REQBUFS: {
            auto* r = static_cast<v4l2_requestbuffers*>(arg);
            // Count 0 releases the buffers and is counted apart from allocations.
            if (r->count == 0) {
                ++s_->releaseCalls;
                buffers_.clear();
                return 0;
            }
            // Any other count replaces all buffers with that many zeroed ones; the count is not
            // trimmed, so the caller gets exactly what it asked for.
            buffers_.assign(r->count, std::vector<uint8_t>(s_->bufferLength, 0));
            return 0;
        }
        case VIDIOC_QUERYBUF: {
            auto* b = static_cast<v4l2_buffer*>(arg);
            if (b->index >= buffers_.size())
                return EINVAL;
            b->length = s_->bufferLength;
            // The offset map() expects back: index 3 with 4096-byte buffers gives 12288.
            b->m.offset = b->index * s_->bufferLength;
            return 0;
        }
        case VIDIOC_QBUF:
            // Only counted; DQBUF picks buffers round-robin whichever were queued.
            ++s_->queued;
            return 0;
        case VIDIOC_STREAMON:
            ++s_->streamOnCalls;
            if (s_->streamOnError)
                return s_->streamOnError;
            s_->streaming = true;
            return 0;
        case VIDIOC_STREAMOFF:
            ++s_->streamOffCalls;
            s_->streaming = false;
            return 0;
        case VIDIOC_DQBUF: {
            // An empty script means no frame yet, as for a non-blocking dequeue.
            if (s_->script.empty())
                return EAGAIN;
            const Dequeue d = s_->script.front();
            s_->script.pop_front();
            if (d.error)
                return d.error;
            auto* b = static_cast<v4l2_buffer*>(arg);
            // Round-robin: with four buffers, successive frames use 0, 1, 2, 3, 0. Failed dequeues
            // do not advance it.
            b->index = nextBuffer_++ % uint32_t(buffers_.size());
            b->bytesused = d.bytesused;
            b->flags = d.flags;
            // Sequence numbers start at 1 and count only successful dequeues.
            b->sequence = ++sequence_;
            // The whole buffer holds stale bytes; only bytesused are this frame's.
            std::fill(buffers_[b->index].begin(), buffers_[b->index].end(), uint8_t(0xEE));
            // Only min(bytesused, bufferLength) bytes get fill, so a scripted oversize frame stays
            // inside the buffer.
            std::fill_n(buffers_[b->index].begin(), std::min(d.bytesused, s_->bufferLength),
                        d.fill);
            // Decremented whether or not a QBUF came before, so a negative value shows dequeues
            // outnumbering queues.
            --s_->queued;
            return 0;
        }
        default:
            // Requests the fake does not model answer ENOTTY.
            return ENOTTY;
        }
    }

private:
    // Returns the first format with the fourcc; any later duplicate is never seen.
    const Format* find(uint32_t fourcc) const {
        for (const Format& f : s_->formats)
            if (f.fourcc == fourcc)
                return &f;
        return nullptr;
    }
    // Exact match only: a stepwise format matches just its minimum and maximum sizes.
    const Size* findSize(uint32_t fourcc, uint32_t w, uint32_t h) const {
        const Format* f = find(fourcc);
        if (!f)
            return nullptr;
        for (const Size& s : f->sizes)
            if (s.width == w && s.height == h)
                return &s;
        return nullptr;
    }

    std::shared_ptr<DeviceState> s_;
    // Owned by this VideoIo, not by the shared state, so each instance starts without buffers.
    std::vector<std::vector<uint8_t>> buffers_;
    uint32_t nextBuffer_ = 0;
    uint32_t sequence_ = 0;
};

// Builds an entry for DeviceState::controls; the struct starts zeroed and the name is cut one byte
// short, so it always ends with a zero.
inline v4l2_queryctrl control(uint32_t id, const char* name, uint32_t type, int32_t min,
                              int32_t max, int32_t step, int32_t def, uint32_t flags = 0) {
    v4l2_queryctrl q{};
    q.id = id;
    std::strncpy(reinterpret_cast<char*>(q.name), name, sizeof q.name - 1);
    q.type = type;
    q.minimum = min;
    q.maximum = max;
    q.step = step;
    q.default_value = def;
    q.flags = flags;
    return q;
}

} // namespace fake
