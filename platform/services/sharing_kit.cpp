#include "platform/services/sharing_kit.h"

#include <fcntl.h>
#include <unistd.h>

#include <fstream>
#include <mutex>

#include "platform/foundation/app_container.h"
#include "platform/foundation/clock.h"
#include "platform/foundation/file_manager.h"
#include "platform/foundation/json.h"
#include "platform/foundation/process_reset.h"
#include "platform/services/pasteboard.h"
#include "platform/services/sharing_kit_screens.h"
#include "platform/ui/application.h"
#include "platform/ui/status_overlay.h"

namespace platform::services {

namespace {

constexpr const char* kSentText = "Отправлено!";
constexpr const char* kCopiedText = "Скопировано!";

struct Slot {
    std::mutex mutex;
    std::shared_ptr<SharingConfiguration> configuration;
    std::weak_ptr<ui::ViewController> rootViewController;
};

Slot& slot() {
    static Slot s;
    return s;
}

const ProcessResetRegistrar processReset([] {
    SharingKit::setConfiguration(nullptr);
    SharingKit::setRootViewController({});
});

std::string sharingFolder() {
    return AppContainer::libraryPath() + "/Sharing";
}

// The accounts file: {"<sharer id>": "<user name>", ...}; an unreadable file reads as empty.
Json readAccounts() {
    if (auto bytes = FileManager::readFile(SharingKit::accountsPath())) {
        if (auto json = parseJson(*bytes); json && json->is_object()) return *json;
    }
    return Json::object();
}

std::string dumped(const Json& json) {
    return json.dump(-1, ' ', false, Json::error_handler_t::replace);
}

}  // namespace

// ---- configuration ----------------------------------------------------------------------------

std::optional<std::string> DefaultSharingConfiguration::valueForKey(const std::string& key) const {
    if (key == "appName") return std::string("App");
    if (key == "twitterUseXAuth") return std::string("0");
    return std::nullopt;
}

void SharingKit::setConfiguration(std::shared_ptr<SharingConfiguration> configuration) {
    std::lock_guard lock(slot().mutex);
    slot().configuration = std::move(configuration);
}

std::shared_ptr<SharingConfiguration> SharingKit::configuration() {
    std::lock_guard lock(slot().mutex);
    return slot().configuration;
}

std::optional<std::string> SharingKit::configurationValue(const std::string& key) {
    if (auto configuration = SharingKit::configuration()) return configuration->valueForKey(key);
    return DefaultSharingConfiguration().valueForKey(key);
}

void SharingKit::setRootViewController(std::weak_ptr<ui::ViewController> controller) {
    std::lock_guard lock(slot().mutex);
    slot().rootViewController = std::move(controller);
}

std::shared_ptr<ui::ViewController> SharingKit::rootViewController() {
    std::lock_guard lock(slot().mutex);
    return slot().rootViewController.lock();
}

std::string SharingKit::outboxPath() {
    return sharingFolder() + "/outbox.jsonl";
}

std::string SharingKit::accountsPath() {
    return sharingFolder() + "/accounts.json";
}

std::vector<Json> SharingKit::outboxEntries() {
    std::vector<Json> entries;
    std::ifstream in(outboxPath(), std::ios::binary);
    std::string line;
    while (std::getline(in, line)) {
        if (auto json = parseJson(line); json && json->is_object()) entries.push_back(*json);
    }
    return entries;
}

// ---- sharers ------------------------------------------------------------------------------------

void Sharer::shareURL(Class sharerClass, const std::string& url, const std::string& title) {
    if (!sharerClass) return;
    auto sharer = sharerClass();
    sharer->setItem({ShareType::URL, url, {}, title});
    sharer->share();
}

bool Sharer::isAuthorized() const {
    return !requiresAuthentication() || accountName().has_value();
}

std::optional<std::string> Sharer::accountName() const {
    const Json accounts = readAccounts();
    const auto it = accounts.find(sharerId());
    if (it == accounts.end() || !it->is_string() || it->get<std::string>().empty())
        return std::nullopt;
    return it->get<std::string>();
}

void Sharer::setAccountName(const std::optional<std::string>& name) const {
    Json accounts = readAccounts();
    if (name && !name->empty()) {
        accounts[sharerId()] = *name;
    } else {
        accounts.erase(sharerId());
    }
    FileManager::createDirectories(sharingFolder());
    FileManager::writeFileAtomically(SharingKit::accountsPath(), dumped(accounts) + "\n");
}

void Sharer::share() {
    if (item_.shareType == ShareType::Undefined) return;
    if (requiresAuthentication() && !isAuthorized()) {
        std::weak_ptr<Sharer> weak = weak_from_this();
        presentSharingScreen(
            std::make_shared<SharingAuthorizationViewController>(shared_from_this(), [weak] {
                if (auto self = weak.lock()) self->continueAfterAuthorization();
            }));
        return;
    }
    continueAfterAuthorization();
}

void Sharer::continueAfterAuthorization() {
    if (showsForm()) {
        presentSharingScreen(makeForm());
    } else {
        send();
    }
}

std::shared_ptr<ui::ViewController> Sharer::makeForm() {
    return std::make_shared<SharingFormViewController>(shared_from_this());
}

Json Sharer::outboxEntry() const {
    Json entry = {{"service", sharerId()}, {"title", item_.title}, {"time", Clock::now()}};
    if (auto account = accountName()) entry["account"] = *account;
    if (item_.shareType == ShareType::URL) {
        entry["url"] = item_.url;
    } else {
        entry["text"] = item_.text;
    }
    return entry;
}

void Sharer::send() {
    const Json entry = outboxEntry();
    FileManager::createDirectories(sharingFolder());
    ::close(::open(SharingKit::outboxPath().c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600));
    std::ofstream(SharingKit::outboxPath(), std::ios::binary | std::ios::app)
        << dumped(entry) << "\n";
    ui::StatusOverlay::currentOverlay()->showCompleted(kSentText);
}

const std::string& MailSharer::body() const {
    return item().shareType == ShareType::URL ? item().url : item().text;
}

std::shared_ptr<ui::ViewController> MailSharer::makeForm() {
    return std::make_shared<SharingMailComposeViewController>(
        std::static_pointer_cast<MailSharer>(shared_from_this()));
}

Json MailSharer::outboxEntry() const {
    return {{"service", sharerId()}, {"subject", item().title}, {"recipients", recipients_},
            {"body", body()},        {"html", isHtml()},        {"time", Clock::now()}};
}

void SafariSharer::send() {
    if (item().url.empty()) return;
    ui::Application::shared().openURL(item().url);
}

void CopyLinkSharer::send() {
    const ShareItem& shared = item();
    Pasteboard::general().setString(shared.shareType == ShareType::URL ? shared.url : shared.text);
    ui::StatusOverlay::currentOverlay()->showCompleted(kCopiedText);
}

}  // namespace platform::services
