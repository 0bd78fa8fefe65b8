/*
 * Exercises the HTML reader built on libxml2: parse() builds a document whose body and root hand
 * out HtmlNode views, and read() streams the same tree to an HtmlReadHandler as start, text and
 * end events. The tests check image and script lookup below the body and tolerance of broken,
 * deeply nested and badly encoded markup. They also check that parsing writes nothing to standard
 * error and leaves libxml2's error handlers as they were, that parsing works on several threads,
 * and that nodes outlive a move of their document. EventLog and walk replay a parsed tree as
 * events so the output of read() can be compared with that of parse().
 */
#include "platform/text/html_document.h"

#include <gtest/gtest.h>
#include <libxml/globals.h>
#include <libxml/xmlerror.h>

#include <unistd.h>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace {

using platform::text::HtmlAttribute;
using platform::text::HtmlDocument;
using platform::text::HtmlNode;

// The src attributes of the img elements below the body, as an image extractor collects them.
std::vector<std::string> imageSources(const HtmlDocument& document) {
    std::vector<std::string> sources;
    // Matches come in document order, so duplicates and order are kept; an img with no src
    // attribute is skipped rather than adding an empty string.
    for (const HtmlNode& img : document.bodyElementsByTagName("img"))
        if (auto src = img.attribute("src")) sources.push_back(*src);
    return sources;
}

// Everything written to standard error (fd 2) while `work` runs.
std::string captureStderr(const std::function<void()>& work) {
    // Flushing first keeps output already buffered in stderr from landing in the sink once fd 2 is
    // redirected.
    std::fflush(stderr);
    FILE* sink = std::tmpfile();
    EXPECT_NE(sink, nullptr);
    // The original fd 2 is duplicated so it can be restored afterwards; dup2 then points fd 2 at
    // the temporary file, catching direct writes to the descriptor as well as stdio output.
    const int saved = dup(STDERR_FILENO);
    dup2(fileno(sink), STDERR_FILENO);
    work();
    // Flush again before restoring, or output buffered during work would reach the real stderr
    // instead of the sink.
    std::fflush(stderr);
    dup2(saved, STDERR_FILENO);
    close(saved);
    std::string written;
    // The sink was written through fd 2, so it is rewound before being read back in 512-byte
    // chunks.
    std::rewind(sink);
    char buffer[512];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, sink)) > 0) written.append(buffer, n);
    std::fclose(sink);
    return written;
}

struct SourcesCase {
    std::string html;
    std::vector<std::string> sources;
    const char* what;
};

TEST(HtmlDocumentTest, FindsImageSourcesBelowTheBodyInDocumentOrder) {
    const SourcesCase cases[] = {
        {R"(<p><img src="a.png"><div><img src='b.jpg'></div></p><img src=c.gif>)",
         {"a.png", "b.jpg", "c.gif"},
         "nesting and quoting styles"},
        {"<img src=x.png><img src=x.png>", {"x.png", "x.png"}, "duplicates kept"},
        {"<img alt=none><img src=y.png>", {"y.png"}, "img without src skipped"},
        {R"(<IMG SRC="Up.PNG">)", {"Up.PNG"}, "upper-case markup, value case kept"},
        {R"(<img src="p.php?a=1&amp;b=2">)", {"p.php?a=1&b=2"}, "character reference decoded"},
        {R"(<img src="p.php?a=1&b=2">)", {"p.php?a=1&b=2"}, "bare ampersand kept"},
        {R"(<img src='x>y.png'>)", {"x>y.png"}, "> inside a quoted value"},
        {"<!-- <img src=hidden.png> --><img src=shown.png>", {"shown.png"}, "comment ignored"},
        {"text<script>document.write('<img src=no.png>')</script><img src=yes.png>",
         {"yes.png"},
         "script content is not markup"},
        {"<table><tr><td><img src=t.png></td></table><p><i><img src=u.png></b></div>",
         {"t.png", "u.png"},
         "unbalanced tags"},
        {"<div><b>open <img src=1.png><span><img src=2.png", {"1.png", "2.png"}, "never closed"},
        {"<img src=\"http://example.com/фото.jpg\">",
         {"http://example.com/фото.jpg"},
         "Cyrillic address"},
        {"<p>no images</p>", {}, "none"},
    };
    for (const auto& c : cases) {
        const auto document = HtmlDocument::parse(c.html);
        ASSERT_TRUE(document) << c.what;
        EXPECT_EQ(imageSources(*document), c.sources) << c.what;
    }
}

