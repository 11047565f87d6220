// A stage controller on the far side of a pseudo-terminal. The library opens
// the slave side through STAGECTL_PORTS; a thread answers on the master side.
#pragma once

#include <atomic>
#include <chrono>
#include <map>
#include <mutex>
#include <string>
#include <termios.h>
#include <thread>
#include <vector>

namespace stagetest {

struct Behaviour {
    // Complete request (without its CR LF) -> bytes sent back.
    std::map<std::string, std::string> replies;
    std::chrono::milliseconds delay{0};
    // Sends bytes all the time, asked or not.
    bool chatter = false;
};

// Answers the serial number, version and step queries like a real controller.
Behaviour controller(const std::string& steps = "1234abc");
// Never answers.
Behaviour silent();
// Answers every identity request with `reply`.
Behaviour answersSerial(const std::string& reply, std::chrono::milliseconds delay = {});

struct Request {
    int order; // position among the requests of every simulated stage in the process
    std::string frame;
};

class SimulatedStage {
public:
    explicit SimulatedStage(Behaviour behaviour);
    ~SimulatedStage();
    SimulatedStage(const SimulatedStage&) = delete;
    SimulatedStage& operator=(const SimulatedStage&) = delete;

    const std::string& path() const { return path_; }

    // Every byte the library wrote, in order.
    std::string received() const;
    std::vector<Request> requests() const;
    bool waitForReceived(std::size_t bytes, std::chrono::milliseconds timeout) const;

    // Puts bytes in the library's receive queue and waits until they are there.
    bool queue(const std::string& bytes);

    // Settings of the terminal as the library left them.
    termios lineSettings() const;
    bool exclusive() const;
    // Descriptors of this process, other than the simulator's own, open on the port.
    int openedByLibrary() const;
    // Stops the output of the terminal, so writes to it cannot complete.
    void stopOutput();
    // From now on sends bytes all the time, as a misbehaving device would.
    void startChatter() { chatter_ = true; }

private:
    void run();

    Behaviour behaviour_;
    int master_ = -1;
    int slave_ = -1; // held so the master never sees a hang-up between tests
    std::string path_;
    mutable std::mutex lock_;
    std::string received_;
    std::vector<Request> requests_;
    std::atomic<bool> stop_{false};
    std::atomic<bool> chatter_{false};
    std::thread thread_;
};

// Another program holding a port: a child process that opens it, locks it
// and puts it in exclusive mode, as a terminal program does, until the
// object goes.
class PortHolder {
public:
    explicit PortHolder(const std::string& path);
    ~PortHolder();
    PortHolder(const PortHolder&) = delete;
    PortHolder& operator=(const PortHolder&) = delete;
    bool holding() const { return holding_; }

private:
    int pid_ = -1;
    int release_ = -1; // closing it lets the child go
    bool holding_ = false;
};

// Sets STAGECTL_PORTS for the life of the object.
class PortList {
public:
    explicit PortList(const std::vector<std::string>& paths);
    ~PortList();
};

} // namespace stagetest
