/*
 * Test doubles for the stagectl library: a pseudo-terminal served by a background thread, a child
 * process that holds a port, and a guard for the port list variable. The constructor opens both
 * pseudo-terminal sides and starts the thread last. run() reads the library's bytes, splits them
 * into CR LF frames, records them under lock_, and writes each configured reply once its delay has
 * passed. The accessors take lock_ to copy what run() stored, and the destructor joins the thread
 * before closing the descriptors it uses.
 */
#include "SimulatedStage.h"

#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <stdexcept>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace stagetest {

namespace {

// Shared by every simulated stage and never reset, so Request::order ranks requests across stages
// and across tests in one process.
std::atomic<int> requestCounter{0};

using Clock = std::chrono::steady_clock;

// The master is non-blocking, so a full buffer makes the write fail; the loop then waits for room,
// and gives up on the rest after 100 ms without room.
void writeAll(int fd, const std::string& bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n > 0) {
            done += static_cast<std::size_t>(n);
            continue;
        }
        pollfd p{fd, POLLOUT, 0};
        if (poll(&p, 1, 100) <= 0)
            return; // nobody reads: a controller would drop the bytes too
    }
}

} // namespace

// Keys are whole requests without their CR LF, matching what run() extracts. The step reply is
// sent exactly as given.
Behaviour controller(const std::string& steps) {
    Behaviour b;
    b.replies = {{"#012000000", "QD47TW01"},
                 {"#013000000", "FW 2.07"},
                 {"#014000000", "MB-C3"},
                 {"#020000000", steps}};
    return b;
}

Behaviour silent() {
    return Behaviour{};
}

Behaviour answersSerial(const std::string& reply, std::chrono::milliseconds delay) {
    Behaviour b;
    b.replies = {{"#012000000", reply}};
    b.delay = delay;
    return b;
}

SimulatedStage::SimulatedStage(Behaviour behaviour) : behaviour_(std::move(behaviour)) {
    // Non-blocking, so that run() can drain the master by reading until a read would block.
    master_ = posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (master_ < 0 || grantpt(master_) != 0 || unlockpt(master_) != 0)
        throw std::runtime_error("no pseudo-terminal");
    char name[128] = {};
    if (ptsname_r(master_, name, sizeof name) != 0)
        throw std::runtime_error("no pseudo-terminal name");
    path_ = name;
    // Left in the kernel's default (cooked, echoing) mode so the tests see
    // what the library changes.
    slave_ = ::open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (slave_ < 0)
        throw std::runtime_error("pseudo-terminal slave does not open");
    // Started only after every descriptor and the path are set, since run() reads them.
    thread_ = std::thread([this] { run(); });
}

SimulatedStage::~SimulatedStage() {
    // run() checks stop_ after each poll of at most 5 ms, so the join returns promptly. The
    // descriptors are closed only after the thread has ended.
    stop_ = true;
    thread_.join();
    ::close(slave_);
    ::close(master_);
}

void SimulatedStage::run() {
    std::string line;
    std::vector<std::pair<Clock::time_point, std::string>> pending;
    while (!stop_) {
        pollfd p{master_, POLLIN, 0};
        // The poll timeout limits both how often chatter is sent and how late a delayed reply can
        // go out: 1 ms while chattering, otherwise 5 ms.
        const bool chatter = behaviour_.chatter || chatter_;
        poll(&p, 1, chatter ? 1 : 5);
        if (chatter)
            writeAll(master_, "chatter chatter ");
        char buffer[256];
        ssize_t n = 0;
        // line keeps a partial frame across reads, so a request split over two reads is still
        // matched once its CR LF arrives.
        while ((n = ::read(master_, buffer, sizeof buffer)) > 0) {
            std::lock_guard<std::mutex> hold(lock_);
            received_.append(buffer, static_cast<std::size_t>(n));
            line.append(buffer, static_cast<std::size_t>(n));
            std::size_t end = 0;
            while ((end = line.find("\r\n")) != std::string::npos) {
                const std::string frame = line.substr(0, end);
                line.erase(0, end + 2);
                requests_.push_back(Request{requestCounter++, frame});
                const auto reply = behaviour_.replies.find(frame);
                // Unknown frames are recorded but get no reply. A matched reply is queued with its
                // due time, so one with zero delay is written later in this same pass.
                if (reply != behaviour_.replies.end())
                    pending.emplace_back(Clock::now() + behaviour_.delay, reply->second);
            }
        }
        const auto now = Clock::now();
        for (auto it = pending.begin(); it != pending.end();) {
            if (it->first <= now) {
                writeAll(master_, it->second);
                it = pending.erase(it);
            } else {
                ++it;
            }
        }
    }
}

