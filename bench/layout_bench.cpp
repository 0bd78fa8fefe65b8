// Layout with the text-measurement model: one page of 50 forum comments laid out at a phone's
// width (as the comment list sizes its rows), and a long article page laid out by the web
// view's block model (30 paragraphs, 10 images). Goal: under 5 ms median each (Release build).
//
//   layout_bench --benchmark_repetitions=10 --benchmark_report_aggregates_only=true

#include "platform/text/html_layout.h"
#include "platform/text/html_utils.h"
#include "platform/text/styled_text.h"
#include "platform/text/styled_text_layout.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace {

using platform::graphics::Size;
using namespace platform::text;

// Builds one comment's HTML in two shapes. The tablet gets font size 18, side padding 40 and quote
// padding 60; the phone gets 13, 0 and 20. Only the phone's smiley carries a width attribute. The
// index varies the author, the linked thread (index 7 links t=1007) and the minute.
std::string commentHtml(int index, bool tablet) {
    const std::string size = tablet ? "18" : "13";
    const std::string padding = tablet ? "40" : "0";
    const std::string quotePadding = tablet ? "60" : "20";
    const std::string smiley =
        tablet ? R"(<img src="file:///app/Kalvani.app/icon_smile.gif"></img>)"
               : R"(<img width='13px' src="file:///app/Kalvani.app/icon_smile.gif"></img>)";
    // The author's name passes through escapeHtmlToAscii before it joins the markup; the other
    // Cyrillic text goes in unescaped.
    const std::string author = escapeHtmlToAscii("Пользователь " + std::to_string(index));
    const std::string text =
        "<div style=\"margin:5px " + quotePadding + "px 5px " + quotePadding +
        "px;padding:6px;background-color:#eee;\"><b>Автор</b> писал:<br/>Цитата из предыдущего "
        "сообщения, в которой тоже есть немного текста &laquo;в кавычках&raquo;.</div>"
        "Первый абзац ответа: телефон действительно хорош, но батарея могла бы держать дольше " +
        smiley +
        "<br/><br/>Второй абзац с <b>выделением</b> и <i>курсивом</i>, а также ссылка на "
        "<a href=\"http://example.com/forum/showthread.php?t=" +
        std::to_string(1000 + index) +
        "\">обсуждение с длинным названием</a> &mdash; там всё подробно.<br/><br/>Третий абзац, "
        "короткий " +
        smiley;
    // The minute is 10 + index % 50, so it stays within 10..59. For example, index 49 gives 12:59.
    return "        <div style=\"font-family:Georgia;font-size:" + size + "px;padding:0px " +
           padding + "px 0px " + padding + "px;\">        <div><b>" + author +
           "</b>&nbsp;&nbsp;<font style=\"font-size:" + size +
           "px;color:DarkGray;\">-&nbsp;&nbsp;сегодня, 12:" + std::to_string(10 + index % 50) +
           "</font></div>        <div>" + text + "</div>        </div>";
}