TEST(HtmlDocumentTest, FindsScriptsBelowTheBody) {
    const auto document = HtmlDocument::parse(
        "<p>Опрос</p><script type=\"text/javascript\" "
        "src=\"http://polls.example/js/p1.js\"></script>"
        "<div><script src='http://other.example/x.js'></script>"
        "<script>var s = '<img src=no.png>';</script></div>");
    ASSERT_TRUE(document);
    const auto scripts = document->bodyElementsByTagName("script");
    ASSERT_EQ(scripts.size(), 3u);
    EXPECT_EQ(scripts[0].attribute("src"), "http://polls.example/js/p1.js");
    EXPECT_EQ(scripts[1].attribute("src"), "http://other.example/x.js");
    EXPECT_FALSE(scripts[2].attribute("src"));
    EXPECT_EQ(scripts[2].textContent(), "var s = '<img src=no.png>';");
    // The img inside the third script's string is script text, not markup, so the body holds no
    // img element.
    EXPECT_TRUE(document->bodyElementsByTagName("img").empty());
}

TEST(HtmlDocumentTest, ScriptBeforeAnyBodyContentGoesToTheHead) {
    // libxml2 puts head elements that open the text into an implied head.
    const auto document =
        HtmlDocument::parse("<script src=\"http://polls.example/a.js\"></script><p>x</p>");
    ASSERT_TRUE(document);
    EXPECT_TRUE(document->bodyElementsByTagName("script").empty());
    // root() searches the whole tree, head included, which is where this script ends up.
    EXPECT_EQ(document->root().elementsByTagName("script").size(), 1u);
}

TEST(HtmlDocumentTest, BrokenMarkupPrintsNothing) {
    const std::string broken[] = {
        "<div><b>unclosed <i>tags</div></span></p>",
        "<color color=\"#bebebe\"><br/><br/>----------</color><font size=>x</font>",
        "<img src=\"a.png\"></img><table><td>cell</tr></table></html></body>",
        "&unknown; &#xZZ; &#99999999; <a href=x <b>",
        "<meta charset=\"koi8-r\"><p>\xff\xfe broken bytes \xd0</p>",
        std::string("<p>NUL\0inside</p>", 17),
        "<!DOCTYPE html PUBLIC \"-//W3C//DTD XHTML 1.0//EN\" "
        "\"http://www.w3.org/TR/xhtml1/DTD/xhtml1.dtd\"><p>x",
        "<?xml version=\"1.0\"?><p>x</p><!-- never closed",
        "",
    };
    // Every input, including the empty one that parse() rejects, is parsed while fd 2 is captured;
    // any warning text would make the result non-empty.
    const std::string written = captureStderr([&] {
        for (const auto& html : broken) (void)HtmlDocument::parse(html);
    });
    EXPECT_EQ(written, "");
}

// Counts calls to the handler installed below; parse() must neither invoke it nor replace it.
int customErrorCalls = 0;
void customGenericError(void*, const char*, ...) {
    ++customErrorCalls;
}

TEST(HtmlDocumentTest, LeavesTheThreadsErrorHandlersAsTheyWere) {
    // A handler of the test's own makes it visible whether parse() puts back the thread's previous
    // generic handler rather than resetting it; the structured handler must also stay unset.
    xmlSetGenericErrorFunc(nullptr, customGenericError);
    (void)HtmlDocument::parse("<div><b>broken</div>");
    EXPECT_EQ(xmlGenericError, &customGenericError);
    EXPECT_EQ(customErrorCalls, 0);
    EXPECT_EQ(xmlStructuredError, nullptr);
    // Restores libxml2's default generic handler so later tests on this thread start from the
    // usual state.
    xmlSetGenericErrorFunc(nullptr, nullptr);
}

// The elements' depth below `node` (its children are at 1).
int depthBelow(HtmlNode node) {
    int deepest = 0;
    // An explicit stack instead of recursion lets the walk cover trees of any depth without
    // growing the call stack; visiting order is irrelevant since only the maximum is kept.
    std::vector<std::pair<HtmlNode, int>> stack{{node, 0}};
    while (!stack.empty()) {
        auto [current, depth] = stack.back();
        stack.pop_back();
        deepest = std::max(deepest, depth);
        for (HtmlNode child = current.firstChild(); child; child = child.nextSibling())
            if (child.isElement()) stack.emplace_back(child, depth + 1);
    }
    return deepest;
}

