/*
 * Watches udev for video4linux devices being added or removed and calls the `changed` callback
 * from a background thread. start sets up a netlink monitor filtered to that subsystem, creates an
 * eventfd and runs run on a new thread, which polls both descriptors. stop writes to the eventfd
 * to end that loop, joins the thread, then drops the descriptor and the monitor. A callback that
 * throws is logged and swallowed, so one failure does not end the watch.
 */
#include "camera/DeviceWatcher.h"
#include "camera/v4l2/UdevHandle.h"
#include "platform/DiagnosticLog.h"

#include <QString>

#include <cerrno>
#include <cstring>
#include <poll.h>
#include <sys/eventfd.h>
#include <thread>
#include <unistd.h>

namespace camera {

namespace {

using v4l2::Udev;
using v4l2::UdevDevice;
using v4l2::UdevMonitor;

class UdevDeviceWatcher final : public DeviceWatcher {
public:
    ~UdevDeviceWatcher() override { stop(); }

    // Begins with stop, so at most one monitor and one thread exist. Returns false when udev could
    // not be created, the monitor cannot be set up, or the eventfd fails; in each case the monitor
    // is dropped again.
    bool start(Changed changed) override {
        stop();
        if (!udev_)
            return false;
        monitor_ = UdevMonitor(udev_monitor_new_from_netlink(udev_.get(), "udev"));
        if (!monitor_ ||
            udev_monitor_filter_add_match_subsystem_devtype(monitor_.get(), "video4linux",
                                                            nullptr) < 0 ||
            udev_monitor_enable_receiving(monitor_.get()) < 0) {
            platform::DiagnosticLog::append(QStringLiteral("Device watcher not available"));
            monitor_ = UdevMonitor();
            return false;
        }
        // A nonblocking counter used only to wake run's poll; any write makes it readable.
        wakeFd_ = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
        if (wakeFd_ < 0) {
            monitor_ = UdevMonitor();
            return false;
        }
        thread_ = std::thread(&UdevDeviceWatcher::run, this, std::move(changed));
        return true;
    }

    // Wakes and joins before closing the eventfd, because run is still polling it until it
    // returns. Also works when start never succeeded, since every step checks first.
    void stop() override {
        if (thread_.joinable()) {
            const uint64_t one = 1;
            [[maybe_unused]] const ssize_t n = ::write(wakeFd_, &one, sizeof one);
            thread_.join();
        }
        if (wakeFd_ >= 0)
            ::close(wakeFd_);
        wakeFd_ = -1;
        monitor_ = UdevMonitor();
    }

private:
    void run(Changed changed) {
        const int monitorFd = udev_monitor_get_fd(monitor_.get());
        for (;;) {
            pollfd fds[2] = {{monitorFd, POLLIN, 0}, {wakeFd_, POLLIN, 0}};
            if (::poll(fds, 2, -1) < 0) {
                if (errno == EINTR)
                    continue;
                return;
            }
            // The wake descriptor is checked before device events, so a stop request wins even
            // when events are still pending.
            if (fds[1].revents)
                return;
            if (fds[0].revents & (POLLHUP | POLLNVAL))
                return;
            // POLLERR is a full receive buffer: events were lost, so the list
            // may be stale. Receiving clears the error; without that the
            // poll would report it again at once, for ever.
            const bool lostEvents = fds[0].revents & POLLERR;
            UdevDevice dev(udev_monitor_receive_device(monitor_.get()));
            if (lostEvents) {
                notify(changed);
                continue;
            }
            if (!dev)
                continue;
            const char* action = udev_device_get_action(dev.get());
            // Only add and remove change the device list; other actions are ignored.
            if (!action || (std::strcmp(action, "add") != 0 && std::strcmp(action, "remove") != 0))
                continue;
            notify(changed);
        }
    }

    static void notify(const Changed& changed) {
        if (!changed)
            return;
        try {
            changed();
        } catch (...) {
            platform::DiagnosticLog::append(QStringLiteral("Exception Error at DeviceWatcher"));
        }
    }

    Udev udev_;
    UdevMonitor monitor_;
    int wakeFd_ = -1;
    std::thread thread_;
};

} // namespace

std::unique_ptr<DeviceWatcher> makeUdevDeviceWatcher() {
    return std::make_unique<UdevDeviceWatcher>();
}

} // namespace camera
