#pragma once
// Logging: to stderr and to any capture sinks (tests install one to read what was logged).
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

enum class LogType { Log, Warning, Error };

struct LogEntry {
    LogType type;
    std::string text;
};

class Debug {
public:
    static void Log(std::string_view text);
    static void LogWarning(std::string_view text);
    static void LogError(std::string_view text);
    static void Write(LogType type, std::string_view text);

    // When false nothing goes to stderr (sinks still get everything). Headless tools turn it down.
    static void SetEchoToStderr(bool echo);
    static bool EchoToStderr();
};

// Collects every log line while alive; nests (each capture sees all lines written in its lifetime).
class LogCapture {
public:
    LogCapture();
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    const std::vector<LogEntry>& Entries() const { return entries; }
    bool Contains(std::string_view fragment) const;
    size_t Count(std::string_view fragment) const;
    void Clear() { entries.clear(); }

private:
    friend class Debug;
    std::vector<LogEntry> entries;
};

}  // namespace engine
