/*
 * Holds the device's facts in one process-wide, lock-guarded record that starts as the phone
 * defaults. Every read through facts() or a single getter marks the record fixed, after which
 * configure() throws, so all code sees one consistent device. The status-bar orientation is the
 * only fact that may change afterwards, and resetForTesting() clears both the facts and the fixed
 * flag.
 */
#include "platform/foundation/device.h"

#include <cmath>
#include <mutex>

#include "platform/foundation/exception.h"
#include "platform/foundation/process_reset.h"

namespace platform {
namespace {

struct DeviceState {
    std::mutex mutex;
    DeviceFacts facts;
    // Also set by configure(), so a second configure() throws even before any read.
    bool fixed = false;  // read or configured: no more configure()
};

DeviceState& deviceState() {
    static DeviceState* instance = new DeviceState;  // never destroyed
    return *instance;
}

bool validOrientation(int orientation) {
    return orientation >= 1 && orientation <= 4;
}

bool validLength(float value) {
    // Rejects zero, negative values, NaN and infinity.
    return std::isfinite(value) && value > 0;
}

// Reads one fact (or all) and fixes them.
template <typename Member>
auto readFact(Member member) {
    std::lock_guard lock(deviceState().mutex);
    deviceState().fixed = true;
    // The member pointer picks one field, which is copied out under the lock. Because even a
    // single read sets fixed, a later configure() fails.
    return deviceState().facts.*member;
}

}  // namespace

// Fields not set here keep the phone defaults, such as orientation 1 and system version "6.1".
DeviceFacts DeviceFacts::tablet() {
    DeviceFacts facts;
    facts.idiom = Idiom::Tablet;
    facts.screenWidth = 768;
    facts.screenHeight = 1024;
    facts.screenScale = 2;
    facts.name = "Kalvani Tablet";
    facts.model = "Tablet3,4";
    return facts;
}

void Device::configure(const DeviceFacts& facts) {
    // Validation happens before locking, and a rejected value leaves the state unfixed, so a
    // corrected configure() may still succeed.
    if (!validOrientation(facts.statusBarOrientation)) {
        throw Exception("error", "status-bar orientation must be 1 to 4");
    }
    if (!validLength(facts.screenWidth) || !validLength(facts.screenHeight) ||
        !validLength(facts.screenScale)) {
        throw Exception("error", "screen size and scale must be positive");
    }
    std::lock_guard lock(deviceState().mutex);
    if (deviceState().fixed) {
        throw Exception("error", "device facts are fixed once read or configured");
    }
    // The whole record is replaced, so an orientation set earlier through
    // setStatusBarOrientation() is overwritten.
    deviceState().facts = facts;
    deviceState().fixed = true;
}

DeviceFacts Device::facts() {
    std::lock_guard lock(deviceState().mutex);
    deviceState().fixed = true;
    return deviceState().facts;
}

Idiom Device::idiom() {
    return readFact(&DeviceFacts::idiom);
}
bool Device::isTabletIdiom() {
    return idiom() == Idiom::Tablet;
}
float Device::screenWidth() {
    return readFact(&DeviceFacts::screenWidth);
}
float Device::screenHeight() {
    return readFact(&DeviceFacts::screenHeight);
}
float Device::screenScale() {
    return readFact(&DeviceFacts::screenScale);
}
std::string Device::systemVersion() {
    return readFact(&DeviceFacts::systemVersion);
}
std::string Device::name() {
    return readFact(&DeviceFacts::name);
}
std::string Device::model() {
    return readFact(&DeviceFacts::model);
}
int Device::statusBarOrientation() {
    return readFact(&DeviceFacts::statusBarOrientation);
}

bool Device::isLandscape() {
    const int orientation = statusBarOrientation();
    return orientation == 3 || orientation == 4;
}

void Device::setStatusBarOrientation(int orientation) {
    if (!validOrientation(orientation)) {
        throw Exception("error", "status-bar orientation must be 1 to 4");
    }
    // This neither checks nor sets fixed, so it is allowed before configure() and does not block
    // it.
    std::lock_guard lock(deviceState().mutex);
    deviceState().facts.statusBarOrientation = orientation;
}

void Device::resetForTesting() {
    std::lock_guard lock(deviceState().mutex);
    deviceState().facts = DeviceFacts{};
    deviceState().fixed = false;
}

namespace {
const ProcessResetRegistrar deviceReset([] { Device::resetForTesting(); });
}  // namespace

}  // namespace platform