std::string SimulatedStage::received() const {
    std::lock_guard<std::mutex> hold(lock_);
    return received_;
}

std::vector<Request> SimulatedStage::requests() const {
    std::lock_guard<std::mutex> hold(lock_);
    return requests_;
}

bool SimulatedStage::waitForReceived(std::size_t bytes, std::chrono::milliseconds timeout) const {
    const auto end = Clock::now() + timeout;
    while (Clock::now() < end) {
        if (received().size() >= bytes)
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return received().size() >= bytes;
}

// FIONREAD on the slave counts the bytes waiting for the library. Bytes already waiting form the
// baseline, and success needs the whole write on top of it within 2 seconds.
bool SimulatedStage::queue(const std::string& bytes) {
    int before = 0;
    ioctl(slave_, FIONREAD, &before);
    writeAll(master_, bytes);
    const auto end = Clock::now() + std::chrono::seconds(2);
    while (Clock::now() < end) {
        int queued = 0;
        ioctl(slave_, FIONREAD, &queued);
        if (static_cast<std::size_t>(queued) >= before + bytes.size())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return false;
}

// Settings belong to the terminal, so the simulator's own slave descriptor shows what the library
// set. A failed call returns all-zero settings.
termios SimulatedStage::lineSettings() const {
    termios t{};
    tcgetattr(slave_, &t);
    return t;
}

bool SimulatedStage::exclusive() const {
    int flag = 0;
    return ioctl(slave_, TIOCGEXCL, &flag) == 0 && flag != 0;
}

// Skips . and .., and the simulator's own slave. The master does not link to the slave path, so it
// is not counted. Returns -1 when /proc cannot be read.
int SimulatedStage::openedByLibrary() const {
    int count = 0;
    DIR* dir = opendir("/proc/self/fd");
    if (dir == nullptr)
        return -1;
    while (const dirent* entry = readdir(dir)) {
        const int fd = atoi(entry->d_name);
        if (entry->d_name[0] == '.' || fd == slave_)
            continue;
        char target[256] = {};
        const std::string link = std::string("/proc/self/fd/") + entry->d_name;
        const ssize_t n = readlink(link.c_str(), target, sizeof target - 1);
        if (n > 0 && path_ == target)
            ++count;
    }
    closedir(dir);
    return count;
}

void SimulatedStage::stopOutput() {
    tcflow(slave_, TCOOFF);
}

PortHolder::PortHolder(const std::string& path) {
    // ready carries one byte from child to parent telling whether the hold succeeded. Only the
    // parent closes release, which ends the child's wait.
    int ready[2], release[2];
    if (pipe2(ready, O_CLOEXEC) != 0)
        return;
    if (pipe2(release, O_CLOEXEC) != 0) {
        close(ready[0]);
        close(ready[1]);
        return;
    }
    pid_ = fork();
    if (pid_ == 0) {
        close(ready[0]);
        close(release[1]);
        const int fd = open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
        const char ok = fd >= 0 && flock(fd, LOCK_EX | LOCK_NB) == 0 && ioctl(fd, TIOCEXCL) == 0;
        (void)!write(ready[1], &ok, 1);
        char byte;
        // Blocks until the parent closes its end and read returns 0, retrying whenever a signal
        // interrupts it.
        while (read(release[0], &byte, 1) < 0 && errno == EINTR) {
        }
        // The exclusive mode belongs to the terminal, not to this descriptor.
        if (fd >= 0)
            ioctl(fd, TIOCNXCL);
        _exit(0);
    }
    close(ready[1]);
    close(release[0]);
    release_ = release[1];
    char ok = 0;
    // True only when fork succeeded and the child reported that all three steps succeeded.
    holding_ = pid_ > 0 && read(ready[0], &ok, 1) == 1 && ok;
    close(ready[0]);
}

PortHolder::~PortHolder() {
    // The release end is closed first so the child can exit; waiting for the child before closing
    // it would never return.
    if (release_ >= 0)
        close(release_);
    if (pid_ > 0)
        waitpid(pid_, nullptr, 0);
}

PortList::PortList(const std::vector<std::string>& paths) {
    std::string list;
    for (std::size_t i = 0; i < paths.size(); ++i)
        list += (i ? ":" : "") + paths[i];
    setenv("STAGECTL_PORTS", list.c_str(), 1);
}

PortList::~PortList() {
    // Removes the variable rather than restoring any earlier value.
    unsetenv("STAGECTL_PORTS");
}

} // namespace stagetest
