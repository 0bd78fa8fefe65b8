// The host of the Kalvani application: prepares the process for the simulated device and
// answers the delegate to launch. Until the application's own delegate is plugged in here, a
// placeholder delegate shows a navigation controller with a small table, so that the simulator
// runs end to end.
#include <filesystem>
#include <nlohmann/json.hpp>
#include <system_error>

#include "app/application_host.h"
#include "platform/foundation/app_container.h"
#include "platform/foundation/bundle.h"
#include "platform/foundation/device.h"
#include "platform/foundation/user_defaults.h"
#include "platform/graphics/font.h"
#include "platform/net/url_request.h"
#include "platform/ui/alert_view.h"
#include "platform/ui/application.h"
#include "platform/ui/label.h"
#include "platform/ui/navigation_controller.h"
#include "platform/ui/screen.h"
#include "platform/ui/table_view.h"
#include "platform/ui/table_view_cell.h"
#include "platform/ui/view_controller.h"
#include "platform/ui/web_view.h"
#include "platform/ui/window.h"

namespace kalvani::app {

namespace ui = platform::ui;

namespace {

std::string trimmedSlash(std::string url) {
    while (!url.empty() && url.back() == '/') url.pop_back();
    return url;
}

// ---- The placeholder application -------------------------------------------------------------

// A page with a label or a web view, pushed from the placeholder list.
class PlaceholderPage : public ui::ViewController {
  public:
    PlaceholderPage(std::string title, std::string text, std::string html, std::string baseUrl)
        : text_(std::move(text)), html_(std::move(html)), baseUrl_(std::move(baseUrl)) {
        setTitle(std::move(title));
    }

    void viewDidLoad() override {
        const auto& root = view();
        root->setBackgroundColor(platform::graphics::Color::white());
        const auto bounds = root->bounds();
        if (!html_.empty()) {
            auto web = std::make_shared<ui::WebView>(bounds);
            web->setAutoresizingMask(ui::Autoresizing::FlexibleWidth |
                                     ui::Autoresizing::FlexibleHeight);
            root->addSubview(web);
            web->loadHTMLString(html_, baseUrl_ + "/");
            return;
        }
        auto label =
            std::make_shared<ui::Label>(platform::graphics::Rect(20, 20, bounds.width() - 40, 60));
        label->setNumberOfLines(0);
        label->setFont(platform::graphics::Font::systemFont(17));
        label->setText(text_);
        label->setAutoresizingMask(ui::Autoresizing::FlexibleWidth);
        root->addSubview(label);
    }

    bool shouldAutorotateToInterfaceOrientation(ui::InterfaceOrientation orientation) override {
        return orientation != ui::InterfaceOrientation::PortraitUpsideDown;
    }

  private:
    std::string text_;
    std::string html_;
    std::string baseUrl_;
};

// The placeholder's first screen: a table of three rows.
class PlaceholderList : public ui::ViewController,
                        public ui::TableViewDataSource,
                        public ui::TableViewDelegate {
  public:
    explicit PlaceholderList(std::string siteBaseUrl) : site_(std::move(siteBaseUrl)) {
        setTitle("Kalvani");
    }

    void viewDidLoad() override {
        const auto& root = view();
        table_ = std::make_shared<ui::TableView>(root->bounds());
        table_->setAutoresizingMask(ui::Autoresizing::FlexibleWidth |
                                    ui::Autoresizing::FlexibleHeight);
        table_->setBackgroundColor(platform::graphics::Color::white());
        table_->setDataSource(
            std::dynamic_pointer_cast<ui::TableViewDataSource>(shared_from_this()));
        table_->setDelegate(std::dynamic_pointer_cast<ui::TableViewDelegate>(shared_from_this()));
        root->addSubview(table_);
    }

    bool shouldAutorotateToInterfaceOrientation(ui::InterfaceOrientation orientation) override {
        return orientation != ui::InterfaceOrientation::PortraitUpsideDown;
    }

    int numberOfRowsInSection(ui::TableView&, int) override { return 3; }

    std::shared_ptr<ui::TableViewCell> cellForRowAtIndexPath(ui::TableView& table,
                                                             const ui::IndexPath& path) override {
        auto cell = table.dequeueReusableCellWithIdentifier("Row");
        if (!cell)
            cell = std::make_shared<ui::TableViewCell>(ui::TableViewCellStyle::Subtitle, "Row");
        static const char* const kTitles[] = {"Страница сайта", "Открыть сайт в браузере",
                                              "Показать предупреждение"};
        cell->textLabel()->setText(kTitles[path.row % 3]);
        cell->detailTextLabel()->setText(path.row == 0 ? "Экраны приложения появятся здесь"
                                         : path.row == 1 ? site_
                                                         : "Окно с кнопкой «ОК»");
        cell->setAccessoryType(path.row == 0 ? ui::TableViewCellAccessoryType::DisclosureIndicator
                                             : ui::TableViewCellAccessoryType::None);
        return cell;
    }

    void didSelectRowAtIndexPath(ui::TableView& table, const ui::IndexPath& path) override {
        table.deselectRowAtIndexPath(path, true);
        if (path.row == 0) {
            const std::string html =
                "<html><body><h1>Kalvani</h1><p>Экраны приложения ещё в работе. Пока здесь "
                "страница-заглушка с <a href=\"" +
                site_ + "/\">ссылкой на сайт</a> и картинкой:</p><p><img src=\"" + site_ +
                "/previews/70/apps.png\"></p></body></html>";
            navigationController()->pushViewController(
                std::make_shared<PlaceholderPage>("Сайт", "", html, site_), true);
        } else if (path.row == 1) {
            ui::Application::shared().openURL(site_ + "/");
        } else {
            auto alert =
                std::make_shared<ui::AlertView>("Kalvani", "Экраны приложения ещё не готовы.",
                                                std::weak_ptr<ui::AlertViewDelegate>(), "ОК");
            alert->show();
        }
    }

  private:
    std::string site_;
    std::shared_ptr<ui::TableView> table_;
};

class PlaceholderDelegate : public ui::ApplicationDelegate {
  public:
    explicit PlaceholderDelegate(std::string siteBaseUrl) : site_(std::move(siteBaseUrl)) {}

