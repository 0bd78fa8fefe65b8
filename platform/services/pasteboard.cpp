/*
 * Holds one optional text behind a mutex in a single process-wide pasteboard; every accessor
 * locks.
 */
#include "platform/services/pasteboard.h"

#include "platform/foundation/process_reset.h"

namespace platform::services {

namespace {

// Emptied on a process reset, so a reset process starts like a fresh one.
const ProcessResetRegistrar pasteboardReset([] { Pasteboard::general().clear(); });

}  // namespace

Pasteboard& Pasteboard::general() {
    static Pasteboard pasteboard;
    return pasteboard;
}

std::optional<std::string> Pasteboard::string() const {
    std::lock_guard lock(mutex_);
    return text_;
}

void Pasteboard::setString(std::string text) {
    std::lock_guard lock(mutex_);
    text_ = std::move(text);
}

void Pasteboard::clear() {
    std::lock_guard lock(mutex_);
    text_.reset();
}

}  // namespace platform::services
