#pragma once

#include <optional>
#include <string>

#include "platform/services/sharing_kit.h"

namespace kalvani {

// The application's configuration of the sharing kit, handed to it once at launch. It answers
// the keys below on every request; every other key keeps the kit's default.
//
//   appName                  "Kalvani"
//   twitterCallbackUrl       the site's base address
//   twitterUseXAuth          "0"
//   facebookLocalAppId,
//   twitterUsername          empty
//   appURL, vkontakteAppId, facebookAppId, twitterConsumerKey, twitterSecret, bitLyLogin,
//   bitLyKey, evernoteConsumerKey, evernoteSecret, evernoteNetStoreURLBase,
//   evernoteUserStoreURL     settings of the deployment: the bundle's information values of
//                            the same names (resources/info.json)
class SharingConfigurator : public platform::services::DefaultSharingConfiguration {
  public:
    std::optional<std::string> valueForKey(const std::string& key) const override;
};

}  // namespace kalvani