// libxml2 stops parsing at 256 nested elements; text and images at any depth, and everything
// after them, are still in the document, whose tree stays shallow.
TEST(HtmlDocumentTest, DeeplyNestedTextAndImagesAreKept) {
    // The depths lie well below, just below, at and far beyond the limit named above, up to 20000
    // levels.
    for (const int depth : {10, 199, 255, 256, 1000, 20000}) {
        SCOPED_TRACE(depth);
        std::string html = "<p>до</p>";
        // Even levels open div and odd ones span; the closing loop runs i back down so each
        // closing tag matches its opener.
        for (int i = 0; i < depth; ++i) html += i % 2 ? "<span>" : "<div>";
        html += "внутри <img src=\"deep.png\"> <b>жирный</b>";
        for (int i = depth - 1; i >= 0; --i) html += i % 2 ? "</span>" : "</div>";
        html += "<p>после <img src=\"after.png\"></p>";

        const auto document = HtmlDocument::parse(html);
        ASSERT_TRUE(document.has_value());
        // The double space comes from "внутри " followed by the img, which adds no text, and then
        // the blank before <b>.
        EXPECT_EQ(document->body().textContent(), "довнутри  жирныйпосле ");
        std::vector<std::string> sources;
        for (const auto& image : document->bodyElementsByTagName("img"))
            sources.push_back(image.attribute("src").value_or(""));
        EXPECT_EQ(sources, (std::vector<std::string>{"deep.png", "after.png"}));
        // However deep the input, the element tree below root stays within 202 levels.
        EXPECT_LE(depthBelow(document->root()), 202);
    }
    // Unclosed elements too.
    std::string unclosed;
    // 5000 pairs give 10000 elements that are never closed; the text at the bottom must still
    // reach the body.
    for (int i = 0; i < 5000; ++i) unclosed += "<div><i>";
    unclosed += "конец";
    const auto document = HtmlDocument::parse(unclosed);
    ASSERT_TRUE(document.has_value());
    EXPECT_EQ(document->body().textContent(), "конец");
}

TEST(HtmlDocumentTest, KeepsCyrillicTextWhateverTheMetaElementSays) {
    const auto document = HtmlDocument::parse(
        "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=windows-1251\">"
        "<p title=\"Заголовок\">Привет, мир! Ёжик &laquo;ёлка&raquo;</p>");
    ASSERT_TRUE(document);
    const auto paragraphs = document->bodyElementsByTagName("p");
    ASSERT_EQ(paragraphs.size(), 1u);
    EXPECT_EQ(paragraphs[0].textContent(), "Привет, мир! Ёжик «ёлка»");
    EXPECT_EQ(paragraphs[0].attribute("title"), "Заголовок");
}

TEST(HtmlDocumentTest, EmptyTextIsAnError) {
    EXPECT_FALSE(HtmlDocument::parse(""));
    // Three NUL bytes count as empty text, since NULs are dropped as the next test shows.
    EXPECT_FALSE(HtmlDocument::parse(std::string(3, '\0')));
}

TEST(HtmlDocumentTest, TextWithoutBodyContentHasNoBody) {
    for (const char* html : {"   ", "<!-- only a comment -->", "<title>t</title>"}) {
        const auto document = HtmlDocument::parse(html);
        ASSERT_TRUE(document) << html;
        EXPECT_FALSE(document->body()) << html;
        EXPECT_TRUE(document->bodyElementsByTagName("img").empty()) << html;
    }
}

TEST(HtmlDocumentTest, DropsNulBytesAndReplacesBrokenUtf8) {
    // The length of 31 is two 15-byte img tags with one NUL between them; it is passed explicitly
    // because the literal's NUL would otherwise end the string.
    const auto withNul = HtmlDocument::parse(std::string("<img src=a.png>\0<img src=b.png>", 31));
    ASSERT_TRUE(withNul);
    EXPECT_EQ(imageSources(*withNul), (std::vector<std::string>{"a.png", "b.png"}));

    // A bad byte must not turn the rest of the text into Latin-1.
    const auto broken = HtmlDocument::parse(
        "<p>a\xff"
        "b Привет</p><img src=\"ё.png\">");
    ASSERT_TRUE(broken);
    // The 0xff byte becomes a single U+FFFD, and the Cyrillic after it still decodes as UTF-8.
    EXPECT_EQ(broken->body().textContent(),
              "a\uFFFD"
              "b Привет");
    EXPECT_EQ(imageSources(*broken), std::vector<std::string>{"ё.png"});
}

