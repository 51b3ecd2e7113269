/*
 * Records one headless battle as a JSON replay, and plays such a replay back to see whether it
 * ends the same way. RecordBattle copies the starting profile out of the store, runs the battle
 * with a tap on its input, and saves options, profile, events and summary through ToJson.
 * ReplayBattle reads them back with Parse, puts the profile into an empty store, feeds the events
 * to a second run and compares the two summaries. Persistent holds state for the whole process, so
 * both reset it before and after the battle.
 */
#include "app/replay/Replay.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "app/replay/InputCapture.h"
#include "engine/data/DataError.h"
#include "engine/input/Input.h"
#include "engine/storage/DataPaths.h"
#include "engine/storage/TempFolder.h"
#include "engine/storage/KeyValueStore.h"
#include "game/profile/Persistent.h"

namespace app::replay {

namespace {

using Json = nlohmann::ordered_json;
using engine::InputEvent;

// ToJson writes this number and Parse demands the same one, so raising it makes replays saved
// earlier unreadable.
constexpr int kVersion = 1;

// Failures come out as DataError, which ReplayBattle turns into status 2. If the file's status or
// size cannot be read, that check is passed over and the open below decides.
std::string ReadFile(const std::string& file) {
    std::error_code ec;
    const auto status = std::filesystem::status(file, ec);
    if (!ec && !std::filesystem::is_regular_file(status)) throw engine::DataError(file, "", "not a regular file");
    // 256 << 20 is 268435456 bytes, and a file of exactly that size still passes. The limit is
    // tested before the read because the whole text is then held in memory.
    constexpr uintmax_t kMaxBytes = uintmax_t{256} << 20;
    if (const uintmax_t size = std::filesystem::file_size(file, ec); !ec && size > kMaxBytes)
        throw engine::DataError(file, "", "larger than the 256 MB a replay file may hold");
    std::ifstream in(file, std::ios::binary);
    if (!in) throw engine::DataError(file, "", "cannot open the file");
    std::stringstream buffer;
    buffer << in.rdbuf();
    return buffer.str();
}

void WriteFile(const std::string& file, const std::string& text) {
    // Only a regular file (or a new one) is replaced: never a device, a folder or a link.
    struct stat target {};
    // lstat looks at a link itself, not at its target, so a link counts as not regular. For a path
    // that does not exist lstat fails, and the path is accepted as a new file.
    if (lstat(file.c_str(), &target) == 0 && !S_ISREG(target.st_mode))
        throw std::runtime_error("cannot write the recording to '" + file + "': it exists and is not a regular file");
    // Written to a new file of our own next to the target (created exclusively, so a link or a
    // file planted there is never followed or reused), synced, then renamed over the target:
    // a failed write leaves no half file.
    std::string temp = file + ".part-XXXXXX";
    // mkstemp fills in the six X in place, so temp holds the real name from here on. The name
    // stays in the target's folder because rename cannot move a file across file systems.
    const int fd = mkstemp(temp.data());
    if (fd < 0) throw std::runtime_error("cannot write the recording to '" + file + "': " + std::strerror(errno));
    size_t done = 0;
    int error = 0;
    // write may take fewer bytes than asked: if the first call takes 4096 of 10000, the next
    // starts at offset 4096 with 5904 left. An interrupted call is repeated; another error ends
    // the loop.
    while (done < text.size()) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            error = errno;
            break;
        }
        done += static_cast<size_t>(n);
    }
    // The first errno is the one kept. close runs even after an error, to release the descriptor,
    // while rename comes last and only without an error, so the target is replaced only by text
    // that was written and synced in full.
    if (!error && fsync(fd) != 0) error = errno;
    if (::close(fd) != 0 && !error) error = errno;
    if (!error && std::rename(temp.c_str(), file.c_str()) != 0) error = errno;
    if (error) {
        ::unlink(temp.c_str());
        throw std::runtime_error("cannot write the recording to '" + file + "': " + std::strerror(error));
    }
}

