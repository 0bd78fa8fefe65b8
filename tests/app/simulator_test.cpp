#include "app/simulator.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "core/app.h"
#include "core/favorite_manager.h"
#include "platform/foundation/app_container.h"
#include "platform/foundation/bundle.h"
#include "platform/foundation/clock.h"
#include "platform/foundation/device.h"
#include "platform/foundation/file_manager.h"
#include "platform/foundation/main_executor.h"
#include "platform/foundation/process_reset.h"
#include "platform/foundation/user_defaults.h"
#include "platform/graphics/bitmap.h"
#include "platform/services/cloud_key_value_store.h"
#include "platform/services/network_status.h"
#include "platform/services/pasteboard.h"
#include "platform/services/sharing_kit.h"
#include "platform/ui/alert_view.h"
#include "platform/ui/application.h"
#include "tests/support/test_files.h"

namespace kalvani::app {
namespace {

namespace fs = std::filesystem;

// Runs the simulator in this process with the provisional host and the demo site, on a
// temporary device folder; every test starts from a fresh platform.
class SimulatorTest : public ::testing::Test {
  protected:
    void SetUp() override {
        folder_ =
            fs::temp_directory_path() / ("kalvani_simulator_test_" + std::to_string(::getpid()));
        fs::remove_all(folder_);
        reset();
    }
    void TearDown() override {
        simulator_.reset();
        reset();
        fs::remove_all(folder_);
    }

    static void reset() {
        kalvani::App::stop();
        platform::MainExecutor::shared().reset();
        platform::Clock::install(nullptr);
        platform::resetProcessState();
        platform::UserDefaults::resetStandard();
        platform::AppContainer::setHome("");
        platform::AppContainer::setCloudFolder(std::nullopt);
    }

    // Starts a simulator; answers launch()'s status.
    // `home` names the device's folder; devices share one cloud folder.
    std::optional<int> start(DeviceKind device = DeviceKind::Phone, bool keepGoing = false,
                             const std::string& home = "device",
                             Simulator::Mode mode = Simulator::Mode::Scripted) {
        Options options;
        options.home = (folder_ / home).string();
        options.cloud = (folder_ / "cloud").string();
        options.device = device;
        options.keepGoing = keepGoing;
        simulator_ = std::make_unique<Simulator>(*host_, options, mode, out_, err_);
        return simulator_->launch();
    }

    int script(const std::string& lines) {
        std::istringstream in(lines);
        return simulator_->runScript(in, "script");
    }

    // The screens printed so far (each begins with the device line).
    int screens() const {
        const std::string text = out_.str();
        int count = 0;
        for (std::size_t at = text.find("phone · "); at != std::string::npos;
             at = text.find("phone · ", at + 1))
            ++count;
        return count;
    }

