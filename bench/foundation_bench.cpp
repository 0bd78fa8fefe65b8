// Speed of the text and format pieces the update cycle leans on: decoding a news page,
// escaping a long search query, hashing a URL into a cache key.
#include "platform/foundation/json.h"
#include "platform/foundation/md5.h"
#include "platform/foundation/notification_center.h"
#include "platform/foundation/url_escape.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace {

// A page of 25 posts shaped as the site sends them, each with a few KB of article HTML.
std::string newsPage() {
    std::string paragraph =
        "<p>Компания представила новый смартфон с экраном 6,1 дюйма и процессором последнего "
        "поколения. <a href=\"https://example.com/review/12345\">Подробный обзор</a> выйдет "
        "позже, а пока &mdash; <b>первые впечатления</b> и <i>фотографии</i>.</p>\n"
        "<p><img src=\"https://example.com/images/2024/05/photo.jpg\" width=\"640\" height=\"480\" "
        "alt=\"Фото\"/></p>\n";
    std::string html;
    while (html.size() < 4000) html += paragraph;

    platform::Json posts = platform::Json::array();
    for (int i = 0; i < 25; ++i) {
        platform::Json post;
        post["thread_id"] = 9'000'000'000LL + i;
        post["forum_id"] = 3;
        post["post_id"] = 12'345'678'901LL + i;
        post["username"] = "Редакция";
        post["title"] = "Новость номер " + std::to_string(i) + ": обзор нового устройства";
        post["dateline"] = 1'715'000'000 + i * 3600;
        post["text"] = html;
        post["show_on_index"] = 1;
        post["prefix"] = i % 3 == 0 ? "Обзор" : "";
        post["preview"] = "Краткое описание новости номер " + std::to_string(i) + " в пару строк.";
        post["preview_image"] = "https://example.com/previews/" + std::to_string(i) + ".jpg";
        posts.push_back(std::move(post));
    }
    platform::Json page;
    page["posts"] = std::move(posts);
    return page.dump();
}

void BM_DecodeNewsPage(benchmark::State& state) {
    const std::string body = newsPage();
    for (auto _ : state) {
        auto value = platform::parseJson(body);
        benchmark::DoNotOptimize(value);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                            static_cast<int64_t>(body.size()));
}
BENCHMARK(BM_DecodeNewsPage);

void BM_EscapeLongQuery(benchmark::State& state) {
    std::string query;
    while (query.size() < 4000)
        query += "обзор смартфона iPhone 15 Pro & Galaxy S24: цена/качество? ";
    for (auto _ : state) {
        auto escaped = platform::escapeUrlParameter(query);
        benchmark::DoNotOptimize(escaped);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                            static_cast<int64_t>(query.size()));
}
BENCHMARK(BM_EscapeLongQuery);

void BM_Md5OfUrl(benchmark::State& state) {
    const std::string url =
        "https://example.com/images/2024/05/some-long-article-name/photo_1280x720.jpg?v=3";
    for (auto _ : state) {
        auto digest = platform::md5Hex(url);
        benchmark::DoNotOptimize(digest);
    }
}
BENCHMARK(BM_Md5OfUrl);

}  // namespace

// One news item of a long list stops and starts observing (a list that reloads does it for every
// item): the cost should not grow with the observers already registered.
static void BM_ObserverRemoveAndAdd(benchmark::State& state) {
    platform::NotificationCenter center;
    const auto count = static_cast<std::size_t>(state.range(0));
    std::vector<int> observers(count);
    for (auto& observer : observers)
        center.addObserver(&observer, "NotificationImagePreviewGenerated",
                           [](const platform::Notification&) {});
    std::size_t next = 0;
    for (auto _ : state) {
        int* observer = &observers[next];
        next = (next + 7919) % count;
        center.removeObserver(observer);
        center.addObserver(observer, "NotificationImagePreviewGenerated",
                           [](const platform::Notification&) {});
    }
}
BENCHMARK(BM_ObserverRemoveAndAdd)->Arg(100)->Arg(10'000)->Arg(100'000);
