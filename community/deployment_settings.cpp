/*
 * Reads deployment values from the main bundle's info dictionary, one key per accessor; a missing
 * key gives an empty string. staffMailboxes also splits its value as a comma-separated list.
 */
#include "community/deployment_settings.h"

#include "core/util/utils.h"
#include "platform/foundation/bundle.h"

namespace kalvani {

std::string DeploymentSettings::value(const std::string& key) {
    return platform::Bundle::main().infoValue(key).value_or("");
}

std::string DeploymentSettings::siteBaseUrl() {
    return value("siteBaseUrl");
}

std::string DeploymentSettings::storePageUrl() {
    return value("storePageUrl");
}

std::string DeploymentSettings::developerProfileUrl() {
    return value("developerProfileUrl");
}

std::string DeploymentSettings::developerMailbox() {
    return value("developerMailbox");
}

// Splits on commas, trims each piece and skips empty ones, so " a, ,b," gives two entries and an
// empty or missing value gives none.
std::vector<std::string> DeploymentSettings::staffMailboxes() {
    std::vector<std::string> mailboxes;
    const std::string list = value("staffMailboxes");
    std::size_t start = 0;
    // The loop runs while start is at most the size, so the empty piece after a trailing comma is
    // still visited before the break.
    while (start <= list.size()) {
        const std::size_t comma = list.find(',', start);
        const std::size_t end = comma == std::string::npos ? list.size() : comma;
        std::string mailbox = utils::stringByTrimming(list.substr(start, end - start));
        if (!mailbox.empty()) mailboxes.push_back(std::move(mailbox));
        if (comma == std::string::npos) break;
        start = comma + 1;
    }
    return mailboxes;
}

std::string DeploymentSettings::appStoreReviewsUrl() {
    return value("appStoreReviewsUrl");
}

}  // namespace kalvani