std::filesystem::path ResolvedDataDir(const std::string& dir) {
    return dir.empty() ? engine::DefaultDataDir() : std::filesystem::path(dir);
}

// The default stands for PointerMove, since ToJson asks only for the three pointer kinds.
const char* PointerWord(InputEvent::Kind k) {
    switch (k) {
        case InputEvent::Kind::PointerDown: return "down";
        case InputEvent::Kind::PointerUp: return "up";
        default: return "move";
    }
}

}  // namespace

// An event becomes a short array led by its frame and kind, such as [120, "down", 640.0, 360.0] or
// [121, "touches", 2]. The data folder, data root and summary target are left out; ReplayBattle
// takes them from its own options.
std::string Recording::ToJson() const {
    Json j;
    j["gloopolisReplay"] = kVersion;
    const BattleRunOptions& o = options;
    j["options"] = {{"seed", o.seed},
                    {"mode", o.mode},
                    {"scene", o.scene},
                    {"autopilot", o.autopilot},
                    {"offers", o.offers},
                    {"ads", o.ads},
                    {"dt", o.dt},
                    {"memoryMb", o.memoryMb},
                    {"offline", o.offline},
                    {"maxSeconds", o.maxSeconds},
                    {"stopAfterSeconds", o.stopAfterSeconds}};
    // null marks a battle that began with no stored profile, which Parse keeps apart from a
    // profile whose text is empty.
    j["profile"] = hasProfile ? Json(profile) : Json(nullptr);
    Json events = Json::array();
    for (const InputEvent& e : input) {
        switch (e.kind) {
            case InputEvent::Kind::PointerDown:
            case InputEvent::Kind::PointerUp:
            case InputEvent::Kind::PointerMove:
                // Doubles hold every float exactly and print back to the same value.
                events.push_back({e.frame, PointerWord(e.kind), static_cast<double>(e.position.x),
                                  static_cast<double>(e.position.y)});
                break;
            case InputEvent::Kind::Key: events.push_back({e.frame, "key", engine::KeyName(e.key), e.down}); break;
            case InputEvent::Kind::Touches: events.push_back({e.frame, "touches", e.touches}); break;
        }
    }
    j["input"] = std::move(events);
    j["summary"] = summary.empty() ? Json(nullptr) : Json::parse(summary);
    return j.dump(1) + "\n";
}