// Argument 0 lays out at a phone width of 320, and 1 at a tablet width of 768.
void BM_LayoutCommentPage(benchmark::State& state) {
    const bool tablet = state.range(0) != 0;
    const float width = tablet ? 768 : 320;
    std::vector<StyledText> comments;
    // The 50 styled texts are parsed once, before the timed loop, so the loop measures layout
    // alone and not HTML reading.
    for (int i = 0; i < 50; ++i) comments.push_back(StyledText::fromHtml(commentHtml(i, tablet)));
    StyledTextLayoutOptions options;
    // Every image is reported as 15 by 15, whatever its source.
    options.imageSize = [](const std::string&) { return Size{15, 15}; };  // smiley GIFs
    for (auto _ : state) {
        float total = 0;
        for (const StyledText& comment : comments) {
            // A fresh layout for each comment in each iteration, as each row height is measured
            // anew.
            const StyledTextLayout layout(comment, width, options);
            total += layout.height();
            // The links are kept observable so that their collection counts in the timing.
            benchmark::DoNotOptimize(layout.links().data());
        }
        // The summed height is the page's total row height.
        benchmark::DoNotOptimize(total);
    }
}
BENCHMARK(BM_LayoutCommentPage)->ArgName("tablet")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// Builds a page of 30 paragraphs, each with a bold word and a link. An image follows every
// paragraph whose index leaves remainder 1 when divided by 3, which gives 1, 4, …, 28: ten images.
// The page has a stylesheet and a title, author and date header.
std::string articlePage() {
    std::string text;
    for (int i = 0; i < 30; ++i) {
        text += "<p>Абзац " + std::to_string(i) +
                ". Новый телефон получил более яркий экран, быстрый процессор и камеру, "
                "которая снимает лучше прежней даже в темноте. <b>Батарея</b> держит день "
                "активной работы, а зарядка стала <a href=\"http://example.com/" +
                std::to_string(i) +
                "\">заметно быстрее</a>. Цена в магазинах пока не объявлена, но ожидается "
                "в течение месяца.</p>";
        if (i % 3 == 1) text += "<img src=\"image" + std::to_string(i) + ".jpg\" />";
    }
    const std::string css =
        "html {-webkit-text-size-adjust: none; }body {font-size:14px; font-family:Georgia; "
        "text-align:left; padding:0px 0px 0px 0px; word-wrap:break-word; overflow:hidden; }"
        "code {text-align:left; }img {max-width:300px; display:block; margin-left:auto; "
        "margin-right:auto; margin-top:5px; }iframe {max-width:300px; display:block; "
        "margin-left:auto; margin-right:auto; }object {max-width:300px; display:block; "
        "margin-left:auto; margin-right:auto; }.title {font-size:16px; font-weight:bold; "
        "text-align:left; }.pds-box {max-width:300px; display:block; margin-left:auto; "
        "margin-right:auto; }.author {font-size:10px; font-family:Helvetica; color:#626262; "
        "padding:4px 0px 0px 0px; }.date {font-size:10px; font-family:Helvetica; "
        "color:#626262; padding:0px 0px 4px 0px; }";
    return "<html><head><style type=\"text/css\">" + css +
           "</style></head><body><div class=\"title\">Обзор нового телефона: экран, камера и "
           "батарея</div><div class=\"author\">Автор</div><div class=\"date\">сегодня, "
           "12:30</div>" +
           text + "</body></html>";
}

HtmlLayoutOptions articleOptions() {
    HtmlLayoutOptions options;
    // Each image reports 640 by 480. The stylesheet caps img at a max-width of 300px.
    options.imageSize = [](const std::string&) { return Size{640, 480}; };
    return options;
}

// Reading the page and laying it out, as a page load does.
void BM_LayoutArticlePage(benchmark::State& state) {
    const std::string html = articlePage();
    for (auto _ : state) {
        // Parsing and layout are both inside the loop, so each iteration pays for reading the page
        // too.
        HtmlLayout layout(html, articleOptions());
        layout.layout(320);
        benchmark::DoNotOptimize(layout.contentHeight());
    }
    // Bytes processed are iterations times the page size, so the report gives a reading rate.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * html.size()));
}
BENCHMARK(BM_LayoutArticlePage)->Unit(benchmark::kMillisecond);

// Laying the read page out again at another width, as a rotation does.
void BM_RelayoutArticlePage(benchmark::State& state) {
    // The page is read once, outside the loop, so only the layout calls are timed.
    HtmlLayout layout(articlePage(), articleOptions());
    bool landscape = false;
    for (auto _ : state) {
        // Widths alternate between 320 and 480, so no two consecutive calls ask for the same
        // width.
        layout.layout(landscape ? 480 : 320);
        landscape = !landscape;
        benchmark::DoNotOptimize(layout.contentHeight());
    }
}
BENCHMARK(BM_RelayoutArticlePage)->Unit(benchmark::kMillisecond);

}  // namespace
