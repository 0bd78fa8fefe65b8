#include "core/user_info.h"

#include <cstdint>
#include <optional>
#include <string_view>

#include "platform/foundation/user_defaults.h"
#include "platform/foundation/utf16.h"
#include "platform/services/credential_store.h"

namespace kalvani {

namespace {

const std::string kUserInfoKey = "USER_INFO_KEY";
constexpr std::string_view kArchiveMagic = "KVA1";

using platform::services::CredentialStore;

platform::UserDefaults& userDefaults() {
    return platform::UserDefaults::standard();
}

void appendText(std::string& out, const std::string& text) {
    auto length = static_cast<std::uint32_t>(text.size());
    for (int shift = 24; shift >= 0; shift -= 8) {
        out += static_cast<char>((length >> shift) & 0xFF);
    }
    out += text;
}

// Reads one length-prefixed text at `pos` and moves past it; nothing when it runs past the end.
std::optional<std::string> readText(std::string_view bytes, std::size_t& pos) {
    if (bytes.size() - pos < 4) return std::nullopt;
    std::uint32_t length = 0;
    for (int i = 0; i < 4; ++i) {
        length = (length << 8) | static_cast<unsigned char>(bytes[pos + i]);
    }
    pos += 4;
    if (bytes.size() - pos < length) return std::nullopt;
    std::string text(bytes.substr(pos, length));
    pos += length;
    return text;
}

// Writes the record with an empty password slot and flushes the defaults.
bool storeRecordWithoutPassword(const std::string& login) {
    userDefaults().setData(kUserInfoKey, UserInfo(login, "").archivedData());
    return userDefaults().synchronize();
}

}  // namespace

std::shared_ptr<UserInfo> UserInfo::userWithLogin(std::string login, std::string password) {
    return std::make_shared<UserInfo>(std::move(login), std::move(password));
}

UserInfo::UserInfo(std::string login, std::string password)
    : login_(std::move(login)), password_(std::move(password)) {}

bool UserInfo::save() const {
    // A text that could not be read back would lose the login; refuse it up front.
    if (!platform::isValidUtf8(login_) || !platform::isValidUtf8(password_)) return false;
    if (!CredentialStore::shared()->save({kCredentialService, login_, password_})) return false;
    return storeRecordWithoutPassword(login_);
}

std::shared_ptr<UserInfo> UserInfo::loadUserInfo() {
    auto bytes = userDefaults().dataForKey(kUserInfoKey);
    if (!bytes) return nullptr;
    auto info = unarchive(*bytes);
    if (!info) return nullptr;

    auto store = CredentialStore::shared();
    if (info->password_.empty()) {
        if (auto item = store->find(kCredentialService, info->login_)) {
            info->password_ = item->secret;
        }
    } else if (store->save({kCredentialService, info->login_, info->password_})) {
        // A record of an earlier version: its password now lives in the secure store only.
        // When the store refuses, the record keeps the password until a later read.
        storeRecordWithoutPassword(info->login_);
    }
    return info;
}

void UserInfo::clear() {
    userDefaults().removeObjectForKey(kUserInfoKey);
    CredentialStore::shared()->remove(kCredentialService);
    userDefaults().synchronize();
}

std::string UserInfo::archivedData() const {
    std::string out(kArchiveMagic);
    appendText(out, login_);
    appendText(out, password_);
    return out;
}

std::shared_ptr<UserInfo> UserInfo::unarchive(const std::string& bytes) {
    std::string_view view(bytes);
    if (view.substr(0, kArchiveMagic.size()) != kArchiveMagic) return nullptr;
    std::size_t pos = kArchiveMagic.size();
    auto login = readText(view, pos);
    if (!login) return nullptr;
    auto password = readText(view, pos);
    if (!password || pos != view.size()) return nullptr;
    if (!platform::isValidUtf8(*login) || !platform::isValidUtf8(*password)) return nullptr;
    return std::make_shared<UserInfo>(std::move(*login), std::move(*password));
}

}  // namespace kalvani
