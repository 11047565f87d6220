#include "stagectl/SerialPort.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <ctime>
#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

namespace stagectl {

namespace {

constexpr int kSlots = 64;

struct Slot {
    int handle; // 0 when free
    int fd;
};

// The table is shared by every caller in the process; the lock keeps two
// threads from taking the same slot, nothing more.
pthread_mutex_t tableLock = PTHREAD_MUTEX_INITIALIZER;
Slot slots[kSlots];
int generation = 0;

int descriptorOf(int handle) {
    if (handle <= 0)
        return -1;
    pthread_mutex_lock(&tableLock);
    const Slot& slot = slots[(handle - 1) % kSlots];
    const int fd = slot.handle == handle ? slot.fd : -1;
    pthread_mutex_unlock(&tableLock);
    return fd;
}

int addToTable(int fd) {
    int handle = 0;
    pthread_mutex_lock(&tableLock);
    for (int i = 0; i < kSlots; ++i) {
        if (slots[i].handle == 0) {
            generation = generation >= (INT_MAX - kSlots) / kSlots ? 0 : generation + 1;
            handle = generation * kSlots + i + 1;
            slots[i] = Slot{handle, fd};
            break;
        }
    }
    pthread_mutex_unlock(&tableLock);
    return handle;
}

bool setUpLine(int fd) {
    termios settings{};
    if (tcgetattr(fd, &settings) != 0)
        return false;
    // Raw 8N1: no echo, no line editing, no translation of CR or LF, no flow
    // control; reads return at once with what is queued.
    settings.c_iflag = 0;
    settings.c_oflag = 0;
    settings.c_lflag = 0;
    settings.c_cflag = CS8 | CREAD | CLOCAL;
    for (cc_t& c : settings.c_cc)
        c = 0;
    settings.c_cc[VMIN] = 0;
    settings.c_cc[VTIME] = 0;
    if (cfsetispeed(&settings, B115200) != 0 || cfsetospeed(&settings, B115200) != 0)
        return false;
    return tcsetattr(fd, TCSANOW, &settings) == 0;
}

long long nowMilliseconds() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<long long>(t.tv_sec) * 1000 + t.tv_nsec / 1000000;
}

bool writeUntil(int fd, const char* data, std::size_t length, long long deadline) {
    while (length > 0) {
        const ssize_t n = write(fd, data, length);
        if (n > 0) {
            data += n;
            length -= static_cast<std::size_t>(n);
            continue;
        }
        if (n < 0 && errno != EAGAIN && errno != EINTR)
            return false;
        const long long left = deadline - nowMilliseconds();
        if (left <= 0) {
            errno = ETIMEDOUT;
            return false;
        }
        pollfd p{fd, POLLOUT, 0};
        const int wait = left > INT_MAX ? INT_MAX : static_cast<int>(left);
        if (poll(&p, 1, wait) < 0 && errno != EINTR)
            return false;
        if (p.revents & (POLLERR | POLLNVAL))
            return false;
    }
    return true;
}

} // namespace

int openPort(const char* path, int* why) {
    int reason = 0;
    auto refuse = [&](int fd, int code) {
        reason = code;
        if (fd >= 0)
            close(fd);
        if (why)
            *why = reason;
        return 0;
    };
    const int fd = open(path, O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    // A terminal another process put in exclusive mode refuses with EBUSY.
    if (fd < 0)
        return refuse(-1, errno);
    if (!isatty(fd))
        return refuse(fd, ENOTTY);
    // flock also keeps out a second open by a privileged process, which
    // TIOCEXCL alone does not.
    if (flock(fd, LOCK_EX | LOCK_NB) != 0)
        return refuse(fd, errno == EWOULDBLOCK ? EBUSY : errno);
    if (ioctl(fd, TIOCEXCL) != 0 || !setUpLine(fd))
        return refuse(fd, errno);
    int rts = TIOCM_RTS;
    ioctl(fd, TIOCMBIC, &rts); // lines without modem control refuse this; harmless
    tcflush(fd, TCIOFLUSH);
    const int handle = addToTable(fd);
    if (handle == 0)
        return refuse(fd, EMFILE);
    return handle;
}

bool closePort(int handle) {
    if (handle <= 0)
        return false;
    int fd = -1;
    pthread_mutex_lock(&tableLock);
    Slot& slot = slots[(handle - 1) % kSlots];
    if (slot.handle == handle) {
        fd = slot.fd;
        slot = Slot{0, -1};
    }
    pthread_mutex_unlock(&tableLock);
    if (fd < 0)
        return false;
    // Other openers of the same terminal may come in again once we are gone.
    ioctl(fd, TIOCNXCL);
    // Linux releases the descriptor even when close reports an error, so the
    // handle is gone either way.
    close(fd);
    return true;
}

bool writeLine(int handle, const char* text, std::size_t length) {
    const int fd = descriptorOf(handle);
    if (fd < 0) {
        errno = EBADF;
        return false;
    }
    const std::size_t total = length + 2;
    const long long perByte =
        total > LLONG_MAX / 20 ? LLONG_MAX / 20 : static_cast<long long>(total);
    const long long allowed = std::min(50 + 10 * perByte, kMaxWriteMilliseconds);
    const long long deadline = nowMilliseconds() + allowed;
    if (writeUntil(fd, text, length, deadline) && writeUntil(fd, "\r\n", 2, deadline))
        return true;
    const int code = errno;
    tcflush(fd, TCOFLUSH);
    errno = code;
    return false;
}

ReadResult readQueued(int handle, char* out, std::size_t capacity, std::size_t* count) {
    *count = 0;
    out[0] = '\0';
    const int fd = descriptorOf(handle);
    if (fd < 0)
        return ReadResult::Failed;
    int queued = 0;
    if (ioctl(fd, FIONREAD, &queued) != 0 || queued < 0)
        return ReadResult::Failed;
    if (static_cast<std::size_t>(queued) > capacity) {
        tcflush(fd, TCIFLUSH);
        return ReadResult::Discarded;
    }
    std::size_t got = 0;
    const std::size_t wanted = static_cast<std::size_t>(queued);
    while (got < wanted) {
        const ssize_t n = read(fd, out + got, wanted - got);
        if (n > 0)
            got += static_cast<std::size_t>(n);
        else if (n < 0 && errno == EINTR)
            continue;
        else
            break;
    }
    out[got] = '\0';
    *count = got;
    return got > 0 ? ReadResult::Data : ReadResult::Empty;
}

void discardInput(int handle) {
    const int fd = descriptorOf(handle);
    if (fd >= 0)
        tcflush(fd, TCIFLUSH);
}

} // namespace stagectl
