/*
 * Implements the sharing kit: a locked process-wide slot for the configuration and the root
 * controller, files under the container's Library/Sharing for the accounts and the outbox, and the
 * sharers' flow. A share checks authorisation, may present the authorisation screen and then the
 * form, and ends in send(), which by default appends outboxEntry() to the outbox and shows the
 * status overlay. Subclasses replace the form, the entry or the sending. A process reset clears
 * the configuration and the root controller.
 */
#include "platform/services/sharing_kit.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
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
constexpr const char* kNotSentText = "Не отправлено!";
constexpr const char* kCopiedText = "Скопировано!";

// One mutex guards both fields; the controller is held weakly, so the kit never keeps a closed
// screen alive, and rootViewController() answers null once that screen is gone.
struct Slot {
    std::mutex mutex;
    std::shared_ptr<SharingConfiguration> configuration;
    std::weak_ptr<ui::ViewController> rootViewController;
};

Slot& slot() {
    static Slot s;
    return s;
}

const ProcessResetRegistrar sharingKitReset([] {
    SharingKit::setConfiguration(nullptr);
    SharingKit::setRootViewController({});
});

std::string sharingFolder() {
    return AppContainer::libraryPath() + "/Sharing";
}

// The accounts file: {"<sharer id>": "<user name>", ...}; an unreadable file reads as empty.
Json readAccounts() {
    // A missing file, text that is not JSON and JSON that is not an object all read as an empty
    // object.
    if (auto bytes = FileManager::readFile(SharingKit::accountsPath())) {
        if (auto json = parseJson(*bytes); json && json->is_object()) return *json;
    }
    return Json::object();
}

std::string dumped(const Json& json) {
    // An indent of -1 keeps the dump on one line, which the outbox's one-entry-a-line format
    // needs; invalid UTF-8 is replaced instead of throwing.
    return json.dump(-1, ' ', false, Json::error_handler_t::replace);
}

// Writes all of `bytes` at the end of the file (short writes and interruptions continued).
bool writeAll(int fd, const std::string& bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

// Whether the file of `size` bytes ends inside a line (its last byte is not a line end).
bool endsInsideALine(int fd, off_t size) {
    if (size == 0) return false;
    char last = 0;
    ssize_t n;
    do {
        // A failed read counts as inside a line; the extra line end this adds at worst leaves an
        // empty line instead of joining two entries.
        n = ::pread(fd, &last, 1, size - 1);
    } while (n < 0 && errno == EINTR);
    return n != 1 || last != '\n';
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
    // Once a configuration is set it answers every key itself; the kit's defaults are used only
    // while none is set.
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

bool SharingKit::appendToOutbox(const Json& entry) {
    if (!FileManager::createDirectories(sharingFolder())) return false;
    // Sharers append on the main thread only; the lock keeps the end-of-line check and the
    // write together should that change.
    static std::mutex appending;
    std::lock_guard lock(appending);
    // O_APPEND puts each write at the end; the size read just after opening is both the input of
    // the end-of-line check and the length a failed write is cut back to.
    const int fd = ::open(outboxPath().c_str(), O_RDWR | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    struct stat status {};
    // Anything but a regular file is refused without writing.
    bool written = ::fstat(fd, &status) == 0 && S_ISREG(status.st_mode);
    if (written) {
        std::string line = dumped(entry) + "\n";
        // For a 3-byte file "a\nb" the last byte is 'b', so the line gets a leading line end and
        // starts on its own line.
        if (endsInsideALine(fd, status.st_size)) line.insert(line.begin(), '\n');
        written = writeAll(fd, line) && ::fsync(fd) == 0;
        if (!written) {
            // Take back what part of the line was written; should that fail too, the next
            // append ends the cut line first.
            const int ignored = ::ftruncate(fd, status.st_size);
            static_cast<void>(ignored);
        }
    }
    // A failed close also counts as a failed append.
    if (::close(fd) != 0) written = false;
    return written;
}

std::vector<Json> SharingKit::outboxEntries() {
    std::vector<Json> entries;
    // A missing outbox opens as a failed stream, so the answer is then empty.
    std::ifstream in(outboxPath(), std::ios::binary);
    std::string line;
    while (std::getline(in, line)) {
        if (auto json = parseJson(line); json && json->is_object()) entries.push_back(*json);
    }
    return entries;
}

// ---- sharers ------------------------------------------------------------------------------------

void Sharer::shareURL(Class sharerClass, const std::string& url, const std::string& title) {
    // A null class shares nothing.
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
    // An entry that is not a string, or is empty, counts as no account.
    if (it == accounts.end() || !it->is_string() || it->get<std::string>().empty())
        return std::nullopt;
    return it->get<std::string>();
}

void Sharer::setAccountName(const std::optional<std::string>& name) const {
    // The whole accounts file is read, changed and rewritten, so other services' accounts are
    // kept; an empty name disconnects just like nothing.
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
    // shared_from_this() needs the sharer to be owned by a shared_ptr, as classOf() makes it; the
    // screen's callback holds the sharer only weakly, so it does nothing once the sharer is gone.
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
    // Services without a form, such as the browser and copying, send at once.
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
    // The account is added only while one is connected; a URL item carries "url", any other type
    // carries "text".
    if (auto account = accountName()) entry["account"] = *account;
    if (item_.shareType == ShareType::URL) {
        entry["url"] = item_.url;
    } else {
        entry["text"] = item_.text;
    }
    return entry;
}

void Sharer::send() {
    if (SharingKit::appendToOutbox(outboxEntry())) {
        ui::StatusOverlay::currentOverlay()->showCompleted(kSentText);
    } else {
        ui::StatusOverlay::currentOverlay()->showFailed(kNotSentText);
    }
}

const std::string& MailSharer::body() const {
    // A URL item's body is its URL and every other type's body is its text; the answer refers into
    // the item, not a copy.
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
    // An empty URL opens nothing and shows no overlay.
    if (item().url.empty()) return;
    ui::Application::shared().openURL(item().url);
}

void CopyLinkSharer::send() {
    const ShareItem& shared = item();
    // A URL item copies its URL, any other its text, replacing what the pasteboard held.
    Pasteboard::general().setString(shared.shareType == ShareType::URL ? shared.url : shared.text);
    ui::StatusOverlay::currentOverlay()->showCompleted(kCopiedText);
}

}  // namespace platform::services