Recording Recording::Parse(const std::string& text, const std::string& file) {
    Json j;
    try {
        j = Json::parse(text);
    } catch (const Json::exception& e) {
        throw engine::DataError(file, "", std::string("invalid JSON: ") + e.what());
    }
    // It always throws, so the code after a call can rely on the condition just tested. The first
    // argument is a path into the JSON, such as /input/12.
    auto fail = [&](const std::string& where, const std::string& what) { throw engine::DataError(file, where, what); };
    if (!j.is_object()) fail("", "a replay file holds an object");
    if (!j.contains("gloopolisReplay") || j["gloopolisReplay"] != kVersion)
        fail("/gloopolisReplay", "not a replay of version " + std::to_string(kVersion));
    Recording r;
    try {
        // at() throws on a missing key and get() on a wrong type, so each option read here is
        // required; the handler below reports both as a DataError.
        const Json& o = j.at("options");
        BattleRunOptions& b = r.options;
        b.seed = o.at("seed").get<uint32_t>();
        // Without this the clock would seed the replay and the battle would take another course.
        b.seedGiven = true;
        b.mode = o.at("mode").get<std::string>();
        b.scene = o.at("scene").get<std::string>();
        b.autopilot = o.at("autopilot").get<bool>();
        b.offers = o.at("offers").get<std::string>();
        b.ads = o.at("ads").get<std::string>();
        b.dt = o.at("dt").get<double>();
        b.memoryMb = o.at("memoryMb").get<int>();
        b.offline = o.at("offline").get<bool>();
        b.maxSeconds = o.at("maxSeconds").get<double>();
        b.stopAfterSeconds = o.at("stopAfterSeconds").get<double>();
    } catch (const Json::exception& e) {
        fail("/options", std::string("bad options: ") + e.what());
    }
    if (std::string error = ValidateBattleRunOptions(r.options); !error.empty()) fail("/options", error);
    const Json& profile = j.value("profile", Json(nullptr));
    if (profile.is_string()) {
        r.hasProfile = true;
        r.profile = profile.get<std::string>();
    } else if (!profile.is_null()) {
        fail("/profile", "expected the profile's text or null");
    }
    if (!j.contains("input") || !j["input"].is_array()) fail("/input", "expected an array of input events");
    uint64_t last = 0;
    for (size_t i = 0; i < j["input"].size(); ++i) {
        const Json& e = j["input"][i];
        const std::string where = "/input/" + std::to_string(i);
        // The size test must come first, because indexing a const array past its end is undefined.
        // Three is the length of a touches event; the pointer and key branches ask for four. The
        // unsigned test keeps out negative and fractional frames.
        if (!e.is_array() || e.size() < 3 || !e[0].is_number_unsigned() || !e[1].is_string())
            fail(where, "expected [frame, kind, ...]");
        InputEvent ev;
        ev.frame = e[0].get<uint64_t>();
        // Events may share a frame: 5, 5, 7 is accepted, but 7 followed by 5 is not.
        if (ev.frame < last) fail(where, "events must be in frame order");
        last = ev.frame;
        const std::string kind = e[1].get<std::string>();
        if (kind == "down" || kind == "up" || kind == "move") {
            if (e.size() != 4 || !e[2].is_number() || !e[3].is_number()) fail(where, "a pointer event is [frame, kind, x, y]");
            ev.kind = kind == "down" ? InputEvent::Kind::PointerDown
                      : kind == "up" ? InputEvent::Kind::PointerUp
                                     : InputEvent::Kind::PointerMove;
            const double x = e[2].get<double>(), y = e[3].get<double>();
            // The range is tested on the doubles, before they are narrowed to float: 1000000
            // passes and 1000000.5 does not.
            if (!std::isfinite(x) || !std::isfinite(y) || std::abs(x) > 1e6 || std::abs(y) > 1e6)
                fail(where, "a pointer position is within 1e6 pixels");
            ev.position = engine::Vector2(static_cast<float>(x), static_cast<float>(y));
        } else if (kind == "key") {
            if (e.size() != 4 || !e[2].is_string() || !e[3].is_boolean()) fail(where, "a key event is [frame, \"key\", name, down]");
            auto key = engine::KeyFromName(e[2].get<std::string>());
            if (!key || *key == engine::KeyCode::None) fail(where, "unknown key '" + e[2].get<std::string>() + "'");
            ev.kind = InputEvent::Kind::Key;
            ev.key = *key;
            ev.down = e[3].get<bool>();
        } else if (kind == "touches") {
            // The count is tested as int64_t before it is narrowed to int, so a huge number is
            // refused instead of being cut down. The upper limit is 1000.
            if (!e[2].is_number_integer() || e[2].get<int64_t>() < 0 || e[2].get<int64_t>() > 1000)
                fail(where, "a touch count is a whole number from 0");
            ev.kind = InputEvent::Kind::Touches;
            ev.touches = e[2].get<int>();
        } else {
            fail(where, "unknown event kind '" + kind + "'");
        }
        r.input.push_back(ev);
    }
    // Anything but an object leaves the summary empty, and ReplayBattle then refuses the
    // recording. The new indentation does no harm because SummaryDifferences compares parsed
    // values.
    if (j.contains("summary") && j["summary"].is_object()) r.summary = j["summary"].dump(2);
    return r;
}

