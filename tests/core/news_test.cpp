/*
 * Tests News, the article item: rendering its page from a style template with $NAME$ tokens,
 * copying it, filling it from server records and stored posts, loading its full text, and watching
 * for its preview picture. The fixture supplies a demo site (site_) that serves news and image
 * files, restartAs to switch the device, and advance to move the clock that delayed checks run on.
 * A recording delegate notes each report and whether it came off the main thread; tests run the
 * main executor with pump until a count is reached, or with comesTrueSoon to show that a report
 * does not come. Loading reports twice for an item that has text (at once, then after image
 * downloads) and once, after a fetch, for an item without.
 */
#include "core/news.h"

#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "core/custom_url_cache.h"
#include "core/image.h"
#include "core/local_model.h"
#include "core/news_delegate.h"
#include "core/post.h"
#include "core/post_image_extractor.h"
#include "core/post_server_entity.h"
#include "core/server.h"
#include "core/settings.h"
#include "core/synchronizer.h"
#include "demo_site/demo_site.h"
#include "platform/data/managed_object_context.h"
#include "platform/foundation/app_container.h"
#include "platform/foundation/bundle.h"
#include "platform/foundation/device.h"
#include "platform/foundation/file_manager.h"
#include "platform/foundation/main_executor.h"
#include "platform/foundation/notification_center.h"
#include "platform/net/url_request.h"
#include "platform/services/network_status.h"
#include "tests/support/core/app_fixture.h"
#include "tests/support/main_pump.h"

namespace kalvani {
namespace {

using platform::FileManager;
using platform::services::NetworkKind;
using platform::services::NetworkStatus;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::Not;

// The notification a waiting item observes; posting it schedules that item's check of its preview
// file.
constexpr const char* kPreviewNotification = "NotificationImagePreviewGenerated";
// Path of the demo site's script that answers a thread's head post.
constexpr const char* kItemNews = "/forum/app/get_news.php";
// Image paths served by the demo site; the fetched head post of thread 318541 refers to
// kItemImageA.
constexpr const char* kItemImageA = "/forum/images/2026/12/iphone-fold-1.jpg";
constexpr const char* kItemImageB = "/forum/images/2026/12/mac-studio.jpg";
constexpr const char* kImageC = "/forum/images/2026/12/watch-ultra.jpg";

// Records the delegate calls; they must all arrive on the main thread.
class RecordingDelegate : public NewsDelegate {
  public:
    // Keeps the text the item had when told, so a test can check the item was filled before the
    // report.
    void newsDidLoadFullText(const std::shared_ptr<News>& news) override {
        record(news);
        std::lock_guard lock(mutex_);
        textsSeen_.push_back(news->text());
        ++loads;
    }
    void newsDidGenerateImagePreview(const std::shared_ptr<News>& news) override {
        record(news);
        ++previews;
    }
    std::vector<std::optional<std::string>> textsSeen() {
        std::lock_guard lock(mutex_);
        return textsSeen_;
    }

    // Atomic because the main thread reads them while a misrouted report could write them from
    // another thread.
    std::atomic<int> loads{0};
    std::atomic<int> previews{0};
    // Counts reports made off the main thread; tests that check it expect zero.
    std::atomic<int> offMain{0};
    // Only compared by address with the expected item, never dereferenced.
    std::atomic<const News*> lastNews{nullptr};

  private:
    void record(const std::shared_ptr<News>& news) {
        if (!platform::MainExecutor::shared().isMainThread()) ++offMain;
        lastNews = news.get();
    }
    std::mutex mutex_;
    std::vector<std::optional<std::string>> textsSeen_;
};

class NewsTest : public testing::SiteAppFixture {
  protected:
    // The application starts again on the same container as this device, turned so.
    void useDevice(bool tablet, int orientation) {
        // restartAs starts the application again on the same container; in the tests below
        // orientations 1 and 2 give the portrait widths and 3 and 4 the landscape ones.
        restartAs(tablet ? platform::DeviceFacts::tablet() : platform::DeviceFacts::phone());
        platform::Device::setStatusBarOrientation(orientation);
    }
    std::string url(const std::string& sitePath) const { return site_.baseUrl() + sitePath; }

