#pragma once

#include <functional>

namespace platform {

// The process-wide state of the platform stand-in (device facts, network status, cookies, info
// overrides, installed services, the application object, alerts, overlays ...) can go back to
// that of a fresh process in one call, so that a test or the simulator starts a fresh
// application without resetting singletons one by one.
//
// Each piece of state registers its own reset when its code is linked in (a static registrar
// in its source file). resetProcessState() runs every registered reset, newest registration
// first; call it on the main thread while no background work of the old application runs.
// The app container and the standard user defaults are not touched: they follow the home
// folder, which the caller chooses.
void registerProcessReset(std::function<void()> reset);
void resetProcessState();

// Registers `reset` at static initialisation: `const ProcessResetRegistrar registrar([] {...});`
struct ProcessResetRegistrar {
    explicit ProcessResetRegistrar(std::function<void()> reset) {
        registerProcessReset(std::move(reset));
    }
};

}  // namespace platform