// Returns 2 for bad options or a bad target, 1 when preparing the profile or writing the replay
// fails, and otherwise the battle's own status. The replay is written only after a battle that
// returned 0.
int RecordBattle(const BattleRunOptions& options, const std::string& file) {
    Recording rec;
    rec.options = options;
    if (std::string error = ValidateBattleRunOptions(options); !error.empty()) {
        std::fprintf(stderr, "gloopolis: %s\n", error.c_str());
        return 2;
    }
    // Tested before the battle, so that a long run is not played for a target that cannot be
    // replaced. WriteFile tests again, as the path may have changed by then.
    if (struct stat target {}; lstat(file.c_str(), &target) == 0 && !S_ISREG(target.st_mode)) {
        std::fprintf(stderr, "gloopolis: --record '%s' exists and is not a regular file\n", file.c_str());
        return 2;
    }
    try {
        // A scene file is kept by its full path, so the replay finds it from any folder.
        if (rec.options.scene.ends_with(".json")) rec.options.scene = std::filesystem::absolute(rec.options.scene).string();
        // The profile the battle starts from.
        const std::filesystem::path dir = ResolvedDataDir(options.dataDir);
        engine::EnsureDataDir(dir);
        {
            // The profile is copied before the battle can change it, and the block lets go of this
            // store handle before the battle starts.
            auto store = engine::OpenSqliteStore(engine::PrefsFile(dir));
            rec.hasProfile = store->HasKey(Persistent::key);
            if (rec.hasProfile) rec.profile = store->GetString(Persistent::key);
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "gloopolis: %s\n", e.what());
        return 1;
    }
    // The profile is read from the store, not from an earlier battle of this process.
    Persistent::Reset();
    auto recorder = std::make_shared<InputRecorder>();
    BattleRunOptions run = options;
    run.scene = rec.options.scene;
    // The earlier tap is copied first, because a lambda that called run.inputTap would be calling
    // itself.
    auto previousTap = run.inputTap;
    run.inputTap = [recorder, previousTap](const engine::InputState& state, uint64_t frame) {
        recorder->Capture(state, frame);
        if (previousTap) previousTap(state, frame);
    };
    auto previousSummary = run.onSummary;
    run.onSummary = [&rec, previousSummary](const std::string& text) {
        rec.summary = text;
        if (previousSummary) previousSummary(text);
    };
    const int status = RunHeadlessBattle(run);
    Persistent::Reset();
    if (status != 0) return status;
    rec.input = recorder->Events();
    // A run without --seed drew its seed from the clock: the summary names the one it used.
    rec.options.seed = Json::parse(rec.summary).value("seed", rec.options.seed);
    rec.options.seedGiven = true;
    rec.options.dataDir.clear();
    rec.options.summary = "-";
    try {
        WriteFile(file, rec.ToJson());
    } catch (const std::exception& e) {
        std::fprintf(stderr, "gloopolis: %s\n", e.what());
        return 1;
    }
    return 0;
}

// Compares top-level keys whatever their order, with no tolerance for numbers. Recorded
// {"a":3,"b":1} against replayed {"a":4,"c":2} gives "a: 3 vs 4", "b: 1 vs (missing)" and "c:
// (missing) vs 2". An empty result means the summaries match.
std::vector<std::string> SummaryDifferences(const std::string& recorded, const std::string& replayed) {
    std::vector<std::string> out;
    Json a = Json::parse(recorded, nullptr, false), b = Json::parse(replayed, nullptr, false);
    if (a.is_discarded() || b.is_discarded() || !a.is_object() || !b.is_object()) {
        out.push_back("a summary is not a JSON object");
        return out;
    }
    // Real running time differs from run to run even when the battle is the same, so it must not
    // count.
    a.erase("wallSeconds");
    b.erase("wallSeconds");
    for (auto it = a.begin(); it != a.end(); ++it) {
        auto other = b.find(it.key());
        if (other == b.end()) out.push_back(it.key() + ": " + it.value().dump() + " vs (missing)");
        else if (*other != it.value()) out.push_back(it.key() + ": " + it.value().dump() + " vs " + other->dump());
    }
    for (auto it = b.begin(); it != b.end(); ++it)
        if (!a.contains(it.key())) out.push_back(it.key() + ": (missing) vs " + it.value().dump());
    return out;
}

