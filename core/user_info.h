#pragma once

#include <memory>
#include <string>

namespace kalvani {

// The user's forum login: a user name and a password. There is at most one stored login.
//
// The user name is kept in the user defaults under "USER_INFO_KEY" as an archived UserInfo whose
// password slot is empty; the password is kept in the secure credential store
// (platform::services::CredentialStore::shared()) as the one item of kCredentialService, with the
// user name as its account. A record written by earlier versions with the password in the slot
// is still read, and its password is moved to the secure store on that first read.
class UserInfo {
  public:
    // The credential store service of the login. Never changes: stored items are found by it.
    static constexpr const char* kCredentialService = "Kalvani forum login";

    // A new record; nothing is stored.
    static std::shared_ptr<UserInfo> userWithLogin(std::string login, std::string password);

    UserInfo() = default;
    UserInfo(std::string login, std::string password);

    // Stores the login, replacing any earlier one: the password into the secure store, the user
    // name (with an empty password slot) into the user defaults, which are flushed at once.
    // When the secure store refuses the password nothing is stored anywhere and the earlier
    // login stays as it was. True when the login is stored and flushed to disk.
    bool save() const;

    // The stored login with its password, or nullptr when there is none or the stored record
    // cannot be read. A password missing from the secure store reads as empty.
    static std::shared_ptr<UserInfo> loadUserInfo();

    // Forgets the stored login: the user-defaults record and the password item.
    static void clear();

    const std::string& login() const { return login_; }
    void setLogin(std::string login) { login_ = std::move(login); }
    const std::string& password() const { return password_; }
    void setPassword(std::string password) { password_ = std::move(password); }

    // The archived form: the user name, then the password slot, without names.
    //
    // Byte layout (version 1):
    //   "KVA1"                      4 bytes, the format's magic
    //   uint32 big-endian length    then that many bytes of UTF-8: the user name
    //   uint32 big-endian length    then that many bytes of UTF-8: the password slot
    // Nothing may follow.
    std::string archivedData() const;
    // Reads the archived form back; nullptr when the bytes are not exactly that layout (wrong
    // magic, a length beyond the end, bytes left over, text that is not UTF-8).
    static std::shared_ptr<UserInfo> unarchive(const std::string& bytes);

  private:
    std::string login_;
    std::string password_;
};

}  // namespace kalvani