TEST(HtmlDocumentTest, ElementViewGivesNamesAttributesChildrenAndText) {
    const auto document = HtmlDocument::parse(
        "<div id=\"d\"><A HREF=\"x.html\" Title='t' data-flag>link <b>bold</b></A> "
        "tail<!--c--></div>");
    ASSERT_TRUE(document);
    const auto divs = document->bodyElementsByTagName("div");
    ASSERT_EQ(divs.size(), 1u);
    const HtmlNode div = divs[0];
    EXPECT_EQ(div.tagName(), "div");
    EXPECT_EQ(div.parent(), document->body());

    const auto children = div.children();
    ASSERT_EQ(children.size(), 3u);  // a, " tail", comment
    EXPECT_TRUE(children[0].isElement());
    EXPECT_TRUE(children[1].isText());
    EXPECT_EQ(children[1].text(), " tail");
    EXPECT_FALSE(children[2].isElement());
    EXPECT_FALSE(children[2].isText());
    EXPECT_EQ(div.childElements().size(), 1u);

    const HtmlNode a = children[0];
    EXPECT_EQ(a.tagName(), "a");
    // Attribute names come back lower-cased in source order, values keep their case, and a
    // valueless attribute reads as an empty string.
    EXPECT_EQ(a.attributes(),
              (std::vector<HtmlAttribute>{{"href", "x.html"}, {"title", "t"}, {"data-flag", ""}}));
    // Lookup by attribute name ignores case.
    EXPECT_EQ(a.attribute("HREF"), "x.html");
    EXPECT_FALSE(a.attribute("alt"));
    EXPECT_EQ(a.textContent(), "link bold");
    // textContent joins descendant text only, so the comment adds nothing.
    EXPECT_EQ(div.textContent(), "link bold tail");

    // Text and null nodes answer with empty values.
    EXPECT_EQ(children[1].tagName(), "");
    EXPECT_FALSE(children[1].attribute("href"));
    EXPECT_TRUE(children[1].elementsByTagName("b").empty());
    const HtmlNode null;
    EXPECT_FALSE(null);
    EXPECT_EQ(null.textContent(), "");
    EXPECT_TRUE(null.children().empty());
    EXPECT_FALSE(null.parent());
}

TEST(HtmlDocumentTest, NodesStayValidWhenTheDocumentMoves) {
    auto parsed = HtmlDocument::parse("<p><img src=kept.png></p>");
    ASSERT_TRUE(parsed);
    const auto images = parsed->bodyElementsByTagName("img");
    // Moving the document out and then destroying the emptied optional must leave earlier views
    // usable; images[0] must equal the node found through the new owner.
    HtmlDocument moved = std::move(*parsed);
    parsed.reset();
    EXPECT_EQ(images.at(0).attribute("src"), "kept.png");
    EXPECT_EQ(moved.body().elementsByTagName("img").at(0), images[0]);
}

TEST(HtmlDocumentTest, ParsesOnSeveralThreadsAtOnce) {
    const std::string html =
        "<div><b>broken <img src=\"a.png\"><img src='b.png'></span>Текст</div>";
    // Each thread increments only its own slot, so the counts need no locking; every slot must
    // reach 100.
    std::vector<int> good(4, 0);
    const std::string written = captureStderr([&] {
        std::vector<std::thread> threads;
        for (size_t t = 0; t < good.size(); ++t) {
            // t is captured by value so each thread keeps its own index while the loop goes on.
            threads.emplace_back([&, t] {
                for (int i = 0; i < 100; ++i) {
                    const auto document = HtmlDocument::parse(html);
                    if (document &&
                        imageSources(*document) == std::vector<std::string>{"a.png", "b.png"})
                        ++good[t];
                }
            });
        }
        for (auto& thread : threads) thread.join();
    });
    for (int count : good) EXPECT_EQ(count, 100);
    EXPECT_EQ(written, "");
}

// The tree as events: "<name attr=value>", "</name>", and text in quotes.
class EventLog : public platform::text::HtmlReadHandler {
  public:
    void startElement(HtmlNode element) override {
        // Attributes print as name=value in the order attributes() gives them, so comparing logs
        // also compares attribute lists.
        std::string event = "<" + std::string(element.tagName());
        for (const auto& attribute : element.attributes())
            event += " " + attribute.name + "=" + attribute.value;
        events.push_back(event + ">");
    }
    void endElement(HtmlNode element) override {
        events.push_back("</" + std::string(element.tagName()) + ">");
    }
    void text(std::string_view text) override { events.push_back("'" + std::string(text) + "'"); }

