#include "platform/foundation/log.h"
#include "platform/foundation/process_reset.h"

#include <cstdio>
#include <mutex>

namespace platform {

namespace {

struct LogState {
    std::mutex mutex;
    std::function<void(const std::string&)> sink;
};

LogState& state() {
    static LogState s;
    return s;
}

}  // namespace

// Lines are written one at a time, so lines from different threads never interleave. The sink
// is called with the lock held: it must not log itself.
void logLine(const std::string& line) {
    LogState& s = state();
    std::lock_guard lock(s.mutex);
    if (s.sink) {
        s.sink(line);
        return;
    }
    std::string text = line;
    text.push_back('\n');
    std::fwrite(text.data(), 1, text.size(), stderr);
    std::fflush(stderr);
}

void setLogSink(std::function<void(const std::string&)> sink) {
    LogState& s = state();
    std::lock_guard lock(s.mutex);
    s.sink = std::move(sink);
}

namespace {
const ProcessResetRegistrar logReset([] { setLogSink(nullptr); });
}  // namespace

}  // namespace platform
