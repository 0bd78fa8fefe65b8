/*
 * Checks that setLogSink sends each logLine call to the sink as one whole line, even from four
 * threads at once. Passing nullptr sends lines back to standard error, with a newline added and
 * the UTF-8 text unchanged.
 */
#include "platform/foundation/log.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

namespace {

TEST(LogTest, SinkReceivesWholeLinesAndNullRestoresStandardError) {
    std::vector<std::string> lines;
    // The sink pushes into an unlocked vector from several threads, so the test relies on logLine
    // calling the sink for one line at a time.
    platform::setLogSink([&](const std::string& line) { lines.push_back(line); });

    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([t] {
            for (int i = 0; i < 50; ++i)
                platform::logLine("thread " + std::to_string(t) + " line " + std::to_string(i));
        });
    for (auto& thread : threads) thread.join();
    platform::logLine("last");
    // 4 threads times 50 lines plus "last" gives 201, one sink call per logLine.
    ASSERT_EQ(lines.size(), 201u);
    EXPECT_EQ(lines.back(), "last");

    platform::setLogSink(nullptr);
    testing::internal::CaptureStderr();
    platform::logLine("Не удалось открыть хранилище");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Не удалось открыть хранилище\n");
    // After the reset the old sink gets nothing more.
    EXPECT_EQ(lines.size(), 201u);
}

}  // namespace
