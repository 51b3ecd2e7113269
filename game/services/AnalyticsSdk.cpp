/*
 * Keeps the process-wide analytics sink and writes events to a JSON Lines file. ReportEvent only
 * formats a line and queues it; Flush appends the whole queue as one batch and empties it after
 * success. The queue is therefore both the send buffer and the retry store.
 */
#include "game/services/AnalyticsSdk.h"

#include <cerrno>
#include <cstring>
#include <fstream>

#include "engine/core/Debug.h"
#include "engine/data/JsonWriter.h"

namespace Zelvo {

namespace {
// A function-local static is built on the first call, so code that runs during static
// initialisation can use it in any order.
std::shared_ptr<AnalyticsSdk>& Slot() {
    static std::shared_ptr<AnalyticsSdk> sdk;
    return sdk;
}
}  // namespace

// Lines held by the previous sink are not carried over, so install before the first event is
// reported.
void AnalyticsSdk::Install(std::shared_ptr<AnalyticsSdk> sdk) { Slot() = std::move(sdk); }

// The reference does not own the sink. Hold Shared() instead if an Install may happen meanwhile.
AnalyticsSdk& AnalyticsSdk::Current() { return *Shared(); }

std::shared_ptr<AnalyticsSdk> AnalyticsSdk::Installed() { return Slot(); }

std::shared_ptr<AnalyticsSdk> AnalyticsSdk::Shared() {
    auto& slot = Slot();
    if (!slot) {
        engine::Debug::LogWarning("Analytics: no data folder is set; events are kept in memory only");
        slot = std::make_shared<JsonLinesAnalytics>(std::filesystem::path());
    }
    return slot;
}

JsonLinesAnalytics::JsonLinesAnalytics(std::filesystem::path file_) : file(std::move(file_)) {}

JsonLinesAnalytics::~JsonLinesAnalytics() { Flush(); }

std::string JsonLinesAnalytics::FormatLine(std::string_view name, const EventParams& parameters, const DateTime& utc) {
    engine::JsonWriter w;
    w.BeginObject();
    w.Key("event").String(name);
    w.Key("params").BeginObject();
    for (const auto& [key, value] : parameters) {
        w.Key(key);
        if (auto* text = std::get_if<std::string>(&value)) w.String(*text);
        else if (auto* number = std::get_if<int32_t>(&value)) w.Int(*number);
        else w.Bool(std::get<bool>(value));
    }
    w.EndObject();
    w.Key("time").String(utc.ToUniversalTime().ToIsoString());
    w.EndObject();
    return w.str();
}

void JsonLinesAnalytics::ReportEvent(std::string_view name, const EventParams& parameters) {
    // The time is taken when the event is reported, not when it is flushed.
    waiting.push_back(FormatLine(name, parameters, Clock::UtcNow()));
}

void JsonLinesAnalytics::Flush() {
    // Without a file the queue is left as it is, so Lines() still shows every event.
    if (file.empty() || waiting.empty()) return;
    std::string batch;
    for (const std::string& line : waiting) {
        batch += line;
        batch += '\n';
    }

    std::error_code ec;
    std::uintmax_t sizeBefore = 0;
    if (std::filesystem::is_regular_file(file, ec)) {
        sizeBefore = std::filesystem::file_size(file, ec);
        if (ec) sizeBefore = 0;
        // A line cut short by an earlier crash must not swallow the first new one.
        if (sizeBefore > 0) {
            std::ifstream in(file, std::ios::binary);
            char last = '\n';
            // If the file ends in half a line, the batch starts with a newline: the fragment stays
            // alone and the first new event is parsable.
            if (in.seekg(-1, std::ios::end) && in.get(last) && last != '\n') batch.insert(batch.begin(), '\n');
        }
    }

    auto fail = [&](const char* what, int error) {
        engine::Debug::LogError("Analytics: cannot " + std::string(what) + " " + file.string() + ": " +
                                std::strerror(error) + "; " + std::to_string(waiting.size()) +
                                " events wait for the next flush");
    };
    // Streams do not give a reason for a failure, so errno is cleared first to keep a stale value
    // out of the message; EIO is used if it stays 0.
    errno = 0;
    std::ofstream out(file, std::ios::binary | std::ios::app);
    if (!out) return fail("open for appending", errno ? errno : EIO);
    out.write(batch.data(), static_cast<std::streamsize>(batch.size()));
    out.flush();
    // Saved before close(), which may change errno.
    const int writeError = errno;
    const bool written = static_cast<bool>(out);
    out.close();
    if (!written || out.fail()) {
        // Take a partly written batch off again so that the file keeps whole lines.
        std::error_code cut;
        if (std::filesystem::file_size(file, cut) != sizeBefore && !cut) std::filesystem::resize_file(file, sizeBefore, cut);
        return fail("append to", writeError ? writeError : EIO);
    }
    // Reached only after write, flush and close have succeeded; clearing sooner would lose the
    // events of a failed batch.
    waiting.clear();
}

}  // namespace Zelvo
