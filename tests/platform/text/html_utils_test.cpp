/*
 * Table-driven checks of HTML text helpers: decoding character references, two escaping modes (one
 * ASCII-only, one escaping markup alone), turning HTML into one paragraph of plain text, and
 * turning line breaks into br tags. The decoder is also cross-checked against every entry of
 * libxml2's HTML 4 entity table, and escaping to ASCII followed by decoding must give back the
 * input.
 */
#include "platform/text/html_utils.h"

#include "platform/text/html_entities.h"

#include <gtest/gtest.h>
#include <libxml/HTMLparser.h>

#include <string>

namespace {

using namespace platform::text;

// One case: input, expected output, and a note printed on failure.
struct TextCase {
    std::string input;
    std::string expected;
    const char* what;
};

TEST(HtmlUtilsTest, DecodesCharacterReferences) {
    const TextCase cases[] = {
        {"&lt;b&gt; &amp; &quot;q&quot; &apos;s&apos;", "<b> & \"q\" 's'", "the specials"},
        {"a&nbsp;b", "a\u00A0b", "no-break space stays a character of its own"},
        {"&laquo;x&raquo; &mdash; &ndash; &hellip; &copy;", "«x» — – … ©", "HTML 4 names"},
        {"&Aacute;&aacute;&AMP;", "Áá&", "names are case-sensitive"},
        {"&check; &NotEqualTilde;", "✓ \u2242\u0338", "newer names, one with two code points"},
        {"&#1058;&#x41A;&#X41a;", "ТКК", "decimal and hexadecimal"},
        {"&#65&#x42 C", "AB C", "numeric without ;"},
        {"&#0;&#xD800;&#x110000;&#99999999999999999999;", "\uFFFD\uFFFD\uFFFD\uFFFD",
         "invalid code points"},
        {"&#150;&#x80;&#x81;", "–€\u0081", "0x80-0x9F as browsers read them"},
        {"AT&T &unknown; &amp &Amp; &#; &#x; &", "AT&T &unknown; &amp &Amp; &#; &#x; &",
         "kept as written"},
        {"?a=1&lang=ru&copy", "?a=1&lang=ru&copy", "names need their ;"},
        {"&amp;lt; &&amp;", "&lt; &&", "one pass only"},
        {"Привет &amp; пока", "Привет & пока", "UTF-8 around references"},
        {"", "", "empty"},
    };
    // Among these cases, "&amp;lt;" must stay "&lt;" because the decoder makes one pass only, and
    // names without a ";" such as "&copy" in a query string stay as written.
    for (const auto& c : cases) EXPECT_EQ(decodeHtmlEntities(c.input), c.expected) << c.what;
}

// Every reference of libxml2's HTML 4 table decodes to the same character, except the two angle
// brackets that today's HTML (and every browser) maps to U+27E8 and U+27E9.
TEST(HtmlUtilsTest, DecodesTheWholeHtml4Set) {
    // Counts the table entries compared, so an empty or failed lookup cannot pass silently.
    int checked = 0;
    // htmlEntityValueLookup gives the table entry for a code point, or null when none names it, so
    // scanning the whole BMP visits each entry.
    for (unsigned value = 0; value < 0x10000; ++value) {
        const htmlEntityDesc* entity = htmlEntityValueLookup(value);
        if (entity == nullptr) continue;
        const std::string name = reinterpret_cast<const char*>(entity->name);
        // These two are checked on their own below, since their expected characters differ from
        // the table.
        if (name == "lang" || name == "rang") continue;
        std::string expected;
        // UTF-8 of the value, written out by hand to stay independent of the code under test.
        if (value < 0x80) {
            expected.push_back(static_cast<char>(value));
        } else if (value < 0x800) {
            expected.push_back(static_cast<char>(0xC0 | (value >> 6)));
            expected.push_back(static_cast<char>(0x80 | (value & 0x3F)));
        } else {
            expected.push_back(static_cast<char>(0xE0 | (value >> 12)));
            expected.push_back(static_cast<char>(0x80 | ((value >> 6) & 0x3F)));
            expected.push_back(static_cast<char>(0x80 | (value & 0x3F)));
        }
        EXPECT_EQ(decodeHtmlEntities("&" + name + ";"), expected) << name;
        ++checked;
    }
    EXPECT_GE(checked, 250);
    EXPECT_EQ(decodeHtmlEntities("&lang;&rang;"), "\u27E8\u27E9");
    // The decoder's own table must hold at least 2000 names, far more than HTML 4, which covers
    // the newer names tested above.
    EXPECT_GE(htmlEntityCount(), 2000u);
}

// Outside ASCII each code point becomes one decimal reference, so U+1F600 is &#128512; and not a
// pair of surrogates, and an ill-formed byte becomes U+FFFD, 65533.
TEST(HtmlUtilsTest, EscapesToPureAscii) {
    const TextCase cases[] = {
        {R"(<a href="x">'&'</a>)", "&lt;a href=&quot;x&quot;&gt;&#39;&amp;&#39;&lt;/a&gt;",
         "specials"},
        {"Ёжик", "&#1025;&#1078;&#1080;&#1082;", "Cyrillic by code point"},
        {"a😀b", "a&#128512;b", "outside the BMP: one reference, not two halves"},
        {"caf\u00e9\u00a0!", "caf&#233;&#160;!", "Latin-1 and no-break space"},
        {"plain text 123\n", "plain text 123\n", "ASCII stays"},
        {"bad\xff"
         "byte",
         "bad&#65533;byte", "ill-formed UTF-8"},
        {"", "", "empty"},
    };
    for (const auto& c : cases) EXPECT_EQ(escapeHtmlToAscii(c.input), c.expected) << c.what;
}

// Unlike the ASCII escape, only markup characters change here: the apostrophe and every non-ASCII
// byte pass through.
TEST(HtmlUtilsTest, EscapesMarkupAndKeepsEveryOtherByte) {
    const TextCase cases[] = {
        {R"(<a href="x">'&'</a>)", "&lt;a href=&quot;x&quot;&gt;'&amp;'&lt;/a&gt;",
         "specials; the apostrophe stays"},
        {"&amp;", "&amp;amp;", "a reference is escaped again, not kept"},
        {"Ёжик 😀", "Ёжик 😀", "UTF-8 stays as it is"},
        {"", "", "empty"},
    };
    for (const auto& c : cases) EXPECT_EQ(escapeHtml(c.input), c.expected) << c.what;
}

// For each name, the escaped form must be pure ASCII, contain no quote or angle bracket, and
// decode back to the original name.
TEST(HtmlUtilsTest, EscapedNamesDecodeBackToTheSameName) {
    const std::string names[] = {"Василий Пупкин", "Ёж & Co", "<script>alert('x')</script>",
                                 "日本 😀", "it's \"ok\""};
    for (const auto& name : names) {
        const std::string escaped = escapeHtmlToAscii(name);
        for (unsigned char c : escaped) ASSERT_LT(c, 0x80) << name;
        EXPECT_EQ(escaped.find_first_of("<>\"'"), std::string::npos) << name;
        EXPECT_EQ(decodeHtmlEntities(escaped), name);
    }
}

// Block tags and br become separators, while inline tags join their text. Script and style content
// is dropped, and white space collapses with the ends trimmed. References are decoded last, so
// decoded "<" is never read as a tag, and a no-break space survives.
TEST(HtmlUtilsTest, ConvertsHtmlToOneParagraphOfPlainText) {
    const TextCase cases[] = {
        {"<p>Hello</p><p>World</p>", "Hello World", "block boundaries separate words"},
        {"a<br/>b<BR>c<br />d", "a b c d", "line break tags become spaces"},
        {"<div>line1</div><div>line2</div>", "line1 line2", "divs"},
        {"<ul><li>one</li><li>two</li></ul><table><tr><td>a</td><td>b</td></tr></table>",
         "one two a b", "lists, cells"},
        {"<b>bo</b>ld <a href=\"x\">li</a>nk <span>sp</span>an", "bold link span",
         "inline tags join"},
        {"  many \n\t spaces\r\n ", "many spaces", "white space collapses, ends trimmed"},
        {"x\n\ny", "x y", "line breaks in the source are white space"},
        {"<script type=\"text/javascript\">var x = '<p>a</p>';</script>text", "text",
         "script content dropped"},
        {"<STYLE>p { color: red }</STYLE>x", "x", "style content dropped"},
        {"<!-- <b>c</b> -->after", "after", "comment dropped"},
        {"<!DOCTYPE html><?php x ?>doc", "doc", "doctype and processing instruction"},
        {"a &amp; b &lt;c&gt;", "a & b <c>", "references decoded, not parsed again"},
        {"&nbsp;x&nbsp;", "\u00A0x\u00A0", "no-break spaces are not white space"},
        {"x&#10;y", "x\ny", "an encoded line feed survives"},
        {"1 < 2 and 3<4 <", "1 < 2 and 3<4 <", "< that starts no tag"},
        {"<a title='a>b' href=\"c>d\">t</a>", "t", "> in quoted attribute values"},
        {"unclosed <b", "unclosed", "tag cut off at the end"},
        {"<script>never closed", "", "script cut off at the end"},
        {"Первая строка±Вторая <i>курсив</i>", "Первая строка±Вторая курсив", "UTF-8 kept"},
        {"", "", "empty"},
    };
    for (const auto& c : cases) EXPECT_EQ(htmlToPlainText(c.input), c.expected) << c.what;
}

// CR LF counts as one break, while LF then CR counts as two, and each break becomes "<br />".
TEST(HtmlUtilsTest, TurnsLineBreaksIntoBrTags) {
    const TextCase cases[] = {
        {"a\nb", "a<br />b", "line feed"},
        {"a\r\nb", "a<br />b", "CR LF is one break"},
        {"a\rb", "a<br />b", "carriage return"},
        {"\n\r\n\r", "<br /><br /><br />", "mixed"},
        {"\n\r", "<br /><br />", "LF CR is two breaks"},
        {"no breaks", "no breaks", "none"},
        {"", "", "empty"},
    };
    for (const auto& c : cases) EXPECT_EQ(newLinesToBr(c.input), c.expected) << c.what;
}

}  // namespace
