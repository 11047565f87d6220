#include "camera/v4l2/VideoIo.h"

#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <unistd.h>

namespace camera::v4l2 {

void UniqueFd::reset(int fd) {
    if (fd_ >= 0)
        ::close(fd_);
    fd_ = fd;
}

int xioctl(int fd, unsigned long request, void* arg) {
    for (;;) {
        if (::ioctl(fd, request, arg) != -1)
            return 0;
        if (errno != EINTR)
            return errno;
    }
}

namespace {

class SystemVideoIo final : public VideoIo {
public:
    int open(const std::string& node) override {
        close();
        // Non-blocking so a dequeue can never hang the capture thread; the
        // wait happens in poll() with a timeout instead.
        int fd;
        do {
            fd = ::open(node.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
        } while (fd < 0 && errno == EINTR);
        if (fd < 0)
            return errno;
        fd_.reset(fd);
        return 0;
    }

    void close() override { fd_.reset(); }
    bool isOpen() const override { return fd_.valid(); }

    int ioctl(unsigned long request, void* arg) override {
        if (!fd_.valid())
            return EBADF;
        return xioctl(fd_.get(), request, arg);
    }

    void* map(size_t length, int64_t offset) override {
        if (!fd_.valid())
            return nullptr;
        void* p = ::mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_SHARED, fd_.get(),
                         static_cast<off_t>(offset));
        return p == MAP_FAILED ? nullptr : p;
    }

    void unmap(void* address, size_t length) override {
        if (address)
            ::munmap(address, length);
    }

    int waitForFrame(int timeoutMs) override {
        if (!fd_.valid())
            return EBADF;
        pollfd p{fd_.get(), POLLIN, 0};
        const int n = ::poll(&p, 1, timeoutMs);
        if (n < 0)
            return errno == EINTR ? ETIMEDOUT : errno;
        if (n == 0)
            return ETIMEDOUT;
        if (p.revents & POLLIN)
            return 0;
        // A device whose node was unregistered (unplugged) reports POLLHUP;
        // POLLERR alone can be a passing queue error, which the dequeue that
        // follows sorts out.
        if (p.revents & (POLLHUP | POLLNVAL))
            return ENODEV;
        return EIO;
    }

private:
    UniqueFd fd_;
};

} // namespace

std::unique_ptr<VideoIo> makeSystemVideoIo() {
    return std::make_unique<SystemVideoIo>();
}

} // namespace camera::v4l2
