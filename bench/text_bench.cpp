// Styled text of one page of forum comments: every comment's HTML (author line, date, text with
// a quote, a link and two smileys) rendered into styled text, as the comment list does on its
// loading thread. Goal: under 5 ms for the 50 comments of a page (Release build).

#include "platform/text/html_utils.h"
#include "platform/text/styled_text.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace {

using platform::text::StyledText;

// Builds one comment in the list's HTML template. A tablet gets 18px text, 40px side padding, 60px
// quote margins and smiley images without a width. A phone gets 13px, 0px, 20px and width='13px'
// smileys.
std::string commentHtml(int index, bool tablet) {
    const std::string size = tablet ? "18" : "13";
    const std::string padding = tablet ? "40" : "0";
    const std::string quotePadding = tablet ? "60" : "20";
    const std::string smiley =
        tablet ? R"(<img src="file:///app/Kalvani.app/icon_smile.gif"></img>)"
               : R"(<img width='13px' src="file:///app/Kalvani.app/icon_smile.gif"></img>)";
    const std::string wink =
        tablet ? R"(<img src="file:///app/Kalvani.app/icon_wink.gif"></img>)"
               : R"(<img width='13px' src="file:///app/Kalvani.app/icon_wink.gif"></img>)";
    // The author name is passed through escapeHtmlToAscii before it goes into the markup.
    const std::string author =
        platform::text::escapeHtmlToAscii("Пользователь " + std::to_string(index));
    const std::string text =
        "<div style=\"margin:5px " + quotePadding + "px 5px " + quotePadding +
        "px;padding:6px;background-color:#eee;\"><b>Автор</b> писал:<br/>Цитата из предыдущего "
        "сообщения, в которой тоже есть немного текста &laquo;в кавычках&raquo;.</div>"
        "Первый абзац ответа: телефон действительно хорош, но батарея могла бы держать дольше " +
        smiley +
        "<br/><br/>Второй абзац с <b>выделением</b> и <i>курсивом</i>, а также ссылка на "
        "<a href=\"http://example.com/forum/showthread.php?t=" +
        std::to_string(1000 + index) +
        "\">обсуждение</a> &mdash; там всё подробно.<br/><br/>Третий абзац, короткий " + wink;
    // The minute is 10 + index % 50, which stays within 10..59, so it always has two digits. For
    // example, index 7 gives "12:17" and index 45 gives "12:55".
    return "        <div style=\"font-family:Georgia;font-size:" + size + "px;padding:0px " +
           padding + "px 0px " + padding + "px;\">        <div><b>" + author +
           "</b>&nbsp;&nbsp;<font style=\"font-size:" + size +
           "px;color:DarkGray;\">-&nbsp;&nbsp;сегодня, 12:" + std::to_string(10 + index % 50) +
           "</font></div>        <div>" + text + "</div>        </div>";
}

// A nonzero argument selects the tablet variant, so one run reports both device sizes.
void BM_CommentPageStyledText(benchmark::State& state) {
    const bool tablet = state.range(0) != 0;
    std::vector<std::string> page;
    // The 50 comments are built before timing starts, so only rendering is measured.
    for (int i = 0; i < 50; ++i) page.push_back(commentHtml(i, tablet));
    size_t bytes = 0;
    // The total HTML size is summed once and reported as bytes processed per iteration.
    for (const auto& html : page) bytes += html.size();
    for (auto _ : state) {
        for (const auto& html : page) {
            // Each comment becomes its own StyledText, as the list renders one comment at a time.
            StyledText text = StyledText::fromHtml(html);
            benchmark::DoNotOptimize(text);
        }
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
}
BENCHMARK(BM_CommentPageStyledText)
    ->ArgName("tablet")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond);

void BM_CommentPlainText(benchmark::State& state) {
    // A single phone comment (index 7) is flattened to plain text, which is cheap enough to report
    // in microseconds.
    const std::string html = commentHtml(7, false);
    for (auto _ : state) benchmark::DoNotOptimize(platform::text::htmlToPlainText(html));
}
BENCHMARK(BM_CommentPlainText)->Unit(benchmark::kMicrosecond);

}  // namespace
