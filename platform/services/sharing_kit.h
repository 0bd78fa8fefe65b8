#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

namespace platform::ui {
class ViewController;
}

namespace platform::services {

// What the application tells the sharing kit about itself and its service accounts. The kit
// asks for a value by key ("appName", "appURL", a service's application id or key ...);
// nothing means the application has no value for it.
class SharingConfiguration {
  public:
    virtual ~SharingConfiguration() = default;
    virtual std::optional<std::string> valueForKey(const std::string& key) const = 0;
};

// The kit's own configuration: its defaults. An application's configurator derives from it,
// answers the keys it knows and passes the others on, so that they keep the kit's default.
class DefaultSharingConfiguration : public SharingConfiguration {
  public:
    // "appName" "App", "twitterUseXAuth" "0"; nothing for every other key.
    std::optional<std::string> valueForKey(const std::string& key) const override;
};

// The social-sharing kit: one sharer per service (below), its configuration entry point, the
// controller its screens appear on, and the notification it posts when an authorisation ends.
//
// Nothing leaves the machine: a finished share to a social or note service is appended to the
// kit's outbox in the device's container (one JSON object a line: "service", "account",
// "title", "url" or "text", "time" in seconds since 1970), and so is a sent mail ("service"
// "mail", "subject", "recipients", "body", "html", "time"); the browser service goes through
// the application's URL opener, and copying goes to the general pasteboard. The service
// accounts (a user name per service, no secrets) are kept in the container as well.
class SharingKit {
  public:
    // Posted on the default centre (no object) when an authorisation screen closes; the user
    // value "success" (bool) tells whether an account was connected.
    static constexpr const char* kAuthorizationDidFinishNotification =
        "SharingKitAuthorizationDidFinishNotification";

    // The configuration entry point, which keeps the application's configuration for the whole
    // process.
    static void setConfiguration(std::shared_ptr<SharingConfiguration> configuration);
    static std::shared_ptr<SharingConfiguration> configuration();
    // A value of the configuration (the kit's defaults when none was set).
    static std::optional<std::string> configurationValue(const std::string& key);

    // The controller the kit's screens are presented on (the front one of what it presents);
    // without one, the front controller of the key window.
    static void setRootViewController(std::weak_ptr<ui::ViewController> controller);
    static std::shared_ptr<ui::ViewController> rootViewController();

    // "<Library>/Sharing/outbox.jsonl" and "<Library>/Sharing/accounts.json" of the current
    // container.
    static std::string outboxPath();
    static std::string accountsPath();
    // The outbox's entries, oldest first (lines that are not JSON objects are skipped).
    static std::vector<nlohmann::json> outboxEntries();
    // Appends `entry` to the outbox as one line, and answers whether it is there, synced to the
    // disk. A last line left without its line end (a crash or a full disk in the middle of an
    // append) is ended first, so the entry never joins it. A write that fails (a full disk, an
    // outbox that cannot be opened or is a folder) answers false and takes back what it wrote:
    // the outbox stays as it was.
    [[nodiscard]] static bool appendToOutbox(const nlohmann::json& entry);
};

// The kinds of item a sharer shares.
enum class ShareType { Undefined, URL, Text };

// What a sharer shares: a URL or a text, with a title.
struct ShareItem {
    ShareType shareType = ShareType::Undefined;
    std::string url;
    std::string text;
    std::string title;
};

// One service of the kit. A sharer class (Sharer::Class) makes new sharers of its service; an
// instance answers whether the user is connected to the service and shares its item.
//
// Sharing: a service that needs an account first shows the kit's authorisation screen when
// none is connected (it asks for the user name on the service and keeps it), then the share
// form (the title and text to send, editable); sending appends the entry to the outbox and
// shows the status overlay ("Отправлено!"), or its failed state ("Не отправлено!") when the
// entry could not be written. Mail needs no account and shows the mail composer instead of the
// form; the browser and copying need neither. Main thread only.
class Sharer : public std::enable_shared_from_this<Sharer> {
  public:
    // A sharer class: makes a new sharer of its service.
    using Class = std::shared_ptr<Sharer> (*)();
    template <class T>
    static Class classOf() {
        return []() -> std::shared_ptr<Sharer> { return std::make_shared<T>(); };
    }