    static std::shared_ptr<News> newsWithText(std::string text) {
        auto news = News::create();
        news->setText(std::move(text));
        return news;
    }
    static std::shared_ptr<Post> insertPost(LocalModel& model, std::int64_t threadId,
                                            bool favorite = false) {
        // Inserted into the model's context without saving.
        auto post = model.managedObjectContext()->insertNewObject<Post>("Post");
        post->setThreadId(threadId);
        post->setFavorite(favorite);
        return post;
    }
    static std::string absolute(const std::string& relative) {
        // The result is dereferenced unchecked, so the relative paths passed here must resolve.
        return *PostImageExtractor::absolutePath(relative);
    }
    static void makeFile(const std::string& relative) {
        const std::string path = absolute(relative);
        // An ASSERT in this helper ends only the helper on failure, not the calling test.
        ASSERT_TRUE(FileManager::createDirectories(path.substr(0, path.rfind('/'))));
        // The content is a placeholder; only the file's presence matters to the checks.
        ASSERT_TRUE(FileManager::writeFileAtomically(path, "png"));
    }
    static void postPreviewNotification() {
        platform::NotificationCenter::defaultCenter().post(kPreviewNotification);
    }
    // Serves the main executor for a short while and answers whether `condition` came true:
    // for checking that a report does not come.
    static bool comesTrueSoon(const std::function<bool()>& condition) {
        // Waits at most 0.3 seconds; false means the condition never held in that time.
        return testing::pump(condition, 0.3);
    }
};

// ---- the article page -----------------------------------------------------------------------

TEST_F(NewsTest, PhonePortraitPageIsTheTemplateWithEveryTokenFilled) {
    // Phone, portrait, font step 0, left alignment: text 12px, title 16, author and date 10, side
    // padding 0, media width 300.
    useDevice(false, 1);
    Settings settings;
    settings.setFontSize(0);
    settings.setJustifyAlignment(false);
    auto news = newsWithText("<p>Текст</p>");
    news->setTitle("Заголовок");
    news->setUsername("Автор");
    news->setTimestamp(platform::Date{1797225600});
    const std::string date = News::stringFromDate(platform::Date{1797225600});

    const std::string css =
        "html {-webkit-text-size-adjust: none;}"
        "body {font-size:12px; font-family:Georgia; text-align:left; padding:0px 0px 0px 0px; "
        "word-wrap:break-word; overflow:hidden;}"
        "code {text-align:left;}"
        "img {max-width:300px; display:block; margin-left:auto; margin-right:auto; "
        "margin-top:5px;}"
        "iframe {max-width:300px; display:block; margin-left:auto; margin-right:auto;}"
        "object {max-width:300px; display:block; margin-left:auto; margin-right:auto;}"
        ".title {font-size:16px; font-weight:bold; text-align:left;}"
        ".pds-box {max-width:300px; display:block; margin-left:auto; margin-right:auto;}"
        ".author {font-size:10px; font-family:Helvetica; color:#626262; "
        "padding:4px 0px 0px 0px;}"
        ".date {font-size:10px; font-family:Helvetica; color:#626262; "
        "padding:0px 0px 4px 0px;}";
    // html wraps the style sheet and body in html, head and body tags; bodyHtml has the same
    // content without them.
    EXPECT_EQ(news->html(), "<html><head><style type=\"text/css\">" + css +
                                "</style></head><body><div class=\"title\">Заголовок</div>"
                                "<div class=\"author\">Автор</div><div class=\"date\">" +
                                date + "</div><p>Текст</p></body></html>");
    EXPECT_EQ(news->bodyHtml(), "<style type=\"text/css\">" + css +
                                    "</style><div class=\"title\">Заголовок</div>"
                                    "<div class=\"author\">Автор</div><div class=\"date\">" +
                                    date + "</div><p>Текст</p>");
}

// The text size is a base plus 2px per font step (phone 12 + 2 × step, tablet 16 + 2 × step, so
// tablet step 3 gives 22); title, author, date and padding depend only on the idiom.
TEST_F(NewsTest, StyleTokensFollowIdiomOrientationAndFontStep) {
    struct Case {
        bool tablet;
        int orientation;
        int step;
        int maxWidth, text, title, authorAndDate, padding;
    };
    const Case cases[] = {
        // Phone: 300 wide in portrait (upside down too), 460 in landscape (both sides).
        {false, 1, 0, 300, 12, 16, 10, 0},
        {false, 2, 1, 300, 14, 16, 10, 0},
        {false, 3, 2, 460, 16, 16, 10, 0},
        {false, 4, 3, 460, 18, 16, 10, 0},
        {false, 1, 3, 300, 18, 16, 10, 0},
        // Tablet: 680 in portrait, 930 in landscape.
        {true, 1, 0, 680, 16, 24, 13, 40},
        {true, 2, 2, 680, 20, 24, 13, 40},
        {true, 3, 1, 930, 18, 24, 13, 40},
        {true, 4, 3, 930, 22, 24, 13, 40},
        {true, 4, 0, 930, 16, 24, 13, 40},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << (c.tablet ? "tablet" : "phone") << " orientation "
                                          << c.orientation << " step " << c.step);
        useDevice(c.tablet, c.orientation);
        // A throwaway Settings object changes the value that items made afterwards read.
        Settings().setFontSize(c.step);
        auto news = newsWithText("<p>x</p>");
        EXPECT_EQ(news->textFontSize(), c.text);
        EXPECT_EQ(news->titleFontSize(), c.title);
        EXPECT_EQ(news->authorFontSize(), c.authorAndDate);
        EXPECT_EQ(news->dateFontSize(), c.authorAndDate);

        const std::string html = news->html().value();
        const std::string width = "max-width:" + std::to_string(c.maxWidth) + "px;";
        for (const char* rule : {"img {", "iframe {", "object {", ".pds-box {"})
            EXPECT_THAT(html, HasSubstr(rule + width)) << rule;
        EXPECT_THAT(html, HasSubstr("body {font-size:" + std::to_string(c.text) + "px;"));
        const std::string p = std::to_string(c.padding);
        EXPECT_THAT(html, HasSubstr("padding:0px " + p + "px 0px " + p + "px;"));
        EXPECT_THAT(html, HasSubstr(".title {font-size:" + std::to_string(c.title) + "px;"));
        const std::string small = std::to_string(c.authorAndDate);
        EXPECT_THAT(html, HasSubstr(".author {font-size:" + small + "px;"));
        EXPECT_THAT(html, HasSubstr(".date {font-size:" + small + "px;"));
        // No token is left anywhere in the rendered page.
        EXPECT_THAT(html, Not(HasSubstr("$")));
        // The unfilled sheet keeps its tokens but has the side padding of the idiom.
        EXPECT_THAT(news->css(), HasSubstr("font-size:$TEXT_SIZE$px"));
        EXPECT_THAT(news->css(), HasSubstr("padding:0px " + p + "px 0px " + p + "px;"));
    }
}

// The width follows the orientation at the time html() is called, not when the item was made.
TEST_F(NewsTest, TheOrientationIsReadWhenThePageIsRendered) {
    useDevice(true, 1);
    auto news = newsWithText("x");
    EXPECT_THAT(news->html().value(), HasSubstr("img {max-width:680px;"));
    platform::Device::setStatusBarOrientation(3);
    EXPECT_THAT(news->html().value(), HasSubstr("img {max-width:930px;"));
}

TEST_F(NewsTest, JustifySettingChoosesTheBodyAlignment) {
    auto news = newsWithText("x");
    Settings().setJustifyAlignment(true);
    EXPECT_THAT(news->html().value(), HasSubstr("font-family:Georgia; text-align:justify;"));
    Settings().setJustifyAlignment(false);
    EXPECT_THAT(news->html().value(), HasSubstr("font-family:Georgia; text-align:left;"));
    // Code and the title stay left-aligned either way.
    Settings().setJustifyAlignment(true);
    EXPECT_THAT(news->html().value(), HasSubstr("code {text-align:left;}"));
}

// Tokens in the article text are filled as well; MAX_WIDTH's value carries its unit ("300px"),
// since the sheet writes "max-width:$MAX_WIDTH$;".
TEST_F(NewsTest, TokensInTheArticleTextAreReplacedLikeTheTemplatesOwn) {
    useDevice(false, 1);
    Settings().setFontSize(1);
    auto news = newsWithText(
        "[$DATE$|$MAX_WIDTH$|$TEXT_ALIGN$|$TITLE_SIZE$|$TEXT_SIZE$|"
        "$DATE_SIZE$|$AUTHOR_SIZE$]");
    Settings().setJustifyAlignment(true);
    news->setTimestamp(platform::Date{1700000000});
    const std::string date = News::stringFromDate(platform::Date{1700000000});
    // Phone portrait, step 1, justified: width 300px, title 16, text 14, date and author 10.
    EXPECT_THAT(news->html().value(), HasSubstr("[" + date + "|300px|justify|16|14|10|10]"));
    EXPECT_THAT(news->bodyHtml().value(), HasSubstr("[" + date + "|300px|justify|16|14|10|10]"));

    // Without a time stamp the date is empty, in the date line and in the text.
    news->setTimestamp(std::nullopt);
    EXPECT_EQ(news->date(), std::nullopt);
    EXPECT_THAT(news->html().value(), HasSubstr("<div class=\"date\"></div>[|300px|"));
}

TEST_F(NewsTest, TitleAuthorAndTextGoInUnescapedAndAbsentOnesReadNull) {
    // Title and text are pasted verbatim with no HTML escaping; the absent author prints as
    // "(null)".
    auto news = newsWithText("<b>a & b</b>");
    news->setTitle("<i>T</i> & \"q\"");
    EXPECT_THAT(news->html().value(), HasSubstr("<div class=\"title\"><i>T</i> & \"q\"</div>"
                                                "<div class=\"author\">(null)</div>"));
    EXPECT_THAT(news->html().value(), HasSubstr("</div><b>a & b</b></body></html>"));
    // A "%@" in a value is not taken for a slot of the template.
    news->setTitle("50%@");
    EXPECT_THAT(news->html().value(), HasSubstr("<div class=\"title\">50%@</div>"
                                                "<div class=\"author\">(null)</div>"));
}

TEST_F(NewsTest, ImagesGetTheClickHandlerThatNavigatesToTheirOwnAddress) {
    // Only a lowercase "<img" followed by a space gets the handler; "<IMG" and "<img" followed by
    // a newline are left as they are.
    std::string html = "<img src=\"a.png\"><IMG src=\"b\"><img\nsrc=\"c\"><p><img src=\"d\"/>";
    News::insertImageOnClick(html);
    const std::string handler = "<img onclick=\"window.location = this.src + '#image_click';\" ";
    EXPECT_EQ(html, handler + "src=\"a.png\"><IMG src=\"b\"><img\nsrc=\"c\"><p>" + handler +
                        "src=\"d\"/>");

    // The page has it too, and the image list reads the same sources in order.
    auto news = newsWithText(
        "<img src=\"x.jpg\"/><p>t</p><img alt=\"none\"/><img src=\"y.png\"/>"
        "<img src=\"x.jpg\"/>");
    EXPECT_THAT(news->html().value(), HasSubstr(handler + "src=\"x.jpg\"/>"));
    // images() takes each src in page order, keeping repeats and skipping an img without src.
    EXPECT_THAT(news->images(), ElementsAre("x.jpg", "y.png", "x.jpg"));
}

TEST_F(NewsTest, AnItemWithoutTextHasNoPage) {
    auto news = News::create();
    news->setTitle("Только заголовок");
    news->setTimestamp(platform::Date{1700000000});
    EXPECT_EQ(news->html(), std::nullopt);
    EXPECT_EQ(news->bodyHtml(), std::nullopt);
    EXPECT_EQ(news->rawText(), std::nullopt);
    EXPECT_TRUE(news->images().empty());
    // The style sheet does not depend on the text.
    EXPECT_THAT(news->css(), HasSubstr("max-width:$MAX_WIDTH$;"));
}

TEST_F(NewsTest, DisplayDateIsTheApplicationsOneRule) {
    const platform::Date when{1797225600};
    // The class method and date() both use the application's shared display format.
    EXPECT_EQ(News::stringFromDate(when), platform::formatDisplayDate(when));
    auto news = News::create();
    news->setTimestamp(when);
    EXPECT_EQ(news->date(), platform::formatDisplayDate(when));
}

TEST_F(NewsTest, DescriptionNamesThreadAndTitle) {
    auto news = News::create();
    // An absent thread id and title each print as "(null)".
    EXPECT_EQ(news->description(), "News (null) - (null)");
    news->setThreadId(318541);
    news->setTitle("Складной iPhone");
    EXPECT_EQ(news->description(), "News 318541 - Складной iPhone");
}

// ---- copies, records and stored posts -------------------------------------------------------

TEST_F(NewsTest, CopyKeepsTheTwelveFieldsAndSettingsButNotManagerDelegateOrObservation) {
    // copy() duplicates the data fields and settings but gets its own favourite manager and no
    // delegate, and the copy does not observe the preview notification.
    LocalModel model;
    auto post = insertPost(model, 501);
    post->setPreviewImage("images/501/p.png");  // missing: the original observes
    auto original = News::createWithPost(*post);
    original->setForum(2);
    original->setLastedit(platform::Date{10});
    original->setPostId(77);
    original->setPrefix("Mac");
    original->setText("<p>t</p>");
    original->setTimestamp(platform::Date{20});
    original->setTitle("T");
    original->setTop(true);
    original->setUsername("U");
    original->setPreview("P");
    auto delegate = std::make_shared<RecordingDelegate>();
    original->setDelegate(delegate);

    auto copy = original->copy();
    EXPECT_EQ(copy->forum(), 2);
    EXPECT_EQ(copy->lastedit(), platform::Date{10});
    EXPECT_EQ(copy->postId(), 77);
    EXPECT_EQ(copy->prefix(), "Mac");
    EXPECT_EQ(copy->text(), "<p>t</p>");
    EXPECT_EQ(copy->threadId(), 501);
    EXPECT_EQ(copy->timestamp(), platform::Date{20});
    EXPECT_EQ(copy->title(), "T");
    EXPECT_EQ(copy->top(), true);
    EXPECT_EQ(copy->username(), "U");
    EXPECT_EQ(copy->preview(), "P");
    EXPECT_EQ(copy->previewImage(), "images/501/p.png");
    EXPECT_EQ(copy->settings(), original->settings());
    ASSERT_NE(copy->favoriteManager(), nullptr);
    EXPECT_NE(copy->favoriteManager(), original->favoriteManager());
    EXPECT_EQ(copy->delegate(), nullptr);

    // The copy does not watch for the preview picture: only the original reports it.
    auto copyDelegate = std::make_shared<RecordingDelegate>();
    copy->setDelegate(copyDelegate);
    makeFile("images/501/p.png");
    postPreviewNotification();
    // Moves past the one-second delay so the original's scheduled check is due.
    advance(1.0);
    ASSERT_TRUE(testing::pump([&] { return delegate->previews == 1; }));
    // The copy's delegate is given time and still gets no report.
    EXPECT_FALSE(comesTrueSoon([&] { return copyDelegate->previews > 0; }));
}

TEST_F(NewsTest, FillingFromAServerRecord) {
    auto record = std::make_shared<PostServerEntity>();
    record->setThreadId("318541");
    record->setForumId("2");
    record->setDateline("1797225600");
    record->setPrefix("iOS");
    record->setText("<a href=\"u\"><img src=\"u\" /></a><br/><br/>text");
    record->setTitle("Заголовок");
    record->setUsername("Автор");
    record->setPreview("Превью");
    record->setPreviewImage("http://site/previews/70/a.jpg");
    record->setShowOnIndex("1");
    record->setPostId("4816474");

    auto news = News::create();
    news->setPostId(5);
    news->setLastedit(platform::Date{99});
    // String fields are parsed into typed values; "1" in showOnIndex sets top.
    news->fillFromServerPost(record);
    EXPECT_EQ(news->threadId(), 318541);
    EXPECT_EQ(news->forum(), 2);
    EXPECT_EQ(news->timestamp(), platform::Date{1797225600});
    EXPECT_EQ(news->prefix(), "iOS");
    EXPECT_EQ(news->text(), "<a href=\"u\"><img src=\"u\" /></a><br/><br/>text");
    EXPECT_EQ(news->title(), "Заголовок");
    EXPECT_EQ(news->username(), "Автор");
    EXPECT_EQ(news->preview(), "Превью");
    EXPECT_EQ(news->previewImage(), "http://site/previews/70/a.jpg");
    EXPECT_EQ(news->top(), true);
    // The head post's id and the edit time are not taken from records.
    EXPECT_EQ(news->postId(), 5);
    EXPECT_EQ(news->lastedit(), platform::Date{99});

    // When images may not load now the text comes with its images hidden.
    Settings().setLoadImages(false);
    news->fillFromServerPost(record);
    // With images off, each img is hidden with an inline style and the two <br/> after the link
    // are dropped too.
    EXPECT_EQ(news->text(), "<a href=\"u\"><img style=\"display:none\" src=\"u\" /></a>text");
    Settings().setLoadImages(true);
    NetworkStatus::set(NetworkKind::Cellular);  // images only on Wi-Fi, which is off
    news->fillFromServerPost(record);
    EXPECT_THAT(news->text().value(), HasSubstr("display:none"));

    // No record: nothing changes.
    news->fillFromServerPost(nullptr);
    EXPECT_EQ(news->threadId(), 318541);
    EXPECT_EQ(news->title(), "Заголовок");
}

TEST_F(NewsTest, RecordFieldsReadAsNumbersAndFlags) {
    struct Case {
        std::optional<std::string> showOnIndex;
        bool top;
    };
    // top is set only by the exact string "1": " 1", "2", an empty string or an absent value all
    // give false.
    for (const Case& c : {Case{"1", true}, Case{"0", false}, Case{std::nullopt, false},
                          Case{" 1", false}, Case{"2", false}, Case{"", false}}) {
        auto record = std::make_shared<PostServerEntity>();
        record->setShowOnIndex(c.showOnIndex);
        auto news = News::create();
        news->fillFromServerPost(record);
        EXPECT_EQ(news->top(), c.top) << c.showOnIndex.value_or("<absent>");
    }

    auto record = std::make_shared<PostServerEntity>();
    // The id is parsed as an integer despite the leading space and trailing letters;
    // 9007199254740993 is 2^53 + 1, which a double would round to its neighbour.
    record->setThreadId(" 9007199254740993xyz");  // beyond a double's exact range
    record->setForumId("42");
    record->setPrefix("iOS");
    auto news = News::create();
    news->setText("old");
    news->fillFromServerPost(record);
    EXPECT_EQ(news->threadId(), 9007199254740993LL);
    EXPECT_EQ(news->forum(), 42);
    // The forum decides the prefix, overriding the record's "iOS".
    EXPECT_EQ(news->prefix(), "Cydia");  // forum 42 is the Cydia section
    // Absent fields come in absent (the text too); an absent date line is 1970.
    EXPECT_EQ(news->text(), std::nullopt);
    EXPECT_EQ(news->title(), std::nullopt);
    EXPECT_EQ(news->timestamp(), platform::Date{0});

    // A negative id parses as such, and an absent forum reads 0 rather than staying unset.
    record->setThreadId("-12");
    record->setForumId(std::nullopt);
    news->fillFromServerPost(record);
    EXPECT_EQ(news->threadId(), -12);
    EXPECT_EQ(news->forum(), 0);
}

TEST_F(NewsTest, FromAStoredPostAndFromAThreadId) {
    auto shared = std::make_shared<LocalModel>();
    // createWithThreadId looks in the shared model, so it is registered before the write and drain
    // runs the merge.
    LocalModel::setShared(shared);
    {
        LocalModel writer;
        auto post = insertPost(writer, 318541);
        post->setForum(2);
        post->setLastedit(platform::Date{1797226000});
        post->setPostId(4816474);
        post->setPrefix("iOS");
        post->setTimestamp(platform::Date{1797225600});
        post->setText("<p>stored</p>");
        post->setTitle("Ordinary");
        post->setTop(true);
        post->setUsername("Автор");
        post->setPreview("Превью");
        post->setPreviewImage("images/318541/p.jpg");
        // A favourite copy of the same thread and a favourite-only thread.
        insertPost(writer, 318541, true)->setTitle("Favourite copy");
        insertPost(writer, 318542, true)->setTitle("Only a favourite");
        writer.saveContext();
    }
    testing::drain();  // the merge into the shared model

    auto post = shared->postByThreadId(318541);
    ASSERT_NE(post, nullptr);
    // Both ways of building an item must give the same twelve fields from the stored,
    // non-favourite row.
    for (const auto& news : {News::createWithPost(*post), News::createWithThreadId(318541)}) {
        EXPECT_EQ(news->threadId(), 318541);
        EXPECT_EQ(news->forum(), 2);
        EXPECT_EQ(news->lastedit(), platform::Date{1797226000});
        EXPECT_EQ(news->postId(), 4816474);
        EXPECT_EQ(news->prefix(), "iOS");
        EXPECT_EQ(news->timestamp(), platform::Date{1797225600});
        EXPECT_EQ(news->text(), "<p>stored</p>");
        EXPECT_EQ(news->title(), "Ordinary");
        EXPECT_EQ(news->top(), true);
        EXPECT_EQ(news->username(), "Автор");
        EXPECT_EQ(news->preview(), "Превью");
        EXPECT_EQ(news->previewImage(), "images/318541/p.jpg");
        // Not the stored flag: the favourite copy of the thread makes the item a favourite.
        EXPECT_TRUE(news->favorite());
    }

    // A thread that is stored only as a favourite, or not at all, gives an item with only its id.
    for (std::int64_t id : {318542, 1}) {
        // createWithThreadId skips favourite-only rows, so thread 318542 gives the same bare item
        // as the unknown thread 1.
        auto news = News::createWithThreadId(id);
        EXPECT_EQ(news->threadId(), id);
        EXPECT_EQ(news->title(), std::nullopt);
        EXPECT_EQ(news->text(), std::nullopt);
        EXPECT_EQ(news->timestamp(), std::nullopt);
        EXPECT_EQ(news->forum(), std::nullopt);
    }
    // Without a main store there is nothing to look in.
    LocalModel::setShared(nullptr);
    EXPECT_EQ(News::createWithThreadId(318541)->title(), std::nullopt);
}

TEST_F(NewsTest, PreviewPictureIsRelativeToTheCachesFolder) {
    auto news = News::create();
    EXPECT_EQ(news->absolutePreviewImage(), std::nullopt);
    EXPECT_FALSE(news->previewImageLoaded());

    // Preview paths are stored relative to the caches folder; previewImageLoaded checks that the
    // file exists.
    news->setPreviewImage("images/7/a.png");
    EXPECT_EQ(news->absolutePreviewImage(),
              platform::AppContainer::cachesPath() + "/images/7/a.png");
    EXPECT_FALSE(news->previewImageLoaded());
    makeFile("images/7/a.png");
    EXPECT_TRUE(news->previewImageLoaded());
    // A stored absolute path of an older container resolves to the current caches folder.
    news->setPreviewImage("/old/container/Library/Caches/images/7/a.png");
    EXPECT_TRUE(news->previewImageLoaded());
    // An empty path names no picture.
    news->setPreviewImage("");
    // An empty path does not resolve to the caches folder itself.
    EXPECT_FALSE(news->previewImageLoaded());
}

TEST_F(NewsTest, ImageInPostFindsTheRowByPath) {
    LocalModel model;
    auto post = insertPost(model, 9);
    for (const char* name : {"a.png", "b.png"}) {
        auto image = model.managedObjectContext()->insertNewObject<Image>("Image");
        image->setName(std::string(name));
        image->setPath("images/9/" + std::string(name));
        image->setPost(post);
    }
    auto news = News::createWithPost(*post);
    // Matches the image's relative path exactly: a bare file name, or the path looked up in
    // another post, finds nothing.
    ASSERT_NE(news->imageInPost(*post, "images/9/b.png"), nullptr);
    EXPECT_EQ(news->imageInPost(*post, "images/9/b.png")->name(), "b.png");
    EXPECT_EQ(news->imageInPost(*post, "b.png"), nullptr);
    EXPECT_EQ(news->imageInPost(*insertPost(model, 10), "images/9/b.png"), nullptr);
}

// ---- loading the text -----------------------------------------------------------------------

class NewsLoadingTest : public NewsTest {
  protected:
    void SetUp() override {
        NewsTest::SetUp();
        // Each loading test gets a fresh shared synchronizer; its extractor downloads the images
        // that loadFullText asks for.
        synchronizer_ = std::make_shared<Synchronizer>();
        Synchronizer::setShared(synchronizer_);
    }
    // Stores a post of the thread with a text and one image row per address; returns the
    // rows' relative paths.
    std::vector<std::string> storePost(std::int64_t threadId, bool favorite,
                                       const std::vector<std::string>& sitePaths) {
        LocalModel writer;
        auto post = insertPost(writer, threadId, favorite);
        post->setTitle("Stored");
        post->setText("<p>stored</p>");
        std::vector<std::string> paths;
        for (const auto& sitePath : sitePaths)
            paths.push_back(*PostImageExtractor().saveImage(url(sitePath), post)->path());
        writer.saveContext();
        return paths;
    }

