#pragma once

#include <cstdint>
#include <string>

namespace platform::services {

// The prompt that asks the user, once enough days and uses have passed, to rate the
// application in the store. Each launch and each return to the foreground counts as a use; the
// prompt is an alert with three buttons: rate now (opens the store's review page through the
// application's URL opener), remind later (counting starts over), and never. What it has seen
// is kept in the user defaults. Main thread only.
class RatingPrompt {
  public:
    // The store identifier of the product, and how many days since the first use and how many
    // uses must pass before the first prompt.
    static void configure(std::string appStoreId, double daysUntilPrompt, int usesUntilPrompt);
    // One use: prompts when the configured thresholds are reached.
    static void applicationDidLaunch();
    static void applicationWillEnterForeground();

    // The configuration and the counters, for tests and the simulator.
    static std::string appStoreId();
    static double daysUntilPrompt();
    static int usesUntilPrompt();
    static std::int64_t uses();
    // The address the rate button opens.
    static std::string reviewUrl();
};

}  // namespace platform::services