    // The class operation: a new sharer of the class shares the URL with the title.
    static void shareURL(Class sharerClass, const std::string& url, const std::string& title);

    virtual ~Sharer() = default;

    // The service's name as the kit's screens show it.
    virtual std::string sharerTitle() const = 0;
    // The service's key in the accounts file and the outbox.
    virtual std::string sharerId() const = 0;
    // Whether the service needs a connected account (the social and note services).
    virtual bool requiresAuthentication() const { return false; }
    // Whether the service takes a text item's text as HTML (a note's content). The share form
    // then shows it as a reader sees it, and sends it as it came unless the user edits it.
    virtual bool takesHtmlText() const { return false; }

    // Whether the user is connected: an account is kept for the service, or none is needed.
    bool isAuthorized() const;
    // The connected account's user name.
    std::optional<std::string> accountName() const;
    // Connects (a non-empty name) or disconnects (nothing) the service's account.
    void setAccountName(const std::optional<std::string>& name) const;

    const ShareItem& item() const { return item_; }
    void setItem(ShareItem item) { item_ = std::move(item); }

    // Starts sharing the item (see the class comment). An item without a type shares nothing.
    void share();
    // Sends the item as it stands, without the kit's screens: the service's own sending.
    virtual void send();

  protected:
    // Whether the kit shows its share form before sending (the services with accounts).
    virtual bool showsForm() const { return requiresAuthentication(); }
    // The screen shown before sending: the share form, unless the service has its own.
    virtual std::shared_ptr<ui::ViewController> makeForm();
    // The outbox line of the item: "service", "title", "url" or "text", "account", "time".
    virtual nlohmann::json outboxEntry() const;

  private:
    void continueAfterAuthorization();

    ShareItem item_;
};

// The social and note services: accounts, the share form, the outbox.
class VkontakteSharer : public Sharer {
  public:
    std::string sharerTitle() const override { return "ВКонтакте"; }
    std::string sharerId() const override { return "vkontakte"; }
    bool requiresAuthentication() const override { return true; }
};

class FacebookSharer : public Sharer {
  public:
    std::string sharerTitle() const override { return "Facebook"; }
    std::string sharerId() const override { return "facebook"; }
    bool requiresAuthentication() const override { return true; }
};

class TwitterSharer : public Sharer {
  public:
    std::string sharerTitle() const override { return "Twitter"; }
    std::string sharerId() const override { return "twitter"; }
    bool requiresAuthentication() const override { return true; }
};

class EvernoteSharer : public Sharer {
  public:
    std::string sharerTitle() const override { return "Evernote"; }
    std::string sharerId() const override { return "evernote"; }
    bool requiresAuthentication() const override { return true; }
    bool takesHtmlText() const override { return true; }
};

// A mail: the kit's mail composer shows the recipients (typed by the user), the subject (the
// item's title) and the body (the item's text, an HTML page, or its URL); sending puts the mail
// in the outbox: "service" "mail", "subject", "recipients" (a list of addresses), "body" and
// "html" (whether the body is HTML: a text item's is), with the "time".
class MailSharer : public Sharer {
  public:
    std::string sharerTitle() const override { return "Почта"; }
    std::string sharerId() const override { return "mail"; }

    // The addresses the mail goes to.
    const std::vector<std::string>& recipients() const { return recipients_; }
    void setRecipients(std::vector<std::string> recipients) { recipients_ = std::move(recipients); }
    // The body as the mail carries it, and whether it is HTML.
    const std::string& body() const;
    bool isHtml() const { return item().shareType == ShareType::Text; }

  protected:
    bool showsForm() const override { return true; }
    std::shared_ptr<ui::ViewController> makeForm() override;
    nlohmann::json outboxEntry() const override;

  private:
    std::vector<std::string> recipients_;
};

// Opens the item's URL in the browser through the URL opener.
class SafariSharer : public Sharer {
  public:
    std::string sharerTitle() const override { return "Safari"; }
    std::string sharerId() const override { return "safari"; }
    void send() override;
};

// Puts the item's URL (or text) on the general pasteboard and confirms with the status overlay
// ("Скопировано!").
class CopyLinkSharer : public Sharer {
  public:
    std::string sharerTitle() const override { return "Копировать ссылку"; }
    std::string sharerId() const override { return "link"; }
    void send() override;
};

}  // namespace platform::services
