/*
 * Tests PostServerEntity, a post record filled through setters or key-value storing, and the
 * helpers that turn it into display output: the forum prefix override, parsing of Unix-seconds
 * dates, entity decoding of stored text, stripping of signatures, comment HTML for phone and
 * tablet layouts, and the styled string built from that HTML. SmileManager's table is checked
 * against the bundled images. The signature in the cleaning test links to the storePageUrl set by
 * the fixture.
 */
#include "core/post_server_entity.h"

#include <gtest/gtest.h>

#include "platform/foundation/bundle.h"
#include "platform/foundation/date.h"
#include "platform/foundation/device.h"
#include "platform/text/html_utils.h"
#include "tests/support/core/app_fixture.h"

namespace kalvani {
namespace {

class PostServerEntityTest : public testing::AppFixture {
  protected:
    void SetUp() override {
        // This is set before AppFixture::SetUp so that the app starts with the store address the
        // signature cleaning looks for.
        appOptions().info["storePageUrl"] = "http://store.example/kalvani";
        AppFixture::SetUp();
    }
    // Restarting with tablet device facts switches commentHtml to its larger font size, padding
    // and quote indent.
    void useTablet() { restartAs(platform::DeviceFacts::tablet()); }
};

// Forum id "42" forces "Cydia" whatever prefix is stored; any other id, or none, gives the stored
// prefix back.
TEST_F(PostServerEntityTest, PrefixIsCydiaForForum42Only) {
    PostServerEntity post;
    post.setPrefix("Mac");
    post.setForumId("42");
    EXPECT_EQ(post.prefix(), "Cydia");
    post.setForumId("2");
    EXPECT_EQ(post.prefix(), "Mac");
    post.setForumId(std::nullopt);
    EXPECT_EQ(post.prefix(), "Mac");
}

// Reading skips leading spaces, accepts a sign and stops at the first non-digit: "17.9" gives 17
// and "12345#frag" gives 12345. No digits, an empty string or nullopt give 0.
TEST_F(PostServerEntityTest, DatesReadTheLeadingWholeSeconds) {
    const std::pair<std::optional<std::string>, double> cases[] = {
        {"1700000001", 1700000001},
        {"  1700000001", 1700000001},
        {"12345#frag", 12345},
        {"17.9", 17},
        {"abc", 0},
        {"", 0},
        {std::nullopt, 0},
        {"-5", -5},
    };
    for (const auto& [text, seconds] : cases) {
        EXPECT_EQ(PostServerEntity::dateFromString(text).secondsSince1970, seconds)
            << text.value_or("(none)");
    }
    PostServerEntity post;
    post.setDateline("1700000001");
    EXPECT_EQ(post.creationDate().secondsSince1970, 1700000001);
}

TEST_F(PostServerEntityTest, StoredTextHasItsReferencesDecoded) {
    PostServerEntity post;
    // Named, decimal and hexadecimal references are all decoded when the text is stored through
    // setValueForKey.
    post.setValueForKey("text", "a &lt;b&gt; &amp; &#1058;&#x0435;&laquo;");
    EXPECT_EQ(post.text(), "a <b> & Те«");
}

TEST_F(PostServerEntityTest, CleaningRemovesOurSignatureAndTheGreyBlock) {
    const std::string signature =
        "<br/><br/>Сообщение отправлено из мобильного приложения "
        "<a href=\"http://store.example/kalvani\">Kalvani</a>";
    const std::string grey =
        "<color color=\"#bebebe\"><br/><br/>----------Sent from----------phone"
        "----------<br/><br/></color>";
    // Null text becomes the deleted-message note, every copy of the signature is removed, and the
    // grey block is replaced by two line breaks.
    const std::pair<std::optional<std::string>, std::string> cases[] = {
        {std::nullopt, "<i>пустое сообщение, скорее всего удалено</i>"},
        {"Текст" + signature, "Текст"},
        {"a" + signature + "b" + signature, "ab"},
        {"before" + grey + "after", "before<br/><br/>after"},
        // The grey block does not reach across line ends.
        {"x<color color=\"#bebebe\"><br/><br/>----------\n----------a----------<br/><br/></color>",
         "x<color color=\"#bebebe\"><br/><br/>----------\n----------a----------<br/><br/></color>"},
        {"plain", "plain"},
    };
    for (const auto& [text, cleaned] : cases) {
        EXPECT_EQ(PostServerEntity::cleanCommentText(text), cleaned) << text.value_or("(none)");
    }
}

TEST_F(PostServerEntityTest, CommentHtmlOnPhone) {
    PostServerEntity post;
    post.setUsername("Иван");
    post.setDateline("1700000000");
    // The padding placeholder becomes 20 on phone, and ":)" becomes a smiley image tag.
    post.setText("<div style=\"padding-left:$QUOTE_PADDING$px\">цитата</div> :)");
    const std::string html = post.commentHtml();

    // rfind with position 0 is a prefix test: the HTML must begin with the 8-space-indented 13px
    // Georgia div with zero padding.
    EXPECT_EQ(
        html.rfind(
            "        <div style=\"font-family:Georgia;font-size:13px;padding:0px 0px 0px 0px;\">",
            0),
        0u);
    // The username is written as decimal character references, followed by the date formatted by
    // formatDisplayDate.
    EXPECT_NE(html.find("<b>&#1048;&#1074;&#1072;&#1085;</b>&nbsp;&nbsp;<font "
                        "style=\"font-size:13px;color:DarkGray;\">-&nbsp;&nbsp;" +
                        platform::formatDisplayDate(platform::Date{1700000000}) + "</font>"),
              std::string::npos);
    EXPECT_NE(html.find("padding-left:20px"), std::string::npos);
    EXPECT_NE(html.find("<img width='13px' src=\"file://"), std::string::npos);
    EXPECT_NE(html.find("icon_smile.gif\"></img>"), std::string::npos);
    EXPECT_EQ(html.find(":)"), std::string::npos);
    // The escaped name reads back as the same name.
    EXPECT_NE(platform::text::decodeHtmlEntities(html).find("<b>Иван</b>"), std::string::npos);
}

TEST_F(PostServerEntityTest, CommentHtmlOnTablet) {
    useTablet();
    PostServerEntity post;
    post.setUsername("user");
    post.setText("$QUOTE_PADDING$ :icon_lol:");
    const std::string html = post.commentHtml();
    EXPECT_NE(html.find("font-family:Georgia;font-size:18px;padding:0px 40px 0px 40px;"),
              std::string::npos);
    EXPECT_NE(html.find("<font style=\"font-size:18px;color:DarkGray;\">"), std::string::npos);
    // On tablet the placeholder becomes 60, and the smiley image carries no 13px width.
    EXPECT_NE(html.find("<div>60 <img src=\"file://"), std::string::npos);
    EXPECT_EQ(html.find("width='13px'"), std::string::npos);
}

TEST_F(PostServerEntityTest, DeletedCommentRendersTheNoteUnderTheAuthor) {
    PostServerEntity post;
    post.setUsername("user");
    // generateCommentString must run before commentString is read; with no text, the
    // deleted-message note follows the author's name.
    post.generateCommentString();
    const std::string text = post.commentString().plainText();
    EXPECT_NE(text.find("user"), std::string::npos);
    EXPECT_NE(text.find("пустое сообщение, скорее всего удалено"), std::string::npos);
}

TEST_F(PostServerEntityTest, StyledCommentCarriesTheSmileyImageAndLink) {
    PostServerEntity post;
    post.setUsername("user");
    post.setText("see <a href=\"http://site/forum/showthread.php?t=5\">this</a> :)");
    post.generateCommentString();
    bool sawLink = false, sawSmiley = false;
    // The link and the smiley both have to survive into the runs of the styled string, the smiley
    // as an image 13 wide.
    for (const auto& paragraph : post.commentString().paragraphs()) {
        for (const auto& run : paragraph.runs) {
            if (run.link == "http://site/forum/showthread.php?t=5") sawLink = true;
            if (run.image && run.image->width == 13.0 &&
                run.image->source.find("icon_smile.gif") != std::string::npos) {
                sawSmiley = true;
            }
        }
    }
    EXPECT_TRUE(sawLink);
    EXPECT_TRUE(sawSmiley);
}

TEST_F(PostServerEntityTest, EverySmileyHasAnImageResource) {
    // The table holds exactly 25 entries, and each file must resolve to a bundled image; an
    // unknown file name gives nullopt.
    ASSERT_EQ(SmileManager::smiles().size(), 25u);
    for (const auto& [code, file] : SmileManager::smiles()) {
        EXPECT_TRUE(SmileManager::pathForSmile(file).has_value()) << file;
    }
    EXPECT_FALSE(SmileManager::pathForSmile("missing.gif").has_value());
}

TEST_F(PostServerEntityTest, DescriptionNamesThreadAndTitle) {
    PostServerEntity post;
    post.setThreadId("7");
    post.setTitle("T");
    EXPECT_EQ(post.description(), "PostServerEntity 7 - T");
}

}  // namespace
}  // namespace kalvani
