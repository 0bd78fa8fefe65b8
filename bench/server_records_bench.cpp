// The site client's hot paths: a news page from bytes to records, and a comment page rendered
// into styled text the way the comments screen receives it.
#include <benchmark/benchmark.h>

#include "core/post_server_entity.h"
#include "core/result_reader.h"
#include "platform/foundation/json.h"

namespace {

// Builds the JSON bytes of one news page: 25 posts under the "posts" key, all sharing one body.
// Thread id, dateline and show_on_index are strings, while forum_id and post_id are numbers, so
// the reader is timed on both value shapes.
std::string newsPage() {
    platform::Json posts = platform::Json::array();
    std::string body;
    // The body repeats 40 paragraphs, each with named entities, a link and an image, so every
    // post's text is a long run of HTML.
    for (int i = 0; i < 40; ++i) {
        body += "<p>Абзац номер " + std::to_string(i) +
                " с &laquo;кавычками&raquo; и <a href=\"http://site/forum/showthread.php?t=1\">"
                "ссылкой</a>.</p><img src=\"http://site/forum/images/" +
                std::to_string(i) + ".jpg\">";
    }
    for (int i = 0; i < 25; ++i) {
        posts.push_back({{"thread_id", std::to_string(318000 + i)},
                         {"forum_id", 2},
                         {"post_id", 4810000 + i},
                         {"username", "Автор"},
                         {"title", "Заголовок новости " + std::to_string(i)},
                         {"dateline", "1797228600"},
                         {"text", body},
                         {"show_on_index", "1"},
                         {"prefix", "iOS"},
                         {"preview", "Короткое описание новости для списка."},
                         {"preview_image", "http://site/previews/100/p.jpg"}});
    }
    return platform::Json{{"posts", posts}}.dump();
}

void BM_NewsPageBytesToRecords(benchmark::State& state) {
    // The bytes are made once outside the loop, so only parsing and record reading are timed.
    const std::string bytes = newsPage();
    kalvani::ResultReader reader;
    for (auto _ : state) {
        // Parsing runs on every iteration; a failed parse hands the reader nullptr instead of
        // dereferencing an empty result.
        auto json = platform::parseJson(bytes);
        auto posts =
            reader.readEntities<kalvani::PostServerEntity>("posts", json ? &*json : nullptr);
        benchmark::DoNotOptimize(posts);
    }
    // Throughput is iterations times the page size, so the report shows bytes per second for the
    // whole path.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes.size()));
}
BENCHMARK(BM_NewsPageBytesToRecords)->Unit(benchmark::kMillisecond);

void BM_CommentPageStyledText(benchmark::State& state) {
    // All 50 comments share one text with a quote div holding the $QUOTE_PADDING$ placeholder, a
    // link, the smileys ":)" and ":icon_lol:", and a line break.
    std::vector<kalvani::PostServerEntity> comments(50);
    for (size_t i = 0; i < comments.size(); ++i) {
        comments[i].setUsername("Читатель " + std::to_string(i));
        comments[i].setDateline("1797228600");
        comments[i].setText(
            "<div style=\"margin:0 $QUOTE_PADDING$px;background:#eee\">Цитата: <b>текст</b></div>"
            "Ответ с <a href=\"http://site/forum/showthread.php?t=5\">ссылкой</a> :) и ещё "
            "немного текста, чтобы абзац переносился на несколько строк :icon_lol:<br/>Конец.");
    }
    for (auto _ : state) {
        // Every comment is regenerated on each pass; only the first result is kept from being
        // optimized away.
        for (auto& comment : comments) comment.generateCommentString();
        benchmark::DoNotOptimize(comments.front().commentString());
    }
}
BENCHMARK(BM_CommentPageStyledText)->Unit(benchmark::kMillisecond);

}  // namespace

namespace {
void BM_DisplayDate(benchmark::State& state) {
    for (auto _ : state)
        benchmark::DoNotOptimize(platform::formatDisplayDate(platform::Date{1797228600}));
}
BENCHMARK(BM_DisplayDate)->Unit(benchmark::kMicrosecond);

void BM_Smileys(benchmark::State& state) {
    // The 2000-character run ends in a single smiley; the concatenation inside the loop is timed
    // along with the smiley replacement.
    const std::string html(2000, 'x');
    for (auto _ : state)
        benchmark::DoNotOptimize(kalvani::SmileManager::htmlWithSmiles(html + " :) "));
}
BENCHMARK(BM_Smileys)->Unit(benchmark::kMicrosecond);
}  // namespace
