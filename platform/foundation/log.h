#pragma once

#include <functional>
#include <string>

namespace platform {

// Writes one log line to standard error. The application logs only the lines it documents.
void logLine(const std::string& line);

// Tests may capture log lines instead (nullptr restores standard error).
void setLogSink(std::function<void(const std::string&)> sink);

}  // namespace platform