ReplayResult ReplayBattle(const ReplayOptions& ro) {
    ReplayResult result;
    Recording rec;
    try {
        rec = Recording::Parse(ReadFile(ro.file), ro.file);
    } catch (const engine::DataError& e) {
        std::fprintf(stderr, "%s\n", e.what());
        result.status = 2;
        return result;
    }
    if (rec.summary.empty()) {
        std::fprintf(stderr, "%s: /summary: the recording holds no summary to compare with\n", ro.file.c_str());
        result.status = 2;
        return result;
    }
    try {
        // Declared outside the branch so that the temporary folder object lives until the battle
        // is over and compared.
        std::unique_ptr<engine::TempFolder> temp;
        std::filesystem::path dir;
        if (ro.dataDir.empty()) {
            temp = std::make_unique<engine::TempFolder>("gloopolis-replay");
            dir = temp->path();
        } else {
            dir = ro.dataDir;
            engine::EnsureDataDir(dir);
        }
        {
            auto store = engine::OpenSqliteStore(engine::PrefsFile(dir));
            // Never over a profile someone plays with: a replay starts from the recorded one.
            if (!ro.dataDir.empty() && store->HasKey(Persistent::key))
                throw std::runtime_error("the data folder '" + dir.string() +
                                         "' already holds a profile; a replay needs an empty one");
            // With no recorded profile the key stays unset, so the replay starts from the same
            // absence as the recording did.
            if (rec.hasProfile) {
                store->SetString(Persistent::key, rec.profile);
                if (!store->LastWriteOk()) throw std::runtime_error("cannot store the recorded profile");
            }
        }
        // Seed, mode, frame time and the other recorded options must stay as they are for the
        // events to fall on the same frames; only the folders, the output and the hooks are
        // replaced.
        BattleRunOptions run = rec.options;
        run.dataDir = dir.string();
        if (!ro.dataRoot.empty()) run.dataRoot = ro.dataRoot;
        run.summary = ro.summary;
        run.quiet = ro.quiet;
        auto player = std::make_shared<InputPlayer>(rec.input);
        run.inputSource = [player](engine::InputState& state, uint64_t frame) { player->Feed(state, frame); };
        run.onSummary = [&result](const std::string& text) { result.summary = text; };
        Persistent::Reset();
        const int status = RunHeadlessBattle(run);
        Persistent::Reset();
        // A battle that failed is reported with its own status, and no comparison is made.
        if (status != 0) {
            result.status = status;
            return result;
        }
        result.differences = SummaryDifferences(rec.summary, result.summary);
        // A run that stops early can leave events over: with 500 recorded and 480 played, the line
        // reports 20. This counts as a difference even when the summaries agree.
        if (!player->Finished())
            result.differences.push_back("input: " + std::to_string(rec.input.size() - player->Played()) +
                                         " recorded events were never played (the run ended early)");
        result.same = result.differences.empty();
        result.status = result.same ? 0 : 1;
        // quiet silences only the message about a match; differences are printed regardless.
        if (!ro.quiet || !result.same) {
            if (result.same) {
                std::fprintf(stderr, "gloopolis: replay of '%s' matches its recording\n", ro.file.c_str());
            } else {
                std::fprintf(stderr, "gloopolis: replay of '%s' differs from its recording (recorded vs replayed):\n",
                             ro.file.c_str());
                for (const std::string& d : result.differences) std::fprintf(stderr, "  %s\n", d.c_str());
            }
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "gloopolis: %s\n", e.what());
        result.status = 1;
    }
    return result;
}

}  // namespace app::replay