    fs::path folder_;
    std::unique_ptr<ApplicationHost> host_ = makeKalvaniHost();
    std::ostringstream out_, err_;
    std::unique_ptr<Simulator> simulator_;
};

TEST_F(SimulatorTest, LaunchPrintsTheFirstScreenAndAnswersThePushRegistration) {
    ASSERT_EQ(start(), std::nullopt) << err_.str();
    const std::string text = out_.str();
    EXPECT_NE(text.find("icon badge: 0\nlocal notifications cancelled\n"
                        "registered for remote notifications: alert sound\nphone · portrait · "),
              std::string::npos)
        << text;
    // The top news of the site, the logo and the settings button over them.
    EXPECT_NE(text.find("phone · portrait · Главное\n"
                        "── navigation bar\n   Kalvani   [1] Настройки\n"
                        "── content\n   [2] table, rows 1–4 of 13\n"
                        "   [3] Презентация Apple сегодня в 21:00: следим в Live · Сегодня вечером "
                        "Apple покажет складной iPhone и новые AirPods. Текстовая трансляция — в "
                        "разделе Live. · [no image 70x70]\n"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("── tab bar\n   [7] Главное (selected)   [8] Новости   [9] Избранное   "
                        "[10] Live\n"),
              std::string::npos)
        << text;
    // A 32-byte device token, kept in the device's folder so that it stays the same.
    const auto token = platform::FileManager::readFile(
        (folder_ / "device" / "Library" / "Simulator" / "device-token").string());
    ASSERT_TRUE(token.has_value());
    EXPECT_TRUE(std::regex_match(*token, std::regex("[0-9a-f]{64}\n")));
    EXPECT_EQ(err_.str(), "");
}

TEST_F(SimulatorTest, CommandsDriveTheScreens) {
    ASSERT_EQ(start(), std::nullopt) << err_.str();
    out_.str("");
    EXPECT_EQ(script("tap 8\n"
                     "rotate landscape-left\n"
                     "network offline\n"
                     "quit\n"
                     "show\n"),
              0)
        << err_.str();
    const std::string text = out_.str();
    const auto news = text.find("[11] Новости (selected)");
    const auto turned = text.find("phone · landscape-left · ", news);
    EXPECT_NE(news, std::string::npos) << text;
    EXPECT_NE(turned, std::string::npos) << text;
    EXPECT_EQ(screens(), 3);  // nothing after quit
    EXPECT_EQ(platform::services::NetworkStatus::current(),
              platform::services::NetworkKind::Offline);
}

TEST_F(SimulatorTest, TheLiveScriptSeesTheNextMessageComeIn) {
    ASSERT_EQ(start(), std::nullopt) << err_.str();
    out_.str("");
    std::ifstream file(kalvani::testing::sourceDir() + "/tests/app/scripts/live_broadcast.txt");
    ASSERT_TRUE(file);
    ASSERT_EQ(simulator_->runScript(file, "live_broadcast.txt"), 0) << err_.str();
    const std::string text = out_.str();
    const auto begun = text.find("Добро пожаловать на текстовую трансляцию");
    const auto last = text.rfind("phone · portrait · Live!");
    ASSERT_NE(begun, std::string::npos) << text;
    ASSERT_NE(text.find("Apple Watch Series 12", last), std::string::npos) << text;
    EXPECT_EQ(text.find("Apple Watch Series 12"), text.find("Apple Watch Series 12", last))
        << "the message arrives with the second refresh:\n"
        << text;
    EXPECT_NE(text.find("21:51", last), std::string::npos) << text;
}

// Runs a script of tests/app/scripts; answers its status.
int runScriptFile(Simulator& simulator, const std::string& name) {
    std::ifstream file(kalvani::testing::sourceDir() + "/tests/app/scripts/" + name);
    if (!file) return -1;
    return simulator.runScript(file, name);
}

TEST_F(SimulatorTest, ATabletReadsAnArticleFromItsMagazineAndTurnsIt) {
    ASSERT_EQ(start(DeviceKind::Tablet), std::nullopt) << err_.str();
    out_.str("");
    ASSERT_EQ(runScriptFile(*simulator_, "tablet_article.txt"), 0) << err_.str();
    const std::string text = out_.str();
    const std::string title = "Magic Keyboard для iPad получила Touch ID";
    // The second page of the magazine, its item tapped: the article, in three orientations.
    const auto second = text.find("[1] pages, 2 of ");
    ASSERT_NE(second, std::string::npos) << text;
    EXPECT_NE(text.find("[3] 1×2 · " + title, second), std::string::npos) << text;
    // The article page is titled by the post's section.
    const auto reading = text.find("tablet · portrait · Mac", second);
    ASSERT_NE(reading, std::string::npos) << text;
    EXPECT_NE(text.find(title, reading), std::string::npos) << text;
    const auto turned = text.find("tablet · landscape-left · Mac", reading);
    ASSERT_NE(turned, std::string::npos) << text;
    const auto upsideDown = text.find("tablet · upside-down · Mac", turned);
    ASSERT_NE(upsideDown, std::string::npos) << text;
    // Back on the magazine, upside down, at the same page.
    const auto back = text.find("tablet · upside-down · —", upsideDown);
    ASSERT_NE(back, std::string::npos) << text;
    EXPECT_NE(text.find("[1] pages, 2 of ", back), std::string::npos) << text;
}

// The forum login kept over a restart, then an article shared by copy link and by Twitter.
TEST_F(SimulatorTest, TheLoginStaysOverARestartAndAnArticleIsSharedTwice) {
    ASSERT_EQ(start(), std::nullopt) << err_.str();
    out_.str("");
    ASSERT_EQ(runScriptFile(*simulator_, "settings_login.txt"), 0) << err_.str() << out_.str();
    EXPECT_NE(out_.str().find("[9] Выйти (demo)"), std::string::npos) << out_.str();

    // The application starts again on the same device folder.
    simulator_.reset();
    reset();
    out_.str("");
    ASSERT_EQ(start(), std::nullopt) << err_.str();
    ASSERT_EQ(runScriptFile(*simulator_, "share_article.txt"), 0) << err_.str() << out_.str();
    const std::string text = out_.str();
    EXPECT_NE(text.find("Выйти (demo)"), std::string::npos) << text;

    const std::string url = platform::Bundle::main().infoValue("siteBaseUrl").value_or("") +
                            "/forum/showthread.php?t=318541";
    EXPECT_NE(text.find("pasteboard: \"" + url + "\"\n"), std::string::npos) << text;
    EXPECT_EQ(platform::services::Pasteboard::general().string(), url);
    const auto outbox = platform::services::SharingKit::outboxEntries();
    ASSERT_EQ(outbox.size(), 1u);
    EXPECT_EQ(outbox[0]["service"], "twitter");
    EXPECT_EQ(outbox[0]["account"], "kalvani_reader");
    EXPECT_EQ(outbox[0]["url"], url);
    EXPECT_EQ(outbox[0]["title"], "Складной iPhone: первые фотографии прототипа (via @Kalvani_ru)");
}

// A favourite removed from the favourites list by a swipe over its row and a tap on the delete
// button that the swipe shows; the cloud list forgets it, and a restart shows the same list.
TEST_F(SimulatorTest, AFavouriteIsSwipedOutOfTheListAndStaysOutAfterARestart) {
    ASSERT_EQ(start(), std::nullopt) << err_.str();
    out_.str("");
    ASSERT_EQ(runScriptFile(*simulator_, "favorite_swipe.txt"), 0) << err_.str() << out_.str();
    const std::string text = out_.str();
    const std::string first = "Презентация Apple сегодня в 21:00";
    const std::string second = "Складной iPhone: первые фотографии прототипа";
    const auto swiped = text.find("   [3] Удалить\n   [4] " + second);
    ASSERT_NE(swiped, std::string::npos) << text;
    EXPECT_NE(text.rfind("   [2] " + first, swiped), std::string::npos) << text;
    const auto removed = text.find("   [1] table, rows 1–1 of 1\n   [2] " + second, swiped);
    ASSERT_NE(removed, std::string::npos) << text;
    EXPECT_EQ(text.find("Удалить", removed), std::string::npos) << text;

    simulator_.reset();
    reset();
    out_.str("");
    ASSERT_EQ(start(), std::nullopt) << err_.str();
    ASSERT_EQ(script("wait 2\ntap 9\n"), 0) << err_.str();
    const std::string restarted = out_.str();
    const auto list = restarted.rfind("phone · portrait · Избранное\n");
    ASSERT_NE(list, std::string::npos) << restarted;
    EXPECT_NE(restarted.find("   [1] table, rows 1–1 of 1\n   [2] " + second, list),
              std::string::npos)
        << restarted;
    EXPECT_EQ(restarted.find(first, list), std::string::npos) << restarted;
    platform::services::CloudKeyValueStore cloud((folder_ / "cloud").string());
    cloud.synchronize();
    EXPECT_EQ(cloud.arrayForKey("FAVORITES_KEY"), std::vector<std::int64_t>{318541});
}

// The article road on a phone: an article of the top news, the next one by a swipe, the
// gallery from a picture of it, paged, and the picture saved into the device's Photos folder.
TEST_F(SimulatorTest, AnArticleLeadsToTheGalleryWhoseSecondPictureIsSaved) {
    ASSERT_EQ(start(), std::nullopt) << err_.str();
    out_.str("");
    ASSERT_EQ(runScriptFile(*simulator_, "article_gallery.txt"), 0) << err_.str() << out_.str();
    const std::string text = out_.str();
    // The first article, titled by its section, with its text and its picture.
    const auto first = text.find("phone · portrait · Apple\n");
    ASSERT_NE(first, std::string::npos) << text;
    EXPECT_NE(text.find("   Презентация Apple сегодня в 21:00: следим в Live\n", first),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("   [6] [image ", first), std::string::npos) << text;
    // Swiped to the next one: its section, its headline, its two pictures further down.
    const auto next = text.find("phone · portrait · iOS\n", first);
    ASSERT_NE(next, std::string::npos) << text;
    EXPECT_NE(text.find("   Складной iPhone: первые фотографии прототипа\n", next),
              std::string::npos)
        << text;
    const auto scrolled = text.find("[5] web page, offset 300 of ", next);
    ASSERT_NE(scrolled, std::string::npos) << text;
    const std::regex picture(R"(\[image [0-9a-f]{32}\.(jpg|png) 300x187\.5\])");
    const std::string scrolledScreen =
        text.substr(scrolled, text.find("phone · ", scrolled) - scrolled);
    EXPECT_EQ(
        std::distance(std::sregex_iterator(scrolledScreen.begin(), scrolledScreen.end(), picture),
                      std::sregex_iterator()),
        2)
        << scrolledScreen;
    // The gallery on its black bar: the tapped picture first, then the second by a swipe.
    const auto gallery = text.find(
        "phone · portrait · 1 из 2\n── navigation bar\n"
        "   [1] Назад   1 из 2   [2] Сохранить\n── content\n"
        "   [3] pages, 1 of 2\n   [image ",
        scrolled);
    ASSERT_NE(gallery, std::string::npos) << text;
    const auto paged = text.find("phone · portrait · 2 из 2\n", gallery);
    ASSERT_NE(paged, std::string::npos) << text;
    EXPECT_NE(text.find("   [3] pages, 2 of 2\n", paged), std::string::npos) << text;
    // Saved: the library names the file, the overlay confirms, then goes.
    const auto saved =
        text.find("saved to photos: IMG_0001.png\nphone · portrait · 2 из 2\n", paged);
    ASSERT_NE(saved, std::string::npos) << text;
    const auto status = text.find("── over it\n   status: Сохранено!\n", saved);
    ASSERT_NE(status, std::string::npos) << text;
    const auto gone = text.find("phone · portrait · 2 из 2\n", status);
    ASSERT_NE(gone, std::string::npos) << text;
    EXPECT_EQ(text.find("Сохранено!", gone), std::string::npos) << text;
    // Back on the article, where it was.
    const auto back = text.rfind("phone · portrait · ");
    EXPECT_EQ(text.find("phone · portrait · iOS\n", back), back) << text;
    EXPECT_NE(text.find("[5] web page, offset 300 of ", back), std::string::npos) << text;

    // The saved file is the article's second picture, pixel for pixel.
    const auto savedPicture = platform::graphics::Bitmap::imageWithContentsOfFile(
        (folder_ / "device" / "Photos" / "IMG_0001.png").string());
    const auto original = platform::graphics::Bitmap::imageWithContentsOfFile(
        kalvani::testing::sourceDir() +
        "/demo-site/data/files/forum/images/2026/12/iphone-fold-2.png");
    ASSERT_TRUE(savedPicture);
    ASSERT_TRUE(original);
    EXPECT_EQ(savedPicture->pixelWidth(), original->pixelWidth());
    EXPECT_EQ(savedPicture->pixelHeight(), original->pixelHeight());
    EXPECT_TRUE(savedPicture->rgba() == original->rgba());
    EXPECT_EQ(std::distance(fs::directory_iterator(folder_ / "device" / "Photos"),
                            fs::directory_iterator()),
              1);
}

TEST_F(SimulatorTest, AScriptStopsAtItsFirstBadLineNamingIt) {
    ASSERT_EQ(start(), std::nullopt);
    out_.str("");
    EXPECT_EQ(script("show\n# fine\ntap 99\nshow\n"), 1);
    EXPECT_EQ(err_.str(), "the screen shows no element 99 (1 to 10)\nscript:3: stopped: tap 99\n");
    EXPECT_EQ(screens(), 1);
}

TEST_F(SimulatorTest, KeepGoingRunsOnButStillFails) {
    ASSERT_EQ(start(DeviceKind::Phone, /*keepGoing=*/true), std::nullopt);
    out_.str("");
    EXPECT_EQ(script("fly away\nshow\nwait forever\nshow\n"), 1);
    EXPECT_NE(
        err_.str().find("unknown command \"fly\" (help lists the commands)\nscript:1: fly away\n"),
        std::string::npos)
        << err_.str();
    EXPECT_NE(err_.str().find("script:3: wait forever"), std::string::npos);
    EXPECT_EQ(screens(), 2);
}

TEST_F(SimulatorTest, BackgroundRefusesTouchesAndAPushBringsTheApplicationBack) {
    ASSERT_EQ(start(), std::nullopt);
    out_.str("");
    EXPECT_EQ(script("background\n"), 0);
    EXPECT_NE(out_.str().find("phone · portrait · home screen"), std::string::npos);
    EXPECT_EQ(script("tap 2\n"), 1);
    EXPECT_NE(err_.str().find("the application is in the background"), std::string::npos);
    out_.str("");
    EXPECT_EQ(script("push 318541\nwait 1\n"), 0) << err_.str();
    // The article of the push is pushed over the list: the bar offers the way back.
    const std::string text = out_.str();
    const auto bar = text.find("── navigation bar\n");
    ASSERT_NE(bar, std::string::npos) << text;
    EXPECT_NE(text.find("[1] Назад", bar), std::string::npos) << text;
}

// The phone's lists as a person reads them: pictures filled in, the all-news filter, loading
// to the source's last page, and a pull that refreshes.
TEST_F(SimulatorTest, TheListsFillLoadMoreFilterAndRefresh) {
    ASSERT_EQ(start(), std::nullopt) << err_.str();
    out_.str("");
    EXPECT_EQ(script("wait 2\n"), 0) << err_.str();
    EXPECT_EQ(out_.str().find("[no image"), std::string::npos) << out_.str();
    EXPECT_NE(out_.str().find("[3] Презентация Apple сегодня в 21:00: следим в Live · "),
              std::string::npos);

    // Scrolled to its end, the list loads until the top source has no page left.
    out_.str("");
    EXPECT_EQ(script("scroll 2 5000\n"), 0) << err_.str();
    EXPECT_NE(out_.str().find("[2] table, rows 9–12 of 12, offset "), std::string::npos)
        << out_.str();
    // A pull refreshes the first page, and the list may load more again.
    out_.str("");
    EXPECT_EQ(script("pull 2\n"), 0) << err_.str();
    EXPECT_NE(out_.str().find("[2] table, rows 1–4 of 13\n"), std::string::npos) << out_.str();

    out_.str("");
    EXPECT_EQ(script("tap 8\ntap 2\n"), 0) << err_.str();
    const std::string text = out_.str();
    const auto filtered = text.find(
        "phone · portrait · Новости\n"
        "── navigation bar\n"
        "   [1] Все   [2] Mac (selected)   [3] iOS   [4] Cydia\n"
        "── content\n   [5] table, rows 1–4 of ");
    ASSERT_NE(filtered, std::string::npos) << text;
    EXPECT_NE(text.find("[6] macOS 27: как вернуть старый вид Finder", filtered), std::string::npos)
        << text;
}

TEST_F(SimulatorTest, TheSettingsButtonOpensTheSettingsOverTheList) {
    ASSERT_EQ(start(), std::nullopt) << err_.str();
    out_.str("");
    EXPECT_EQ(script("tap 1\n"), 0) << err_.str();
    EXPECT_EQ(out_.str().rfind("phone · portrait · Настройки\n", 0), 0u) << out_.str();
}

// Whatever the lines, the simulator answers each with a screen or one line, and never fails.
TEST_F(SimulatorTest, OddSequencesNeverBreakIt) {
    ASSERT_EQ(start(DeviceKind::Phone, /*keepGoing=*/true), std::nullopt);
    const std::string lines =
        "tap 4\ntap 1\ntap 1\nback\nback\ndouble-tap 1\nswipe left\nswipe down 1\n"
        "drag 1 0 -500\nscroll 1 100000\npull 1\ntype 1 hello\\n\nrotate upside-down\n"
        "rotate landscape-right\nrotate portrait\ntap 319 479\ntap 320 0\nwait 0\nwait 86400\n"
        "push -1 active\npush 0\nbackground\nbackground\nactivate\nactivate\nnetwork cellular\n"
        "screenshot " +
        (folder_ / "no" / "folder" / "x.png").string() + "\n\t\n#\nhelp\n";
    EXPECT_EQ(script(lines), 1);  // some lines are bad, each said so
    EXPECT_NE(out_.str().find("phone · portrait"), std::string::npos);
}

TEST_F(SimulatorTest, PastePrintsWhatThePasteboardHolds) {
    ASSERT_EQ(start(), std::nullopt) << err_.str();
    out_.str("");
    EXPECT_EQ(script("paste\n"), 0);
    platform::services::Pasteboard::general().setString("http://site/t=1");
    simulator_->execute("paste");
    EXPECT_EQ(out_.str(), "pasteboard: (empty)\npasteboard: \"http://site/t=1\"\n");
}

// A tablet whose cloud folder holds a favourite that another device of the user marked shows
// it in its favourites section after its update at launch.
TEST_F(SimulatorTest, ATabletShowsTheCloudsFavouriteAfterItsUpdate) {
    platform::AppContainer::setCloudFolder((folder_ / "cloud").string());
    kalvani::FavoriteManager::updateIcloudWithAction(
        [](std::vector<std::int64_t>& list) { list.push_back(318541); });
    reset();
    ASSERT_EQ(start(DeviceKind::Tablet), std::nullopt) << err_.str();
    out_.str("");
    ASSERT_EQ(runScriptFile(*simulator_, "cloud_favorite_tablet.txt"), 0) << err_.str();
    const std::string title = "Складной iPhone: первые фотографии прототипа";  // thread 318541
    const std::string text = out_.str();
    const auto favourites = text.rfind("tablet · portrait · ");
    // One favourite: a page of its own, padded with blank items.
    EXPECT_NE(text.find("   pages, 1 of 1\n   [1] 2×2 · " + title, favourites), std::string::npos)
        << text;
}

// A phone and a tablet of one user share the cloud folder: the favourite marked on the phone is
// in the tablet's favourites section after the tablet's next update.
TEST_F(SimulatorTest, AFavouriteMarkedOnThePhoneAppearsOnTheTablet) {
    ASSERT_EQ(start(DeviceKind::Phone, /*keepGoing=*/false, "phone"), std::nullopt) << err_.str();
    ASSERT_EQ(runScriptFile(*simulator_, "cloud_favorite_phone.txt"), 0) << err_.str();
    const std::string title = "Складной iPhone: первые фотографии прототипа";  // thread 318541
    const auto marked = out_.str().rfind("phone · portrait · ");
    EXPECT_NE(out_.str().find("Убрать из избранного", marked), std::string::npos) << out_.str();
    simulator_.reset();
    reset();

    out_.str("");
    ASSERT_EQ(start(DeviceKind::Tablet, /*keepGoing=*/false, "tablet"), std::nullopt) << err_.str();
    ASSERT_EQ(runScriptFile(*simulator_, "cloud_favorite_tablet.txt"), 0) << err_.str();
    const std::string text = out_.str();
    const auto favourites = text.rfind("tablet · portrait · ");
    // One favourite: a page of its own, padded with blank items.
    EXPECT_NE(text.find("   pages, 1 of 1\n   [1] 2×2 · " + title, favourites), std::string::npos)
        << text;
}

// A reader over-scrolls an article into its comments, answers the last one after logging in
// when asked, and finds the reply at the end of the thread.
TEST_F(SimulatorTest, AReplyWrittenAfterTheLoginIsTheLastComment) {
    ASSERT_EQ(start(), std::nullopt) << err_.str();
    out_.str("");
    ASSERT_EQ(runScriptFile(*simulator_, "comment_reply.txt"), 0) << err_.str() << out_.str();
    const std::string text = out_.str();
    const std::string dash = "\u00a0\u00a0-\u00a0\u00a0";  // between a comment's author and date
    EXPECT_NE(text.find("] table, rows 1–6 of 20\n   [6] iMaxim" + dash), std::string::npos)
        << "the first page of comments under the article\n"
        << text;
    const auto login = text.find("Вход на форум");
    ASSERT_NE(login, std::string::npos) << "the first Answer asked for the login\n" << text;
    EXPECT_EQ(text.find("Вход на форум", text.find("[3] Отправить")), std::string::npos)
        << "the second Answer opened the composer\n"
        << text;

    const std::string last = text.substr(text.rfind("phone · portrait · "));
    EXPECT_NE(last.find("] table, rows 41–46 of 46, offset"), std::string::npos) << last;
    const std::string reply =
        "       Дед Макар\n       Согласен, подождём осени [image icon_smile "
        "13x13]\n   Потяните, чтобы загрузить ещё\n";
    const auto author = last.find("] demo" + dash);
    ASSERT_NE(author, std::string::npos) << last;
    EXPECT_EQ(last.find(reply, author), last.find('\n', author) + 1) << last;
    EXPECT_LT(last.find("] Дед Макар" + dash), author) << "the reply follows the answered comment";

    EXPECT_EQ(text.find("demo123"), std::string::npos) << "the password never shows";
    EXPECT_EQ(err_.str(), "");
}

// The same road in an interactive session: the real clock, animations taking their time. The
// sent reply comes into view, whatever the order in which the reload's steps end.
TEST_F(SimulatorTest, OnTheRealClockTheSentReplyComesIntoView) {
    ASSERT_EQ(start(DeviceKind::Phone, false, "device", Simulator::Mode::Interactive), std::nullopt)
        << err_.str();
    std::ifstream file(kalvani::testing::sourceDir() + "/tests/app/scripts/comment_reply.txt");
    ASSERT_TRUE(file);
    std::string line;
    while (std::getline(file, line)) {
        std::string error;
        ASSERT_EQ(simulator_->execute(line, &error), Simulator::Outcome::Done) << line << error;
    }
    // The reload and its scroll run on delays of their own: wait for the reply, not for a time.
    const std::string reply = "Согласен, подождём осени";
    for (int step = 0; step < 60 && simulator_->snapshot().text.find(reply) == std::string::npos;
         ++step)
        ASSERT_EQ(simulator_->execute("wait 0.5"), Simulator::Outcome::Done);
    const std::string last = simulator_->snapshot().text;
    EXPECT_NE(last.find(reply), std::string::npos) << last;
    EXPECT_NE(last.find("] demo\u00a0\u00a0-\u00a0\u00a0"), std::string::npos) << last;
    EXPECT_EQ(err_.str(), "");
}

// `type` goes only into a text field: on anything else it says so and touches nothing (a tap
// there would open a row, or send a form, and the text would go wherever the focus was).
TEST_F(SimulatorTest, TypeRefusesAnElementThatIsNotATextField) {
    ASSERT_EQ(start(), std::nullopt) << err_.str();
    out_.str("");
    EXPECT_EQ(script("type 3 hello\nshow\n"), 1);
    EXPECT_EQ(err_.str(), "element 3 is not a text field\nscript:1: stopped: type 3 hello\n");
    EXPECT_EQ(screens(), 0) << "the row was not tapped:\n" << out_.str();

    // A text field still takes it.
    err_.str("");
    EXPECT_EQ(script("tap 1\nscroll 2 400\ntap 9\ntype 3 demo\n"), 0) << err_.str();
    EXPECT_NE(out_.str().rfind("[3] text field \"demo\" (typing)"), std::string::npos)
        << out_.str();
}

// `back` presses the front screen's own back button, also a popup's over its screen.
TEST_F(SimulatorTest, BackClosesAPopupThroughItsOwnBackButton) {
    ASSERT_EQ(start(), std::nullopt) << err_.str();
    ASSERT_EQ(script("tap 1\nscroll 2 400\n"), 0) << err_.str();
    const std::string settings = simulator_->snapshot().text;
    for (const char* row : {"tap 9", "tap 11"}) {  // Войти (the login), О программе
        out_.str("");
        ASSERT_EQ(script(std::string(row) + "\n"), 0) << err_.str();
        ASSERT_NE(out_.str().find("] Назад"), std::string::npos) << out_.str();
        EXPECT_EQ(script("back\n"), 0) << row << ": " << err_.str();
        EXPECT_EQ(simulator_->snapshot().text, settings) << row;
    }
}

// A script that needs a new device (a login it makes, no rating prompt yet) says so at its
// start on a device folder that was used before: it stops there, before anything is sent.
TEST_F(SimulatorTest, AReplyScriptRunTwiceOnOneDeviceStopsAtItsStartTheSecondTime) {
    ASSERT_EQ(start(), std::nullopt) << err_.str();
    ASSERT_EQ(runScriptFile(*simulator_, "comment_reply.txt"), 0) << err_.str() << out_.str();
    simulator_.reset();
    reset();

    ASSERT_EQ(start(), std::nullopt) << err_.str();
    out_.str("");
    EXPECT_EQ(runScriptFile(*simulator_, "comment_reply.txt"), 1);
    const std::string home = (folder_ / "device").string();
    EXPECT_EQ(err_.str().rfind("this needs a fresh device folder, and " + home +
                                   " was used before (--home \"$(mktemp -d)\" gives a new one)\n"
                                   "comment_reply.txt:4: stopped: require fresh-device ",
                               0),
              0u)
        << err_.str();
    const std::string said = err_.str();
    EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 2) << said;
    EXPECT_EQ(screens(), 0) << out_.str();
}

// The bundled site serves a device folder on the same port every session, so what one session
// stored still answers in the next; a port taken by something else gives way to a free one for
// that run, said in one line.
TEST_F(SimulatorTest, TheBundledSiteKeepsItsAddressForADeviceFolder) {
    const auto siteUrl = [] { return platform::Bundle::main().infoValue("siteBaseUrl"); };
    // The folder remembers a port that no other test process running beside this one uses
    // (a new folder's first choice is one fixed port, which they may hold).
    {
        const int probe = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        ASSERT_GE(probe, 0);
        sockaddr_in any{};
        any.sin_family = AF_INET;
        any.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ASSERT_EQ(::bind(probe, reinterpret_cast<sockaddr*>(&any), sizeof any), 0);
        socklen_t length = sizeof any;
        ASSERT_EQ(::getsockname(probe, reinterpret_cast<sockaddr*>(&any), &length), 0);
        ::close(probe);
        fs::create_directories(folder_ / "device/Library/Simulator");
        kalvani::testing::writeFile(folder_ / "device/Library/Simulator/site-port",
                                    std::to_string(ntohs(any.sin_port)) + "\n");
    }
    ASSERT_EQ(start(), std::nullopt) << err_.str();
    const auto first = siteUrl();
    ASSERT_TRUE(first);
    const auto kept = kalvani::testing::readFile(folder_ / "device/Library/Simulator/site-port");
    EXPECT_EQ(*first, "http://127.0.0.1:" + kept.substr(0, kept.size() - 1));
    simulator_.reset();
    reset();

    ASSERT_EQ(start(), std::nullopt) << err_.str();
    EXPECT_EQ(siteUrl(), first);
    EXPECT_EQ(out_.str().find("note:"), std::string::npos) << out_.str();
    simulator_.reset();
    reset();

    // Something else listens on the port meanwhile.
    const int taken = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    ASSERT_GE(taken, 0);
    const int yes = 1;  // the site's last connections may still wait on the port
    ::setsockopt(taken, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<std::uint16_t>(std::stoi(kept)));
    ASSERT_EQ(::bind(taken, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(::listen(taken, 1), 0);
    out_.str("");
    ASSERT_EQ(start(), std::nullopt) << err_.str();
    ::close(taken);
    EXPECT_NE(siteUrl(), first);
    EXPECT_EQ(out_.str().rfind("note: the demo site's port " + kept.substr(0, kept.size() - 1) +
                                   " is taken; it serves on port ",
                               0),
              0u)
        << out_.str();
    EXPECT_EQ(kalvani::testing::readFile(folder_ / "device/Library/Simulator/site-port"), kept)
        << "the device keeps its port for the next session";
}

// A favourite whose pictures were not on the device when a session ended gets them in the
// next session on the same device folder: their stored addresses still answer.
TEST_F(SimulatorTest, AFavouritesPicturesArriveInALaterSession) {
    ASSERT_EQ(start(), std::nullopt) << err_.str();
    // Marked a favourite, then the offline pictures deleted while offline.
    ASSERT_EQ(script("wait 1\npush 318541\nwait 1\ntap 7\nwait 1\nnetwork offline\nback\n"
                     "tap 1\ntap 7\ntap 2\nwait 1\n"),
              0)
        << err_.str() << out_.str();
    ASSERT_NE(out_.str().rfind("Очистить (0 статей, 0 б)"), std::string::npos) << out_.str();
    simulator_.reset();
    reset();

    ASSERT_EQ(start(), std::nullopt) << err_.str();
    out_.str("");
    ASSERT_EQ(script("network wifi\npull 2\nwait 2\ntap 9\n"), 0) << err_.str();
    const std::string favourites = simulator_->snapshot().text;
    EXPECT_NE(favourites.find("[2] Складной iPhone: первые фотографии прототипа · "),
              std::string::npos)
        << favourites;
    EXPECT_EQ(favourites.find("[no image"), std::string::npos) << favourites;
    EXPECT_NE(favourites.find("[image "), std::string::npos) << favourites;
}

// A picture's file in a folder that does not exist: the message says so.
TEST_F(SimulatorTest, AScreenshotIntoAMissingFolderSaysWhy) {
    ASSERT_EQ(start(), std::nullopt) << err_.str();
    const std::string folder = (folder_ / "nodir").string();
    EXPECT_EQ(script("screenshot " + folder + "/x.png\n"), 1);
    EXPECT_EQ(err_.str().substr(0, err_.str().find('\n')),
              "cannot write " + folder + "/x.png (the folder " + folder + " does not exist)");
    fs::create_directories(folder);
    err_.str("");
    out_.str("");
    EXPECT_EQ(script("screenshot " + folder + "/x.png\n"), 0) << err_.str();
    EXPECT_EQ(out_.str(), "picture: " + folder + "/x.png\n");
    EXPECT_TRUE(fs::exists(folder + "/x.png"));
}

// What a run of the program on a script took: its exit status, its standard error and the
// peak of its resident memory (from wait4).
struct ProgramRun {
    int status = -1;
    std::string err;
    long peakKilobytes = 0;
};

ProgramRun runProgram(const fs::path& folder, const fs::path& scriptFile) {
    const fs::path errFile = folder / "err.txt";
    const std::string home = (folder / "device").string();
    const std::string cloud = (folder / "cloud").string();
    const pid_t child = ::fork();
    if (child == 0) {
        const int err = ::open(errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        const int null = ::open("/dev/null", O_RDWR | O_CLOEXEC);
        ::dup2(null, STDIN_FILENO);
        ::dup2(null, STDOUT_FILENO);
        ::dup2(err, STDERR_FILENO);
        ::execl(KALVANI_PROGRAM, KALVANI_PROGRAM, "--home", home.c_str(), "--cloud", cloud.c_str(),
                "--script", scriptFile.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ProgramRun run;
    int status = 0;
    rusage usage{};
    if (child > 0 && ::wait4(child, &status, 0, &usage) == child) {
        run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        run.peakKilobytes = usage.ru_maxrss;
    }
    run.err = kalvani::testing::readFile(errFile);
    return run;
}

// One 64 MB line is refused with one message, without ever being held whole: the program's
// peak memory stays that of a run with a short bad line.
TEST(SimulatorProgramTest, AHugeLineIsRefusedWithOneMessageAndLittleMemory) {
    const fs::path folder =
        fs::temp_directory_path() / ("kalvani_huge_line_" + std::to_string(::getpid()));
    fs::remove_all(folder);
    fs::create_directories(folder);
    kalvani::testing::writeFile(folder / "short.txt", "show\nfly away\nshow\n");
    const ProgramRun shortRun = runProgram(folder, folder / "short.txt");
    ASSERT_EQ(shortRun.status, 1) << shortRun.err;

    constexpr std::size_t kHuge = 64u << 20;
    {
        std::ofstream file(folder / "huge.txt", std::ios::binary);
        file << "show\n";
        const std::string block(1 << 20, 'x');
        for (std::size_t i = 0; i < kHuge / block.size(); ++i) file << block;
        file << "\nshow\n";
    }
    fs::remove_all(folder / "device");
    const ProgramRun hugeRun = runProgram(folder, folder / "huge.txt");
    EXPECT_EQ(hugeRun.status, 1);
    EXPECT_EQ(hugeRun.err, (folder / "huge.txt").string() +
                               ":2: stopped: the line is longer than 65536 bytes\n");
    EXPECT_LT(hugeRun.peakKilobytes, shortRun.peakKilobytes + 16 * 1024)
        << "a 64 MB line raised the peak from " << shortRun.peakKilobytes << " kB to "
        << hugeRun.peakKilobytes << " kB";
    fs::remove_all(folder);
}

TEST_F(SimulatorTest, TheTabletStartsIntoItsMagazine) {
    ASSERT_EQ(start(DeviceKind::Tablet), std::nullopt) << err_.str();
    const std::string text = out_.str();
    EXPECT_NE(text.find("tablet · portrait · "), std::string::npos) << text;
    EXPECT_NE(text.find("] pages, 1 of "), std::string::npos) << text;
    EXPECT_NE(text.find("] Разделы"), std::string::npos) << text;
    EXPECT_EQ(err_.str(), "");
}

}  // namespace
}  // namespace kalvani::app
