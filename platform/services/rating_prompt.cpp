/*
 * Counts uses of the application in the user defaults and, once the configured thresholds of uses
 * and of days since the first use are met, shows a three-button alert whose choice is written back
 * to the defaults. The configuration lives in one process-wide value that a process reset clears.
 * Until configure() runs, uses are still counted but no prompt is shown.
 */
#include "platform/services/rating_prompt.h"

#include <mutex>

#include "platform/foundation/date.h"
#include "platform/foundation/process_reset.h"
#include "platform/foundation/user_defaults.h"
#include "platform/ui/alert_view.h"
#include "platform/ui/application.h"

namespace platform::services {

namespace {

constexpr const char* kUsesKey = "RATING_PROMPT_USES_KEY";
constexpr const char* kFirstUseKey = "RATING_PROMPT_FIRST_USE_KEY";
constexpr const char* kDeclinedKey = "RATING_PROMPT_DECLINED_KEY";
constexpr const char* kRatedKey = "RATING_PROMPT_RATED_KEY";
constexpr double kSecondsPerDay = 86400;

constexpr const char* kTitle = "Оцените Kalvani";
constexpr const char* kMessage =
    "Если вам нравится Kalvani, оцените его в магазине приложений. Это займёт минуту.";
constexpr const char* kRate = "Оценить";
constexpr const char* kLater = "Напомнить позже";
constexpr const char* kNever = "Нет, спасибо";

struct Config {
    std::string appStoreId;
    double daysUntilPrompt = 0;
    int usesUntilPrompt = 0;
    bool configured = false;
};

Config& config() {
    static Config c;
    return c;
}

const ProcessResetRegistrar ratingPromptReset([] { config() = Config{}; });

// A declined or rated prompt stops all later prompts; otherwise the alert is shown at every
// counted use past both thresholds until the user picks a button.
void promptIfDue() {
    const Config& c = config();
    if (!c.configured) return;
    auto& defaults = UserDefaults::standard();
    if (defaults.boolForKey(kDeclinedKey) || defaults.boolForKey(kRatedKey)) return;
    const auto firstUse = defaults.dateForKey(kFirstUseKey);
    if (!firstUse) return;
    // With configure(id, 3, 5), a fifth use 3.5 days after the first use prompts; a fourth use, or
    // any use before 3 days have passed, does not.
    const double days =
        (Date::now().secondsSince1970 - firstUse->secondsSince1970) / kSecondsPerDay;
    if (defaults.integerForKey(kUsesKey) < c.usesUntilPrompt || days < c.daysUntilPrompt) return;

    auto alert =
        std::make_shared<ui::AlertView>(kTitle, kMessage, std::weak_ptr<ui::AlertViewDelegate>(),
                                        kNever, std::vector<std::string>{kRate, kLater});
    // Buttons are told apart by title; the cancel button, and any index with another or no title,
    // records a decline.
    alert->setClickHandler([](ui::AlertView& shown, int index) {
        auto& store = UserDefaults::standard();
        const auto title = shown.buttonTitleAtIndex(index).value_or("");
        if (title == kRate) {
            store.setBool(kRatedKey, true);
            ui::Application::shared().openURL(RatingPrompt::reviewUrl());
        } else if (title == kLater) {
            // Resetting both the count and the first-use date makes both thresholds run again from
            // now.
            store.setInteger(kUsesKey, 0);
            store.setDate(kFirstUseKey, Date::now());
        } else {
            store.setBool(kDeclinedKey, true);
        }
    });
    alert->show();
}

void countUse() {
    auto& defaults = UserDefaults::standard();
    // The first-use date is set only once, and the count is raised before the check, so the very
    // first launch counts as use 1.
    if (!defaults.dateForKey(kFirstUseKey)) defaults.setDate(kFirstUseKey, Date::now());
    defaults.setInteger(kUsesKey, defaults.integerForKey(kUsesKey) + 1);
    promptIfDue();
}

}  // namespace

void RatingPrompt::configure(std::string appStoreId, double daysUntilPrompt, int usesUntilPrompt) {
    config() = Config{std::move(appStoreId), daysUntilPrompt, usesUntilPrompt, true};
}

void RatingPrompt::applicationDidLaunch() {
    countUse();
}

void RatingPrompt::applicationWillEnterForeground() {
    countUse();
}

std::string RatingPrompt::appStoreId() {
    return config().appStoreId;
}

double RatingPrompt::daysUntilPrompt() {
    return config().daysUntilPrompt;
}

int RatingPrompt::usesUntilPrompt() {
    return config().usesUntilPrompt;
}

std::int64_t RatingPrompt::uses() {
    return UserDefaults::standard().integerForKey(kUsesKey);
}

std::string RatingPrompt::reviewUrl() {
    return "itms-apps://itunes.apple.com/app/id" + config().appStoreId + "?action=write-review";
}

}  // namespace platform::services
