/*
 * Turns SIGUSR1 and SIGUSR2 into events in the Qt event loop through a socket pair: the handler
 * writes one code byte to one end, and a QSocketNotifier on the other end calls readSignals in the
 * main thread, which acts on the simulated device. The descriptors are file-scope, so only the
 * first instance installs the handlers.
 */
#include "app/parts/VirtualCameraSignals.h"

#include "camera/CameraBackend.h"
#include "platform/DiagnosticLog.h"

#include <QSocketNotifier>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace app {

namespace {

// The write end is used from the signal handler, where only
// async-signal-safe calls are allowed: one write() of one byte.
std::atomic<int> writeEnd{-1};
int readEnd = -1;

void onSignal(int signal) {
    const int saved = errno;
    // SIGUSR1 becomes 'p', and any other signal sent here becomes 's'.
    const char code = signal == SIGUSR1 ? 'p' : 's';
    const int fd = writeEnd.load();
    // The socket is nonblocking, so when it is full the byte is dropped; the result of the write
    // is ignored.
    if (fd >= 0) [[maybe_unused]]
        ssize_t n = ::write(fd, &code, 1);
    errno = saved;
}

} // namespace

VirtualCameraSignals::VirtualCameraSignals(camera::SimulatedDevice& camera, QObject* parent)
    : QObject(parent), camera_(camera) {
    if (writeEnd.load() >= 0)
        return; // another instance has them
    int fds[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0, fds) != 0) {
        platform::DiagnosticLog::append(
            QStringLiteral("Virtual camera: no plug signals (%1)").arg(qt_error_string(errno)));
        return;
    }
    // Both descriptors are stored before the handlers are installed, so a signal never finds the
    // write end unset.
    readEnd = fds[0];
    writeEnd = fds[1];
    struct sigaction action {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    ::sigaction(SIGUSR1, &action, nullptr);
    ::sigaction(SIGUSR2, &action, nullptr);
    notifier_ = new QSocketNotifier(readEnd, QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, &VirtualCameraSignals::readSignals);
}

VirtualCameraSignals::~VirtualCameraSignals() {
    if (!notifier_)
        return;
    ::signal(SIGUSR1, SIG_DFL);
    ::signal(SIGUSR2, SIG_DFL);
    // The handlers are reset first, then the write end is cleared atomically, so the handler can
    // no longer use a descriptor that is being closed.
    const int fd = writeEnd.exchange(-1);
    ::close(fd);
    ::close(readEnd);
    readEnd = -1;
}

void VirtualCameraSignals::readSignals() {
    char codes[64];
    // Each activation reads at most 16 blocks of 64 bytes, which is 1024 codes. n <= 0 also covers
    // a read from the empty nonblocking socket.
    for (int round = 0; round < 16; ++round) {
        const ssize_t n = ::read(readEnd, codes, sizeof codes);
        if (n <= 0)
            return;
        for (ssize_t i = 0; i < n; ++i) {
            if (codes[i] == 'p') {
                // A 'p' toggles the device, and the log line names the state it moves to.
                const bool plugged = camera_.isPlugged();
                platform::DiagnosticLog::append(plugged
                                                    ? QStringLiteral("Virtual camera unplugged")
                                                    : QStringLiteral("Virtual camera plugged in"));
                if (plugged)
                    camera_.unplug();
                else
                    camera_.replug();
            } else {
                camera_.pressStillButton();
            }
        }
    }
}

} // namespace app
