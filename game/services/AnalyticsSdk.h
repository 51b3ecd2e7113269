#pragma once
// The analytics SDK as the game uses it (named events with parameters, sent in batches) and the
// local stand-in the game ships with: events as JSON Lines appended to a file.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "game/common/DateTime.h"

namespace Zelvo {

// A parameter is text, a 32-bit integer or a boolean. Parameters keep the order they were added.
using ParamValue = std::variant<std::string, int32_t, bool>;
using EventParams = std::vector<std::pair<std::string, ParamValue>>;

class AnalyticsSdk {
public:
    virtual ~AnalyticsSdk() = default;
    virtual void ReportEvent(std::string_view name, const EventParams& parameters) = 0;
    // Sends the buffered events now.
    virtual void Flush() = 0;

    // The process-wide SDK. Until one is installed, first use makes a JsonLinesAnalytics without
    // a file (events are kept in memory) and warns once.
    static void Install(std::shared_ptr<AnalyticsSdk> sdk);
    static AnalyticsSdk& Current();
    static std::shared_ptr<AnalyticsSdk> Shared();
    // The installed SDK, or nullptr when none is (makes none).
    static std::shared_ptr<AnalyticsSdk> Installed();
};

// One line per event: {"event":name,"params":{...in order...},"time":"<UTC, ISO 8601>"}.
// Events wait in memory and are appended to the file on Flush (and when the object goes).
// The file is only ever appended to. A failed write is logged with the file and the reason,
// the events stay waiting for the next Flush, and a partly written batch is cut off again so
// the file holds whole lines only.
class JsonLinesAnalytics final : public AnalyticsSdk {
public:
    // An empty path keeps the events in memory (Lines()) and never writes.
    explicit JsonLinesAnalytics(std::filesystem::path file);
    ~JsonLinesAnalytics() override;

    void ReportEvent(std::string_view name, const EventParams& parameters) override;
    void Flush() override;

    const std::filesystem::path& File() const { return file; }
    size_t WaitingLines() const { return waiting.size(); }
    // Every line reported so far (memory-only sink) or still waiting (file sink).
    const std::vector<std::string>& Lines() const { return waiting; }

    static std::string FormatLine(std::string_view name, const EventParams& parameters, const DateTime& utc);

private:
    std::filesystem::path file;
    std::vector<std::string> waiting;
};

}  // namespace Zelvo