    std::shared_ptr<Synchronizer> synchronizer_;
};

TEST_F(NewsLoadingTest, StoredItemReportsAtOnceAndAgainAfterItsImagesWereDownloaded) {
    const auto paths = storePost(318541, false, {kItemImageA, kItemImageB});
    auto news = newsWithText("<p>stored</p>");
    news->setThreadId(318541);
    auto delegate = std::make_shared<RecordingDelegate>();
    news->setDelegate(delegate);

    news->loadFullText();
    // The first report is made synchronously inside loadFullText.
    EXPECT_EQ(delegate->loads, 1);  // at once, before the main executor ran anything
    ASSERT_TRUE(testing::pump([&] { return delegate->loads == 2; }));
    EXPECT_EQ(delegate->offMain, 0);
    EXPECT_EQ(delegate->lastNews.load(), news.get());
    for (const auto& path : paths) EXPECT_TRUE(FileManager::fileExists(absolute(path))) << path;
    // Each image is fetched once, and the extractor posts one preview-generated notification per
    // image: 2.
    EXPECT_EQ(site_.requestCount(kItemImageA), 1u);
    EXPECT_EQ(site_.requestCount(kItemImageB), 1u);
    // Through the update cycle's one extractor.
    EXPECT_EQ(synchronizer_->extractor()->previewGeneratedNotificationCounter(), 2);
    // No third report follows the downloads.
    EXPECT_FALSE(comesTrueSoon([&] { return delegate->loads > 2; }));
}

// The second report comes even when nothing needs downloading: files present, on cellular, or no
// stored thread.
TEST_F(NewsLoadingTest, StoredItemReportsTwiceEvenWhenNothingIsDownloaded) {
    struct Case {
        const char* name;
        bool filesPresent;
        NetworkKind network;
    };
    const Case cases[] = {{"files already there", true, NetworkKind::Wifi},
                          {"images may not load now", false, NetworkKind::Cellular},
                          {"thread not stored", false, NetworkKind::Wifi}};
    std::int64_t threadId = 700;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case uses its own thread id so an earlier case's rows and files cannot satisfy a
        // later one.
        ++threadId;
        site_.resetRequests();
        std::vector<std::string> paths;
        if (std::string(c.name) != "thread not stored")
            paths = storePost(threadId, false, {kImageC});
        if (c.filesPresent)
            for (const auto& path : paths) makeFile(path);
        NetworkStatus::set(c.network);

        auto news = newsWithText("<p>stored</p>");
        news->setThreadId(threadId);
        auto delegate = std::make_shared<RecordingDelegate>();
        news->setDelegate(delegate);
        news->loadFullText();
        EXPECT_EQ(delegate->loads, 1);
        ASSERT_TRUE(testing::pump([&] { return delegate->loads == 2; }));
        // Nothing is requested in any case, and both reports see the unchanged text.
        EXPECT_EQ(site_.requestCount(kImageC), 0u);
        EXPECT_EQ(delegate->textsSeen(),
                  std::vector<std::optional<std::string>>(2, std::string("<p>stored</p>")));
        // Restores Wi-Fi so the next case starts with images allowed.
        NetworkStatus::set(NetworkKind::Wifi);
    }
}

