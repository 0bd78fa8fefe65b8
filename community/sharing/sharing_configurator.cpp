#include "community/sharing/sharing_configurator.h"

#include <algorithm>
#include <array>

#include "community/deployment_settings.h"

namespace kalvani {

namespace {

// Identifiers, keys and secrets of the services, and the product's address: settings of the
// deployment, never written into the code.
constexpr std::array<const char*, 11> kDeploymentKeys = {
    "appURL",
    "vkontakteAppId",
    "facebookAppId",
    "twitterConsumerKey",
    "twitterSecret",
    "bitLyLogin",
    "bitLyKey",
    "evernoteConsumerKey",
    "evernoteSecret",
    "evernoteNetStoreURLBase",
    "evernoteUserStoreURL",
};

}  // namespace

std::optional<std::string> SharingConfigurator::valueForKey(const std::string& key) const {
    if (key == "appName") return std::string("Kalvani");
    if (key == "twitterCallbackUrl") return DeploymentSettings::siteBaseUrl();
    if (key == "twitterUseXAuth") return std::string("0");
    if (key == "facebookLocalAppId" || key == "twitterUsername") return std::string();
    if (std::find(kDeploymentKeys.begin(), kDeploymentKeys.end(), key) != kDeploymentKeys.end())
        return DeploymentSettings::value(key);
    return DefaultSharingConfiguration::valueForKey(key);
}

}  // namespace kalvani