    std::vector<std::string> events;
};

// Replays the parsed tree as a start event, then the children in sibling order, then an end event;
// nodes that are neither elements nor text, such as comments, produce no event.
void walk(HtmlNode node, EventLog& log) {
    log.startElement(node);
    for (HtmlNode child = node.firstChild(); child; child = child.nextSibling()) {
        if (child.isElement()) {
            walk(child, log);
        } else if (child.isText()) {
            log.text(child.text());
        }
    }
    log.endElement(node);
}

// A read reports the tree that parse() makes, white space and all: which blanks the parser
// keeps depends on the nodes it made before, and the read keeps only the last of them.
TEST(HtmlDocumentReadTest, ReportsTheTreeThatParseMakes) {
    // 260 nested div/b pairs, each holding text, go past the nesting limit, so the comparison
    // covers how both paths handle it.
    const std::string deep = [] {
        std::string html;
        for (int i = 0; i < 260; ++i) html += "<div><b>x ";
        for (int i = 0; i < 260; ++i) html += "</b></div>";
        return html;
    }();
    const std::string documents[] = {
        "<div>a</div> <div>b</div>\n<p>c <i>d</i> <b>e</b> </p>",
        "<ul> <li>один</li> <!-- c --> <li>два</li> </ul> <table> <tr> <td>x</td> </tr> </table>",
        "текст<!-- c -->ещё<?pi x?>и ещё &amp; &nbsp;<br>после",
        "<ul>x&amp; <li>a</li>&lt; <!-- c --> <li>b</li></ul><table>t&gt; "
        "<tr><td>c</td></tr></table>",
        "<pre>\r\nстрока\r\n  отступ\n</pre><script>if (a < b) x();</script>",
        "<html><head><title>t</title><style>p{}</style></head><body class=a> <p>x</p> "
        "</body></html>",
        "<!DOCTYPE html PUBLIC \"-//W3C//DTD HTML 4.01//EN\"><body> <b>a</b> <i>b</i> </body>",
        "<p>one<p>two<body>misplaced</body>three</div></span>",
        "<img src=a.gif width=13><font color=red size=+1>x<hr>y</font>",
        deep,
    };
    for (const std::string& html : documents) {
        EventLog read;
        ASSERT_TRUE(HtmlDocument::read(html, read)) << html;
        const auto document = HtmlDocument::parse(html);
        ASSERT_TRUE(document);
        EventLog tree;
        walk(document->root(), tree);
        // The events must match one for one, blank text included.
        EXPECT_EQ(read.events, tree.events) << html;
    }
    EventLog none;
    // Empty text fails as it does for parse(), and the handler receives no events.
    EXPECT_FALSE(HtmlDocument::read("", none));
    EXPECT_TRUE(none.events.empty());
}

// However many nodes the text holds, a read keeps only the elements open and the last node of
// each: an element's earlier siblings are gone at its start, and what it held at its end.
TEST(HtmlDocumentReadTest, KeepsOnlyTheOpenElementsAndTheLastNodeOfEach) {
    struct Check : platform::text::HtmlReadHandler {
        void startElement(HtmlNode element) override {
            ++elements;
            // A parent holding more than one child when an element starts would mean an earlier
            // sibling was still kept.
            if (element.parent() && element.parent().children().size() != 1) ++kept;
        }
        void endElement(HtmlNode element) override {
            // Children still attached when an element ends would mean its content was kept.
            if (element.firstChild()) ++kept;
        }
        void text(std::string_view) override {}
        int elements = 0;
        int kept = 0;
    } check;
    std::string html = "<div>";
    for (int i = 0; i < 5000; ++i)
        html += "<p>строка <!-- c --><b>" + std::to_string(i) + "</b> и <br></p>";
    ASSERT_TRUE(HtmlDocument::read(html + "</div>", check));
    // Each of the 5000 paragraphs holds p, b and br, so 15000 elements plus the outer div exceed
    // 15000, showing that every element was reported.
    EXPECT_GT(check.elements, 15000);
    // Neither check fired for any element.
    EXPECT_EQ(check.kept, 0);
}

}  // namespace