// When a thread has an ordinary and a favourite row, only the favourite row's images are
// downloaded.
TEST_F(NewsLoadingTest, TheFavouriteCopysImagesAreTheOnesDownloaded) {
    const auto ordinary = storePost(318541, false, {kItemImageA});
    const auto favourite = storePost(318541, true, {kItemImageB});
    auto news = newsWithText("<p>stored</p>");
    news->setThreadId(318541);
    auto delegate = std::make_shared<RecordingDelegate>();
    news->setDelegate(delegate);
    news->loadFullText();
    ASSERT_TRUE(testing::pump([&] { return delegate->loads == 2; }));
    EXPECT_TRUE(FileManager::fileExists(absolute(favourite[0])));
    EXPECT_FALSE(FileManager::fileExists(absolute(ordinary[0])));
    EXPECT_EQ(site_.requestCount(kItemImageA), 0u);
}

TEST_F(NewsLoadingTest, TheRoadOfOneStoredArticleEndsInTheUrlCache) {
    const std::string appBase = site_.baseUrl() + "/app/";
    // Info values point the application's page base and poll scripts at the demo site.
    platform::Bundle::main().setInfoValue("appBaseUrl", appBase);
    platform::Bundle::main().setInfoValue("pollScriptBaseUrl", site_.baseUrl() + "/polls/");
    auto shared = std::make_shared<LocalModel>();
    LocalModel::setShared(shared);
    // The update cycle stores the thread; its text then names its images by file name.
    std::thread job([&] {
        // The job thread stores the thread as the update cycle does; drain then merges it into the
        // shared model.
        auto record = Server().loadHeadPost(318541);
        LocalModel model;
        synchronizer_->savePost(record, model, false);
        model.saveContext();
    });
    job.join();
    testing::drain();

    // The list's item is copied for the article page, which asks for the full text.
    auto news = News::createWithThreadId(318541)->copy();
    ASSERT_TRUE(news->text().has_value());
    auto delegate = std::make_shared<RecordingDelegate>();
    news->setDelegate(delegate);
    news->loadFullText();
    EXPECT_EQ(delegate->loads, 1);
    ASSERT_TRUE(testing::pump([&] { return delegate->loads == 2; }));

    // The page is rendered and handed to the URL cache with the thread's folder, which then
    // answers the page address and the image by its bare name.
    const std::string name = PostImageExtractor::imageNameForUrl(url(kItemImageA));
    const auto html = news->html();
    ASSERT_TRUE(html.has_value());
    EXPECT_THAT(*html, HasSubstr("#image_click';\" src=\"" + name + "\""));
    auto cache = std::make_shared<CustomURLCache>();
    // The cache serves the page under the application base and resolves bare names inside the
    // thread's image folder.
    cache->setPage(html, absolute(PostImageExtractor::imageDirectoryForThreadId(318541)));
    const auto page =
        cache->cachedResponseForRequest(platform::net::URLRequest(appBase + "318541#"));
    ASSERT_TRUE(page.has_value());
    EXPECT_EQ(page->data(), *html);
    const auto image = cache->cachedResponseForRequest(platform::net::URLRequest(appBase + name));
    ASSERT_TRUE(image.has_value());
    const auto fixture =
        FileManager::readFile((demo::DemoSite::defaultDataDir() / "files").string() + kItemImageA);
    ASSERT_TRUE(fixture.has_value());
    // The served bytes equal the demo site's own file, so the download was stored unchanged.
    EXPECT_EQ(image->data(), *fixture);
}

