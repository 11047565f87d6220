/*
 * Keeps diagnostic lines in one process-wide list, optionally copying each to stderr. Every
 * function takes the same mutex, so calls from any thread are serialized.
 */
#include "platform/DiagnosticLog.h"

#include <cstdio>
#include <deque>
#include <mutex>

namespace platform {

namespace {

// Bounded so a fault that repeats every frame cannot grow memory for ever.
constexpr size_t kMaxLines = 5000;

struct LogState {
    std::mutex mutex;
    std::deque<QString> lines;
    bool mirror = false;
};

LogState& state() {
    static LogState s;
    return s;
}

} // namespace

void DiagnosticLog::append(const QString& line) {
    LogState& s = state();
    std::lock_guard lock(s.mutex);
    // At kMaxLines the oldest line is dropped before the new one is added, so the list never grows
    // past 5000.
    if (s.lines.size() >= kMaxLines)
        s.lines.pop_front();
    s.lines.push_back(line);
    if (s.mirror) {
        // The mirror write happens under the lock, so stderr shows lines in the order they were
        // appended.
        const QByteArray text = line.toLocal8Bit();
        std::fprintf(stderr, "kq: %s\n", text.constData());
    }
}

void DiagnosticLog::setMirrorToStderr(bool on) {
    LogState& s = state();
    std::lock_guard lock(s.mutex);
    s.mirror = on;
}

QStringList DiagnosticLog::lines() {
    LogState& s = state();
    std::lock_guard lock(s.mutex);
    // Returns a copy, which stays valid after the lock is released.
    return QStringList(s.lines.begin(), s.lines.end());
}

void DiagnosticLog::clear() {
    LogState& s = state();
    std::lock_guard lock(s.mutex);
    s.lines.clear();
}

} // namespace platform