    bool didFinishLaunchingWithOptions(ui::Application& application,
                                       const ui::LaunchOptions& options) override {
        window_ = std::make_shared<ui::Window>(ui::Screen::mainScreen().bounds());
        window_->setBackgroundColor(platform::graphics::Color::black());
        navigation_ = ui::NavigationController::withRootViewController(
            std::make_shared<PlaceholderList>(site_));
        window_->setRootViewController(navigation_);
        window_->makeKeyAndVisible();
        if (options.remoteNotification) showPush(*options.remoteNotification);
        (void)application;
        return true;
    }

    void applicationDidBecomeActive(ui::Application& application) override {
        application.setApplicationIconBadgeNumber(0);
        application.registerForRemoteNotificationTypes(ui::RemoteNotificationType::Alert |
                                                       ui::RemoteNotificationType::Sound);
    }

    void didReceiveRemoteNotification(ui::Application& application,
                                      const nlohmann::json& payload) override {
        if (application.applicationState() == ui::ApplicationState::Active) return;
        showPush(payload);
    }

  private:
    void showPush(const nlohmann::json& payload) {
        std::string id = "?";
        if (payload.is_object() && payload.contains("id")) {
            const auto& value = payload["id"];
            id = value.is_string() ? value.get<std::string>() : value.dump();
        }
        navigation_->popToRootViewControllerAnimated(false);
        navigation_->pushViewController(
            std::make_shared<PlaceholderPage>("Новость", "Новость " + id + " из уведомления", "",
                                              site_),
            true);
    }

    std::string site_;
    std::shared_ptr<ui::Window> window_;
    std::shared_ptr<ui::NavigationController> navigation_;
};

class KalvaniHost : public ApplicationHost {
  public:
    Launch prepare(const DeviceSetup& setup) override {
        Launch launch;
        if (setup.device == DeviceKind::Tablet) {
            launch.refusal = "the tablet screens are not built yet; only --device phone runs";
            return launch;
        }
        if (auto error = prepareProcess(setup); !error.empty()) {
            launch.refusal = error;
            return launch;
        }
        launch.delegate = std::make_shared<PlaceholderDelegate>(setup.site.siteBaseUrl);
        return launch;
    }
};

}  // namespace

SiteAddresses SiteAddresses::forSite(const std::string& base) {
    const std::string site = trimmedSlash(base);
    SiteAddresses addresses;
    addresses.siteBaseUrl = site;
    addresses.appBaseUrl = site + "/app/";
    addresses.liveBlogBaseUrl = site + "/live";
    addresses.pollScriptBaseUrl = site + "/polls/";
    addresses.storePageUrl = site + "/store/kalvani";
    addresses.analyticsCollectorUrl = site + "/collect";
    return addresses;
}

std::string prepareProcess(const DeviceSetup& setup) {
    std::error_code error;
    std::filesystem::create_directories(setup.home, error);
    if (error || !std::filesystem::is_directory(setup.home))
        return "cannot make the device folder " + setup.home;
    std::filesystem::create_directories(setup.cloudFolder, error);
    if (error || !std::filesystem::is_directory(setup.cloudFolder))
        return "cannot make the cloud folder " + setup.cloudFolder;

    platform::AppContainer::setHome(setup.home);
    platform::AppContainer::setCloudFolder(setup.cloudFolder);
    platform::UserDefaults::resetStandard();
    platform::Device::configure(setup.device == DeviceKind::Tablet
                                    ? platform::DeviceFacts::tablet()
                                    : platform::DeviceFacts::phone());
    auto& bundle = platform::Bundle::main();
    bundle.setInfoValue("siteBaseUrl", setup.site.siteBaseUrl);
    bundle.setInfoValue("appBaseUrl", setup.site.appBaseUrl);
    bundle.setInfoValue("liveBlogBaseUrl", setup.site.liveBlogBaseUrl);
    bundle.setInfoValue("pollScriptBaseUrl", setup.site.pollScriptBaseUrl);
    bundle.setInfoValue("storePageUrl", setup.site.storePageUrl);
    bundle.setInfoValue("analyticsCollectorUrl", setup.site.analyticsCollectorUrl);
    return {};
}

std::unique_ptr<ApplicationHost> makeKalvaniHost() {
    return std::make_unique<KalvaniHost>();
}

}  // namespace kalvani::app