TEST_F(NewsLoadingTest, ThreadNotStoredIsFetchedWithItsHeadPost) {
    LocalModel::setShared(std::make_shared<LocalModel>());
    // An item without text has its head post fetched by thread id with fulltext=1, and is told
    // once, on the main thread, after the answer fills it.
    auto news = News::createWithThreadId(318541);
    ASSERT_EQ(news->text(), std::nullopt);
    auto delegate = std::make_shared<RecordingDelegate>();
    news->setDelegate(delegate);

    news->loadFullText();
    EXPECT_EQ(delegate->loads, 0);  // only once the fetch has answered
    ASSERT_TRUE(testing::pump([&] { return delegate->loads == 1; }));
    EXPECT_EQ(delegate->offMain, 0);
    auto requests = site_.requests(kItemNews);
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].param("threadid"), "318541");
    EXPECT_EQ(requests[0].param("fulltext"), "1");

    // The delegate finds the item filled when it is told.
    ASSERT_EQ(delegate->textsSeen().size(), 1u);
    ASSERT_TRUE(delegate->textsSeen()[0].has_value());
    EXPECT_THAT(*delegate->textsSeen()[0], HasSubstr("складного iPhone"));
    EXPECT_EQ(news->title(), "Складной iPhone: первые фотографии прототипа");
    EXPECT_EQ(news->username(), "Анна Ковалёва");
    EXPECT_EQ(news->prefix(), "iOS");
    EXPECT_EQ(news->forum(), 2);
    EXPECT_EQ(news->top(), true);
    EXPECT_EQ(news->timestamp(), platform::Date{1797225600});
    // The fetched answer leaves the head post's id unset.
    EXPECT_EQ(news->postId(), std::nullopt);
    EXPECT_THAT(news->html().value(), HasSubstr("<img onclick="));
    EXPECT_FALSE(comesTrueSoon([&] { return delegate->loads > 1; }));
}

