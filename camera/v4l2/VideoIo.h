#pragma once

// Everything the V4L2 backend asks of the kernel for one device node, behind
// one small interface: the real side makes the system calls, tests replay
// recorded driver answers. Results are errno values (0 = success), never -1
// plus a global.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace camera::v4l2 {

class VideoIo {
public:
    virtual ~VideoIo() = default;

    virtual int open(const std::string& node) = 0;
    virtual void close() = 0;
    virtual bool isOpen() const = 0;

    // One ioctl on the open node; interrupted calls are retried.
    virtual int ioctl(unsigned long request, void* arg) = 0;

    virtual void* map(size_t length, int64_t offset) = 0; // nullptr on failure
    virtual void unmap(void* address, size_t length) = 0;

    // Waits until a filled buffer can be dequeued. Returns 0 when one is
    // ready, ETIMEDOUT after `timeoutMs`, ENODEV when the device is gone, or
    // another errno.
    virtual int waitForFrame(int timeoutMs) = 0;
};

// The real device: a file descriptor owned for the object's life.
std::unique_ptr<VideoIo> makeSystemVideoIo();

// ioctl retrying EINTR; 0 or the errno.
int xioctl(int fd, unsigned long request, void* arg);

// A file descriptor closed when its owner goes.
class UniqueFd {
public:
    UniqueFd() = default;
    explicit UniqueFd(int fd) : fd_(fd) {}
    ~UniqueFd() { reset(); }
    UniqueFd(UniqueFd&& other) noexcept : fd_(other.release()) {}
    UniqueFd& operator=(UniqueFd&& other) noexcept {
        if (this != &other)
            reset(other.release());
        return *this;
    }
    UniqueFd(const UniqueFd&) = delete;
    UniqueFd& operator=(const UniqueFd&) = delete;

    int get() const { return fd_; }
    bool valid() const { return fd_ >= 0; }
    int release() {
        const int fd = fd_;
        fd_ = -1;
        return fd;
    }
    void reset(int fd = -1);

private:
    int fd_ = -1;
};

} // namespace camera::v4l2
