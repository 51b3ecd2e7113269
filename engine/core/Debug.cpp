/*
 * Sends each log line to stderr, if echo is on, and to the registered captures. A LogCapture
 * registers itself when constructed and removes itself when destroyed, so Write never meets a dead
 * one.
 */
#include "engine/core/Debug.h"

#include <algorithm>
#include <cstdio>

namespace engine {
namespace {
// A function-local static is built on first use, so logging also works while other globals are
// still being initialised.
std::vector<LogCapture*>& Captures() {
    static std::vector<LogCapture*> captures;
    return captures;
}
bool& Echo() {
    static bool echo = true;
    return echo;
}
}  // namespace

void Debug::Log(std::string_view text) { Write(LogType::Log, text); }
void Debug::LogWarning(std::string_view text) { Write(LogType::Warning, text); }
void Debug::LogError(std::string_view text) { Write(LogType::Error, text); }

void Debug::Write(LogType type, std::string_view text) {
    if (Echo()) {
        const char* prefix = type == LogType::Error ? "error: " : type == LogType::Warning ? "warning: " : "";
        // The length is passed explicitly because a string_view need not end in a zero. Captures
        // store the text without this prefix.
        std::fprintf(stderr, "%s%.*s\n", prefix, static_cast<int>(text.size()), text.data());
    }
    for (LogCapture* capture : Captures()) capture->entries.push_back({type, std::string(text)});
}

void Debug::SetEchoToStderr(bool echo) { Echo() = echo; }
bool Debug::EchoToStderr() { return Echo(); }

LogCapture::LogCapture() { Captures().push_back(this); }
LogCapture::~LogCapture() {
    auto& list = Captures();
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
}

bool LogCapture::Contains(std::string_view fragment) const { return Count(fragment) > 0; }

size_t LogCapture::Count(std::string_view fragment) const {
    return static_cast<size_t>(std::count_if(entries.begin(), entries.end(), [&](const LogEntry& e) {
        return e.text.find(fragment) != std::string::npos;
    }));
}

}  // namespace engine