TEST_F(NewsLoadingTest, AFailedHeadPostFetchLeavesTheItemAndStillTellsTheDelegate) {
    struct Case {
        const char* name;
        std::int64_t threadId;
        bool drop;
    };
    for (const Case& c :
         {Case{"connection dropped", 318541, true}, Case{"unknown thread", 999999999, false}}) {
        // A dropped connection and an unknown thread both leave the item's fields as they were and
        // still report once.
        SCOPED_TRACE(c.name);
        if (c.drop) site_.setFault(kItemNews, demo::Fault(demo::FaultKind::DropConnection));
        auto news = News::create();
        news->setThreadId(c.threadId);
        news->setTitle("kept");
        auto delegate = std::make_shared<RecordingDelegate>();
        news->setDelegate(delegate);
        news->loadFullText();
        ASSERT_TRUE(testing::pump([&] { return delegate->loads == 1; }));
        EXPECT_EQ(delegate->offMain, 0);
        EXPECT_EQ(news->text(), std::nullopt);
        EXPECT_EQ(news->html(), std::nullopt);
        EXPECT_EQ(news->threadId(), c.threadId);
        EXPECT_EQ(news->title(), "kept");
        // A fault stays on the site until cleared, so each case clears its own.
        site_.clearFaults();
    }
}

