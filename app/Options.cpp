/*
 * Reads the command line in two passes: the CLI library splits the words and checks names and
 * existing files, then ParseOptions checks by hand what spans several options. Numbers, and names
 * that become enums, are first caught as text and converted only after the whole line was read. A
 * failed check prints one line and returns 2, while an empty result means the options are filled
 * in and the run can go on. The checks have a fixed order, so of several mistakes the first one
 * met is reported.
 */
#include "app/Options.h"

#include <CLI/CLI.hpp>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/storage/DataPaths.h"
#include "harness/battle/BattleRunner.h"

namespace app {

namespace {
// The value as the user typed it, cut short: a message never repeats a 300-digit number.
std::string Shown(const std::string& text) {
    // Up to 24 bytes pass whole. A longer text keeps 20 and gains three dots, so 25 bytes become
    // 23 and the result never exceeds 24.
    return text.size() <= 24 ? text : text.substr(0, 20) + "...";
}

}  // namespace

namespace {

// A number option: the whole text is a finite number within [lo, hi] (and whole when asked).
// Prints one line naming the option and returns false otherwise.
bool ReadNumber(const char* option, const std::string& text, double lo, double hi, bool whole, const char* what,
                double& out) {
    char* end = nullptr;
    errno = 0;
    // strtod skips leading spaces, so ' 5' is turned away here, before the call; NAN then fails
    // the finite test. The cast is needed because isspace is undefined for negative char values.
    const double v = text.empty() || std::isspace(static_cast<unsigned char>(text[0])) ? NAN : std::strtod(text.c_str(), &end);
    // strtod stops at the first character it cannot use, so the end test rejects '12x'. It also
    // reads 'inf' and 'nan', and returns infinity for 1e999, all of which isfinite rejects. '1e3'
    // counts as whole, being 1000.
    const bool ok = !text.empty() && end == text.c_str() + text.size() && std::isfinite(v) && v >= lo && v <= hi &&
                    (!whole || std::floor(v) == v);
    if (!ok) {
        // Ten significant digits print the seed's limit in full, 4294967295; plain %g would round
        // it to 4.29497e+09. The caller's value is left as it was.
        std::fprintf(stderr, "gloopolis: %s takes %s from %.10g to %.10g, not '%s'\n", option, what, lo, hi,
                     Shown(text).c_str());
        return false;
    }
    out = v;
    return true;
}

}  // namespace

std::optional<int> ParseOptions(int argc, const char* const* argv, AppOptions& o) {
    // References into the result, so the library writes flags and paths straight into it. After a
    // failure the structure may be partly filled.
    harness::SessionOptions& s = o.session;
    WindowOptions& w = o.window;
    // Texts that become enums once the whole line is read (the checks below quote them).
    std::string until, mode, offers = "refuse", ads = "fill", lang;
    bool noVsync = false;
    std::vector<std::string> modeNames;
    for (GameSettings::GameMode m : harness::kBattleModes) modeNames.push_back(harness::BattleModeName(m));
    CLI::App cli{"Gloopolis: eat the city, grow, and be the biggest slime in town."};
    cli.add_flag("--headless", s.headless, "run without a window, sound or real clock (tests, benchmarks, soak runs)");
    cli.add_option("--data-dir", s.dataDir, "folder for the saved profile (default: $XDG_DATA_HOME/gloopolis)");
    cli.add_option("--data", s.dataRoot, "folder of the game's data files (default: the installed data)")
        ->check(CLI::ExistingDirectory);
    // Bound as text, which leaves the range checks and the wording of the errors to ReadNumber.
    std::string seedText, dtText, memoryText, stopText, frameCapText, framesText, widthText, heightText;
    cli.add_option("--seed", seedText, "seed for all game randomness (default: from the clock)")->type_name("N");
    cli.add_option("--scene", s.scene, "scene to start in: a build-list name or a scene file path");
    cli.add_option("--dt", dtText, "headless frame time in seconds, 0.0001 to 1 (default 1/60)")->type_name("SECONDS");
    cli.add_option("--until", until, "when a headless run stops: frames:N, seconds:S, battles:N (the menu loop) or battle-end");
    cli.add_option("--mode", mode, "play one headless battle of this mode: classic, eatall or deathmatch")
        ->check(CLI::IsMember(modeNames));
    cli.add_option("--offers", offers, "what a headless battle answers to every offer: accept or refuse")
        ->check(CLI::IsMember({"accept", "refuse"}));
    cli.add_option("--summary", o.summary, "write the battle's JSON summary to FILE (- for standard output)");
    cli.add_flag("--quiet", s.quiet, "print only the result");
    cli.add_option("--memory-mb", memoryText, "act as if the device had this much memory (MB)")->type_name("MB");
    auto* offline = cli.add_flag("--offline", s.offline, "act as if there were no internet connection");
    auto* online = cli.add_flag("--online", s.online, "act as if there were an internet connection");
    // Giving both is a parse error, so later code sees at most one of them set.
    offline->excludes(online);
    cli.add_flag("--autopilot", s.autopilot, "steer the player's slime automatically (through the joystick path)");
    cli.add_option("--ads", ads, "what the simulated ad network does: fill, nofill, fail or cancel")
        ->check(CLI::IsMember({"fill", "nofill", "fail", "cancel"}));
    cli.add_option("--record", o.record, "a headless battle also writes its replay (seed, options, input) to FILE");
    cli.add_option("--replay", o.replay, "play the replay FILE back headless and check its summary")
        ->check(CLI::ExistingFile);
    cli.add_option("--stop-after", stopText, "a headless battle stops after this many simulated seconds")->type_name("SECONDS");
    cli.add_flag("--stats", o.stats,
                 "headless: run the battle city's traffic with nothing eating, print food and traffic figures");
    cli.add_flag("--cheats", s.cheats,
                 "debug keys: Backspace ends the round, 0/9 clock speed, 3 adds 60 s, P/M feed and starve "
                 "(menu: currency), R rating window");
    cli.add_option("--lang", lang, "language of the texts: en or ru (default: the saved choice, else the system's)")
        ->check(CLI::IsMember({"en", "ru"}));
    // The group gives these options a heading of their own in the help. They can still be found by
    // name from cli, which the count calls further down need.
    auto* win = cli.add_option_group("window mode");
    win->add_flag("--gles", w.gles, "use an OpenGL ES 3.0 context");
    win->add_flag("--fullscreen", w.fullscreen, "start in full screen (F11 toggles)");
    win->add_flag("--no-vsync", noVsync, "do not wait for the display's refresh");
    win->add_option("--frame-cap", frameCapText, "at most this many frames per second (0: no cap)")->type_name("N");
    win->add_option("--screenshot", w.screenshot, "write a PNG of the last frame to FILE, then exit");
    win->add_option("--frames", framesText, "run this many frames, then exit")->type_name("N");
    win->add_option("--width", widthText, "window width, 64 to 16384")->type_name("W");
    win->add_option("--height", heightText, "window height, 64 to 16384")->type_name("H");
    try {
        cli.parse(argc, argv);
    } catch (const CLI::CallForHelp& e) {
        // Help arrives as an exception too, and its type derives from ParseError, so this handler
        // has to stand first.
        return cli.exit(e);
    } catch (const CLI::ParseError& e) {
        std::fprintf(stderr, "gloopolis: %s (see --help)\n", e.what());
        return 2;
    }
    // Kept apart from the value because 0 is a valid seed and cannot mean that none was given.
    s.seedGiven = cli.count("--seed") > 0;
    w.vsync = !noVsync;
    // Texts that name something cannot be empty: an empty folder would mean the default one.
    const std::pair<const char*, const std::string*> texts[] = {
        {"--data-dir", &s.dataDir}, {"--scene", &s.scene},   {"--until", &until},             {"--summary", &o.summary},
        {"--record", &o.record},    {"--replay", &o.replay}, {"--screenshot", &w.screenshot}};
    for (const auto& [name, value] : texts) {
        // count tells an option given with an empty text from one left out, which is allowed.
        if (cli.count(name) > 0 && value->empty()) {
            std::fprintf(stderr, "gloopolis: %s needs a value, not an empty text\n", name);
            return 2;
        }
    }
    // Numbers: finite, in range, whole where they count something.
    struct NumberOption {
        const char* name;
        // The texts are held by reference and the setters capture locals by reference, so an entry
        // must not outlive this call.
        const std::string& text;
        double lo, hi;
        bool whole;
        const char* what;
        std::function<void(double)> set;
    };
    // The limits also guard the casts, since converting a double that does not fit the target type
    // is undefined: 4294967295 is the largest uint32_t, and 1 << 24 (16777216) fits an int.
    // Whoever widens a range has to check its cast.
    const NumberOption numbers[] = {
        {"--seed", seedText, 0, 4294967295.0, true, "a whole number", [&](double v) { s.seed = static_cast<uint32_t>(v); }},
        {"--dt", dtText, 1e-4, 1.0, false, "a number of seconds", [&](double v) { s.dt = v; }},
        {"--memory-mb", memoryText, 1, 1 << 24, true, "a whole number of MB", [&](double v) { s.memoryMb = static_cast<int>(v); }},
        {"--stop-after", stopText, 1e-3, 1e6, false, "a number of seconds", [&](double v) { o.stopAfter = v; }},
        {"--frame-cap", frameCapText, 0, 10000, true, "a whole number of frames per second",
         [&](double v) { w.frameCap = static_cast<int>(v); }},
        {"--frames", framesText, 1, 1e12, true, "a whole number of frames", [&](double v) { w.frames = static_cast<uint64_t>(v); }},
        {"--width", widthText, 64, 16384, true, "a whole number of pixels", [&](double v) { w.width = static_cast<int>(v); }},
        {"--height", heightText, 64, 16384, true, "a whole number of pixels", [&](double v) { w.height = static_cast<int>(v); }},
    };
    for (const NumberOption& n : numbers) {
        if (cli.count(n.name) == 0) continue;
        double v = 0;
        if (!ReadNumber(n.name, n.text, n.lo, n.hi, n.whole, n.what, v)) return 2;
        n.set(v);
    }
    // Data files are opened relative to the data root, so a relative root must not stay relative.
    if (!s.dataRoot.empty()) {
        std::error_code ec;
        // The path is normalised as text: started in /opt/g, 'data/../res' becomes /opt/g/res, and
        // symbolic links are not followed. If the absolute path cannot be worked out, the root
        // stays as given.
        const std::filesystem::path root = std::filesystem::absolute(s.dataRoot, ec);
        if (!ec) s.dataRoot = root.lexically_normal().string();
    }
    // With --mode, only battle-end or no --until at all gets through; the conversion near the end
    // builds on that.
    if (!mode.empty() && !until.empty() && until != "battle-end") {
        std::fprintf(stderr, "gloopolis: a battle (--mode) runs until battle-end, not '%s'\n", until.c_str());
        return 2;
    }
    // Stands before the --record check below: --replay with --record and no --mode would fail
    // both, and this message names the actual conflict.
    if (!o.replay.empty() && (!mode.empty() || !o.record.empty())) {
        std::fprintf(stderr, "gloopolis: --replay plays a recorded battle; it takes no --mode or --record\n");
        return 2;
    }
    // A stopAfter above 0 shows that the option was given, as the accepted values start at 0.001.
    if ((!o.record.empty() || o.stopAfter > 0) && mode.empty()) {
        std::fprintf(stderr, "gloopolis: --record and --stop-after need a battle: give --mode\n");
        return 2;
    }
    if (o.stats && (!mode.empty() || !o.replay.empty())) {
        std::fprintf(stderr, "gloopolis: --stats runs a city's traffic on its own; it takes no --mode or --replay\n");
        return 2;
    }
    // rfind at position 0 is a prefix test. battle-end needs no case here: --stats has ruled out
    // --mode above, and a later check refuses battle-end without it.
    if (o.stats && !until.empty() && until.rfind("battles:", 0) == 0) {
        std::fprintf(stderr, "gloopolis: --stats runs until frames:N or seconds:S, not '%s'\n", until.c_str());
        return 2;
    }
    if (o.stats) s.headless = true;
    // What the run writes never goes over the profile store's own files.
    const std::pair<const char*, const std::string*> outputs[] = {
        {"--summary", &o.summary}, {"--record", &o.record}, {"--screenshot", &w.screenshot}};
    for (const auto& [name, value] : outputs) {
        if (value->empty() || *value == "-") continue;
        std::filesystem::path dataDir;
        try {
            // Finding the default folder can throw. It does not depend on the output being
            // checked, so one failure ends the loop and not just this turn.
            dataDir = s.dataDir.empty() ? engine::DefaultDataDir() : std::filesystem::path(s.dataDir);
        } catch (const std::exception&) {
            break;  // no data folder at all: the set-up reports that
        }
        if (engine::IsStoreFile(dataDir, *value)) {
            std::fprintf(stderr, "gloopolis: %s '%s' would write over the profile store; give another file\n", name,
                         value->c_str());
            return 2;
        }
    }
    if (until == "battle-end" && mode.empty()) {
        std::fprintf(stderr, "gloopolis: --until battle-end needs a battle: give --mode\n");
        return 2;
    }
    std::string error;
    if (!until.empty() && mode.empty()) {
        // Reached only without a battle. The harness's parser reads the condition and supplies the
        // error text.
        s.until = harness::StopCondition::Parse(until, error);
        if (!s.until) {
            std::fprintf(stderr, "gloopolis: %s\n", error.c_str());
            return 2;
        }
    } else if (!until.empty()) {
        // With a battle, the earlier check left battle-end as the only text, so the condition is
        // built directly and has no count to reach.
        s.until = harness::StopCondition{harness::StopCondition::Kind::BattleEnd, 0, until};
    }
    // The names the checks above let through.
    if (!mode.empty()) o.mode = harness::ParseBattleMode(mode, error);
    // Dereferenced without a test: IsMember let through only the listed names, and the defaults
    // are among them. This line and the next rely on the parsers knowing each listed name, so a
    // name added to a list has to be added to its parser.
    s.offers = *harness::ParseOffers(offers, error);
    s.ads = *engine::ParseAdMode(ads, error);
    s.lang = lang == "ru"   ? harness::Language::Russian
             : lang == "en" ? harness::Language::English
                            : harness::Language::Saved;
    return std::nullopt;
}

}  // namespace app
