/*
 * Watches a camera's hardware still button. findStillButtonNode finds the evdev node of an input
 * device under the same USB device as the camera. openStillButton opens that node and keeps it
 * only if it can report KEY_CAMERA. StillButtonReader::start hands the descriptor to a thread that
 * calls the callback once per press. From start until stop the reader owns the input descriptor
 * and an eventfd; stop writes to the eventfd to wake the thread's poll, joins the thread and
 * closes both. The callback runs on the reader thread.
 */
#include "camera/v4l2/StillButton.h"

#include "camera/v4l2/UdevHandle.h"
#include "platform/DiagnosticLog.h"

#include <linux/input.h>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace camera::v4l2 {

StillButtonReader::~StillButtonReader() {
    stop();
}

// start takes ownership of fd: it is closed even when the eventfd cannot be made. Calling stop
// first ends any earlier thread.
bool StillButtonReader::start(int fd, std::function<void()> pressed) {
    stop();
    if (fd < 0)
        return false;
    wakeFd_ = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (wakeFd_ < 0) {
        ::close(fd);
        return false;
    }
    fd_ = fd;
    thread_ = std::thread(&StillButtonReader::run, this, std::move(pressed));
    return true;
}

void StillButtonReader::stop() {
    if (thread_.joinable()) {
        const uint64_t one = 1;
        [[maybe_unused]] const ssize_t n = ::write(wakeFd_, &one, sizeof one);
        thread_.join();
    }
    if (fd_ >= 0)
        ::close(fd_);
    if (wakeFd_ >= 0)
        ::close(wakeFd_);
    // A second stop finds no joinable thread and both descriptors at -1, so it does nothing.
    fd_ = wakeFd_ = -1;
}

void StillButtonReader::run(std::function<void()> pressed) {
    // Whole records only: a read may end inside one, so keep the tail.
    input_event events[16];
    // held counts bytes at the front of the buffer, including the start of a record that is not
    // yet complete.
    size_t held = 0;
    auto* bytes = reinterpret_cast<uint8_t*>(events);
    for (;;) {
        pollfd fds[2] = {{fd_, POLLIN, 0}, {wakeFd_, POLLIN, 0}};
        const int n = ::poll(fds, 2, -1);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return;
        }
        // The wake is checked before input, so stop ends the thread even while events are pending.
        if (fds[1].revents)
            return;
        if (fds[0].revents & (POLLERR | POLLHUP | POLLNVAL) && !(fds[0].revents & POLLIN))
            return; // the input node went away with its camera
        const ssize_t got = ::read(fd_, bytes + held, sizeof events - held);
        if (got < 0) {
            // EAGAIN can occur because the node is opened non-blocking.
            if (errno == EINTR || errno == EAGAIN)
                continue;
            return;
        }
        if (got == 0)
            return;
        held += size_t(got);
        const size_t whole = held / sizeof(input_event);
        for (size_t i = 0; i < whole; ++i) {
            const input_event& e = events[i];
            // Value 1 is a key press; releases (0) and autorepeats (2) are ignored.
            if (e.type == EV_KEY && e.code == KEY_CAMERA && e.value == 1 && pressed) {
                // No exception from the callback may leave the thread, since that would call
                // std::terminate.
                try {
                    pressed();
                } catch (...) {
                    platform::DiagnosticLog::append(
                        QStringLiteral("Exception Error at StillButton"));
                }
            }
        }
        // With 24-byte records, 50 held bytes give whole = 2 and used = 48, and the remaining 2
        // bytes move to the front.
        const size_t used = whole * sizeof(input_event);
        held -= used;
        if (held)
            std::memmove(bytes, bytes + used, held);
    }
}

namespace {

bool canSendCameraKey(int fd) {
    // The bitmap holds one bit per key code up to KEY_MAX.
    unsigned long keys[KEY_MAX / (8 * sizeof(unsigned long)) + 1] = {};
    if (::ioctl(fd, EVIOCGBIT(EV_KEY, sizeof keys), keys) < 0)
        return false;
    constexpr size_t bitsPerWord = 8 * sizeof(unsigned long);
    return keys[KEY_CAMERA / bitsPerWord] >> (KEY_CAMERA % bitsPerWord) & 1;
}

} // namespace

QString findStillButtonNode(const QString& usbParent) {
    if (usbParent.isEmpty())
        return {};
    Udev udev;
    if (!udev)
        return {};
    UdevEnumerate e(udev.get());
    if (!e)
        return {};
    udev_enumerate_add_match_subsystem(e.get(), "input");
    udev_enumerate_scan_devices(e.get());
    const QByteArray parentPath = usbParent.toUtf8();
    udev_list_entry* entry;
    udev_list_entry_foreach(entry, udev_enumerate_get_list_entry(e.get())) {
        UdevDevice dev(udev_device_new_from_syspath(udev.get(), udev_list_entry_get_name(entry)));
        if (!dev)
            continue;
        const char* node = udev_device_get_devnode(dev.get());
        const char* sysname = udev_device_get_sysname(dev.get());
        // Only evdev "event" nodes are considered.
        if (!node || !sysname || std::strncmp(sysname, "event", 5) != 0)
            continue;
        // The parent is owned by the child; it needs no unref.
        udev_device* usb =
            udev_device_get_parent_with_subsystem_devtype(dev.get(), "usb", "usb_device");
        if (!usb)
            continue;
        const char* path = udev_device_get_syspath(usb);
        // The first event node under the same USB device wins.
        if (path && parentPath == path)
            return QString::fromUtf8(node);
    }
    return {};
}

int openStillButton(const QString& usbParent) {
    const QString node = findStillButtonNode(usbParent);
    if (node.isEmpty())
        return -1;
    const int fd = ::open(node.toLocal8Bit().constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        platform::DiagnosticLog::append(
            QStringLiteral("Still button %1 not readable: %2").arg(node, strerror(errno)));
        return -1;
    }
    // The descriptor is closed here, so a -1 result leaves nothing for the caller to close.
    if (!canSendCameraKey(fd)) {
        ::close(fd);
        return -1;
    }
    return fd;
}

} // namespace camera::v4l2