TEST_F(NewsLoadingTest, AnItemGoneBeforeItsFetchEndsIsNotTold) {
    auto delegate = std::make_shared<RecordingDelegate>();
    {
        auto news = News::create();
        news->setThreadId(318541);
        news->setDelegate(delegate);
        news->loadFullText();
    }
    // The request still goes out for the destroyed item, so the answer arrives and the check below
    // shows it brings no report.
    ASSERT_TRUE(testing::pump([&] { return site_.requestCount(kItemNews) == 1; }));
    EXPECT_FALSE(comesTrueSoon([&] { return delegate->loads > 0; }));
}

// ---- the preview picture --------------------------------------------------------------------

class NewsPreviewTest : public NewsTest {
  protected:
    // An item made from a stored post whose preview file is missing.
    std::shared_ptr<News> waitingItem(bool withText, std::int64_t threadId = 501) {
        // Unsaved in model_'s context, with no file at the preview path, so the item watches for
        // it.
        auto post = insertPost(model_, threadId);
        post->setPreviewImage("images/" + std::to_string(threadId) + "/p.png");
        if (withText) post->setText("<p>t</p>");
        auto news = News::createWithPost(*post);
        news->setDelegate(delegate_);
        return news;
    }

    LocalModel model_;
    std::shared_ptr<RecordingDelegate> delegate_ = std::make_shared<RecordingDelegate>();
};

