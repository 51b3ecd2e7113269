/*
 * Installs fakes and fixed values into the static slots the services read, then empties those
 * slots after each test. A test typically queues scripts on the fake ad SDK, makes requests,
 * advances frames with RunSeconds and compares FlushedLines with text built by AdLine. Since the
 * clock stands still, whole analytics lines can be compared as strings, time included.
 */
#pragma once
// A clean world for the ad and analytics services: an in-memory profile store, a pinned clock,
// settings of the right forms, a scripted ad SDK, analytics written to a temporary data folder,
// and every process-wide switch put back afterwards.
#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "engine/ads/ScriptedAdSdk.h"
#include "engine/core/Core.h"
#include "engine/device/Application.h"
#include "engine/storage/KeyValueStore.h"
#include "game/common/Console.h"
#include "game/common/DateTime.h"
#include "game/profile/Persistent.h"
#include "game/services/AdMediation.h"
#include "game/services/AnalyticsSdk.h"
#include "game/services/Metrics.h"
#include "game/services/OutsideSdks.h"
#include "game/services/ServiceSettings.h"
#include "tests/support/Fixtures.h"

namespace servicestest {

inline const std::string kUnit = "0123456789abcdef";
// The length is made up of 4 + 78 + 4 characters.
inline const std::string kSdkKey = "Zq7_" + std::string(78, 'x') + "-k9Q";  // 86 characters
inline const std::string kDevKey = "Dv4KxxxxxxxxxxxxxxxxQ2";                 // 22
inline const std::string kAppId = "1234567890";
// The pinned clock's moment as the analytics lines write it.
inline const std::string kTime = "2024-03-05T12:00:00.5Z";

// Must stay the same moment as kTime: the 500 milliseconds here are the ".5" there, written
// without trailing zeros.
inline Zelvo::DateTime PinnedNow() { return Zelvo::DateTime(2024, 3, 5, 12, 0, 0, 500, Zelvo::DateTimeKind::Utc); }

class ServicesTest : public testsupport::EngineTest {
protected:
    testsupport::TempDir dir;
    // The fixture keeps its own reference next to the installed one, so tests can script the SDK
    // and read its counters. A test that swaps the SDK has to assign this member as well.
    std::shared_ptr<engine::ScriptedAdSdk> sdk = std::make_shared<engine::ScriptedAdSdk>();

    void SetUp() override {
        engine::Prefs::SetStore(std::make_unique<engine::MemoryStore>());
        Persistent::Reset();
        // The offset is in minutes: 180 puts local time at 15:00 when the pinned UTC time is
        // 12:00.
        Zelvo::Clock::SetSource([] { return PinnedNow(); }, 180);
        Zelvo::ServiceSettings settings;
        settings.adSdkKey = kSdkKey;
        settings.rewardedAdUnitId = kUnit;
        settings.attributionDevKey = kDevKey;
        settings.storeAppId = kAppId;
        Zelvo::ServiceSettings::Set(settings);
        engine::Ads::SetSdk(sdk);
        Zelvo::Metrics::SetDataFolder(dir.path());
        engine::Application::SetInternetReachabilityOverride(engine::NetworkReachability::ReachableViaLocalAreaNetwork);
        Zelvo::AttributionSdk::Install(nullptr);
        Zelvo::SocialSdk::Install(nullptr);
        ResetSwitches();
    }

    void TearDown() override {
        ResetSwitches();
        engine::Ads::SetSdk(nullptr);
        Zelvo::AnalyticsSdk::Install(nullptr);
        Zelvo::AttributionSdk::Install(nullptr);
        Zelvo::SocialSdk::Install(nullptr);
        Zelvo::ServiceSettings::Reset();
        engine::Application::SetInternetReachabilityOverride(std::nullopt);
        Persistent::Reset();
        engine::Prefs::SetStore(nullptr);
        Zelvo::Clock::ResetSource();
    }

    // These flags are static and outlive a test. Running this at both ends lets a test switch them
    // on without switching them off again.
    static void ResetSwitches() {
        Zelvo::AdMediation::log = false;
        Zelvo::Metrics::logToConsole = false;
        Zelvo::Console::consoleEnabled = false;
        Zelvo::Console::useDebugLog = false;
    }

    std::filesystem::path AnalyticsFile() const { return dir.path() / "analytics.jsonl"; }

    // The analytics file's lines as they are on disk now.
    std::vector<std::string> FileLines() const {
        std::vector<std::string> lines;
        // A file that does not exist yet gives an empty list, because the first read fails. Binary
        // mode keeps any carriage return in the line, where a comparison would show it.
        std::ifstream in(AnalyticsFile(), std::ios::binary);
        for (std::string line; std::getline(in, line);) lines.push_back(line);
        return lines;
    }

    // Flushes the analytics SDK first.
    std::vector<std::string> FlushedLines() const {
        Zelvo::AnalyticsSdk::Current().Flush();
        return FileLines();
    }

    // Adding 0.5 rounds to the nearest whole frame, so a quotient just under 300 for 5 s at 1/60
    // still runs 300 frames and not 299.
    void RunSeconds(double seconds, double dt = 1.0 / 60.0) {
        const int n = static_cast<int>(seconds / dt + 0.5);
        Frames(n, dt);
    }

    static std::string AdLine(const std::string& event, const std::string& placement, const std::string& result,
                              bool connection = true) {
        // The field order must match what the analytics writer produces, since lines are compared
        // as text. Nothing is escaped, so the arguments must not contain quotes or backslashes.
        return "{\"event\":\"" + event + "\",\"params\":{\"ad_type\":\"rewarded\",\"placement\":\"" + placement +
               "\",\"result\":\"" + result + "\",\"connection\":" + (connection ? "true" : "false") +
               "},\"time\":\"" + kTime + "\"}";
    }
};

}  // namespace servicestest
