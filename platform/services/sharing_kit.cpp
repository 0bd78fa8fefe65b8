#include "platform/services/sharing_kit.h"

#include <mutex>

#include "platform/foundation/process_reset.h"

namespace platform::services {

namespace {

struct Slot {
    std::mutex mutex;
    std::shared_ptr<SharingConfiguration> configuration;
};

Slot& slot() {
    static Slot s;
    return s;
}

const ProcessResetRegistrar processReset([] { SharingKit::setConfiguration(nullptr); });

}  // namespace

void SharingKit::setConfiguration(std::shared_ptr<SharingConfiguration> configuration) {
    std::lock_guard lock(slot().mutex);
    slot().configuration = std::move(configuration);
}

std::shared_ptr<SharingConfiguration> SharingKit::configuration() {
    std::lock_guard lock(slot().mutex);
    return slot().configuration;
}

}  // namespace platform::services
