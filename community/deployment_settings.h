#pragma once

#include <string>
#include <vector>

namespace kalvani {

// The settings of the deployment that the community screens use, read from the bundle's
// information table (resources/info.json; the simulator and tests may override them). A
// missing setting reads as empty. Any thread.
class DeploymentSettings {
  public:
    DeploymentSettings() = delete;

    // Any value by its key.
    static std::string value(const std::string& key);

    // The site's base address (no "/" at the end).
    static std::string siteBaseUrl();
    // The product's page in the application store.
    static std::string storePageUrl();
    // The developer's profile page on a social network, and one mailbox of the developer.
    static std::string developerProfileUrl();
    static std::string developerMailbox();
    // The five staff mailboxes of the contacts, in the order of their labels: the setting
    // "staffMailboxes" is one text of mailboxes separated by commas (spaces around them are
    // dropped, empty entries skipped).
    static std::vector<std::string> staffMailboxes();
    // The store's page of the users' reviews of the product.
    static std::string appStoreReviewsUrl();
};

}  // namespace kalvani