TEST_F(NewsPreviewTest, CheckRunsOneSecondAfterTheNotificationAndReportsOnTheMainThread) {
    auto news = waitingItem(true);
    makeFile("images/501/p.png");
    postPreviewNotification();
    // The check runs exactly one second after the notification: nothing at 0.99 s, a report at
    // 1.00 s.
    advance(0.99);
    EXPECT_FALSE(comesTrueSoon([&] { return delegate_->previews > 0; }));
    advance(0.01);
    ASSERT_TRUE(testing::pump([&] { return delegate_->previews == 1; }));
    EXPECT_EQ(delegate_->offMain, 0);
    EXPECT_EQ(delegate_->lastNews.load(), news.get());
    // An item with a text lets its delegate go after the first report.
    EXPECT_EQ(news->delegate(), nullptr);
    // Later notifications then reach no delegate.
    postPreviewNotification();
    advance(1.0);
    EXPECT_FALSE(comesTrueSoon([&] { return delegate_->previews > 1; }));
}

TEST_F(NewsPreviewTest, AnItemWithoutTextKeepsItsDelegateAndEveryNotificationChecksOnce) {
    auto news = waitingItem(false);
    makeFile("images/501/p.png");
    // Each notification schedules its own check, so two before the second elapses give two
    // reports.
    postPreviewNotification();
    postPreviewNotification();
    advance(1.0);
    ASSERT_TRUE(testing::pump([&] { return delegate_->previews == 2; }));
    EXPECT_EQ(news->delegate(), delegate_);
    postPreviewNotification();
    advance(1.0);
    ASSERT_TRUE(testing::pump([&] { return delegate_->previews == 3; }));
    // Preview reports never count as text loads.
    EXPECT_EQ(delegate_->loads, 0);
}

TEST_F(NewsPreviewTest, NoReportWhileTheFileIsMissing) {
    auto news = waitingItem(false);
    postPreviewNotification();
    advance(1.0);
    EXPECT_FALSE(comesTrueSoon([&] { return delegate_->previews > 0; }));
    EXPECT_FALSE(news->previewImageLoaded());
    // The item keeps watching: once the file is there, the next notification reports it.
    makeFile("images/501/p.png");
    postPreviewNotification();
    advance(1.0);
    ASSERT_TRUE(testing::pump([&] { return delegate_->previews == 1; }));
}

TEST_F(NewsPreviewTest, ItemsThatDoNotWatch) {
    // One whose file was there at creation, one that stopped watching, one that is gone.
    makeFile("images/502/p.png");
    // Its file exists at creation, so this item never watches.
    auto present = insertPost(model_, 502);
    present->setPreviewImage("images/502/p.png");
    auto loaded = News::createWithPost(*present);
    loaded->setDelegate(delegate_);

    auto stopped = waitingItem(false);
    stopped->removeObserver();
    {
        auto gone = waitingItem(false);
        postPreviewNotification();  // its check is scheduled, then the item goes
    }
    makeFile("images/501/p.png");
    // "stopped" shares thread 501's path but has removed its observer, and "gone"'s scheduled
    // check finds its item destroyed, so neither reports.
    postPreviewNotification();
    advance(1.0);
    EXPECT_FALSE(comesTrueSoon([&] { return delegate_->previews > 0; }));
    // A check scheduled before removeObserver() still runs.
    auto late = waitingItem(false, 503);
    postPreviewNotification();
    late->removeObserver();
    // The file is made after removeObserver but before the check runs, which shows the check looks
    // for the file only when it runs.
    makeFile("images/503/p.png");
    advance(1.0);
    ASSERT_TRUE(testing::pump([&] { return delegate_->previews == 1; }));
    EXPECT_EQ(delegate_->lastNews.load(), late.get());
}

}  // namespace
}  // namespace kalvani
