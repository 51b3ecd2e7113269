/*
 * Checks web address opening, the touch keyboard, vibration, memory size and network reachability,
 * with recording or scripted backends standing in for real hardware. A test typically creates a
 * backend, keeps a raw pointer to it and gives up ownership, then calls the static functions and
 * asks the raw pointer what arrived. Overrides replace the values read from the machine in the
 * same way. The last test needs no backend, as it hands routing table text straight to the
 * parsers.
 */
#include <gtest/gtest.h>

#include "engine/backend/device/PlatformProbes.h"
#include "engine/core/Debug.h"
#include "engine/device/Device.h"

namespace {

using namespace engine;

// Device services are process-wide: every test leaves them as it found them.
class DeviceTest : public ::testing::Test {
protected:
    // Runs even when a failed ASSERT has ended the test early, which is why the resets are here
    // and not at the end of the tests. An open keyboard is cancelled while its backend is still
    // installed.
    void TearDown() override {
        Application::SetUrlOpener(nullptr);
        Application::SetInternetReachabilityOverride(std::nullopt);
        SystemInfo::ClearSystemMemorySizeOverride();
        Vibrator::SetBackend(nullptr);
        if (auto k = TouchScreenKeyboard::Current()) k->Cancel();
        TouchScreenKeyboard::SetBackend(nullptr);
    }
};

TEST_F(DeviceTest, OpenUrlTakesOnlyWebAddresses) {
    auto recorder = std::make_unique<RecordingUrlOpener>();
    // Taken before the move, which leaves recorder empty. The pointer is good only as long as the
    // installed opener lives, so until TearDown at the latest.
    auto* opened = recorder.get();
    Application::SetUrlOpener(std::move(recorder));
    const std::pair<const char*, bool> cases[] = {
        {"https://x", true},
        {"HTTP://x", true},
        {"hTtPs://store.example/app?id=1#top", true},
        {"file:///etc/passwd", false},
        {"javascript:alert(1)", false},
        {"mailto:someone@example.com", false},
        {"", false},
        {"http//x", false},
        {"https://a b", false},
        {"https://", false},
        {"https:///path", false},
        {"https://x/\ny", false},
        {"https://x\x7f", false},
        {" https://x", false},
        {"httpx://x", false},
        {"ftp://x", false},
    };
    std::vector<std::string> expected;
    for (auto [url, ok] : cases) {
        // A new capture for each address, so a refusal logged for an earlier one cannot count for
        // this one.
        LogCapture log;
        EXPECT_EQ(Application::OpenURL(url), ok) << url;
        EXPECT_EQ(Application::IsWebAddress(url), ok) << url;
        EXPECT_EQ(log.Contains("OpenURL refused"), !ok) << url;
        if (ok) expected.push_back(url);
    }
    EXPECT_EQ(opened->Opened(), expected);
}

TEST_F(DeviceTest, RefusedAddressIsLoggedOnOneLine) {
    LogCapture log;
    // Written out raw, the line break would make the rest look like a log entry of its own about
    // an opened address.
    EXPECT_FALSE(Application::OpenURL("javascript:x\nOpenURL: https://fake"));
    ASSERT_EQ(log.Entries().size(), 1u);
    EXPECT_EQ(log.Entries()[0].text.find('\n'), std::string::npos);
    // The break must appear as the four visible characters \x0A.
    EXPECT_NE(log.Entries()[0].text.find("\\x0A"), std::string::npos);
}

TEST_F(DeviceTest, KeyboardHoldsItsCharacterLimit) {
    auto script = std::make_unique<ScriptedKeyboard>();
    auto* keys = script.get();
    TouchScreenKeyboard::SetBackend(std::move(script));

    // "Player" uses 6 of the 12 characters, so the six letters typed next fill the keyboard
    // exactly.
    auto k = TouchScreenKeyboard::Open("Player", TouchScreenKeyboardType::ASCIICapable, false, false, false, false,
                                       "Allow only A-z, 0-9", 12);
    EXPECT_EQ(keys->ShownCount(), 1);
    EXPECT_EQ(TouchScreenKeyboard::Current(), k);
    EXPECT_EQ(k->status(), TouchScreenKeyboard::Status::Visible);
    EXPECT_EQ(k->textPlaceholder(), "Allow only A-z, 0-9");
    EXPECT_TRUE(keys->Type("abcdef"));
    EXPECT_EQ(k->text(), "Playerabcdef");
    // The result tells whether an open keyboard took the input, not whether a character was added:
    // it is true here although the text stays the same.
    EXPECT_TRUE(keys->Type("g"));  // the 13th character is not accepted
    EXPECT_EQ(k->text(), "Playerabcdef");
    // Text set by the program is held to the limit as well: 16 characters are cut to the first 12.
    k->SetText("0123456789abcdef");
    EXPECT_EQ(k->text(), "0123456789ab");
    // Leaves 11 characters. The dropped \x01 uses up no room, so Z still fits as the 12th.
    keys->Backspace();
    keys->Type("\x01Z");  // control characters are dropped
    EXPECT_EQ(k->text(), "0123456789aZ");

    // Characters, not bytes: a limit of 3 keeps three letters of two bytes each.
    k->SetCharacterLimit(3);
    k->SetText("\xC3\xA4\xC3\xB6\xC3\xBC" "x");
    EXPECT_EQ(k->text(), "\xC3\xA4\xC3\xB6\xC3\xBC");
    // Removes the whole last letter, both of its bytes, so no half sequence is left.
    k->Backspace();
    EXPECT_EQ(k->text(), "\xC3\xA4\xC3\xB6");
    keys->Type("\xC3");  // a broken sequence adds nothing
    EXPECT_EQ(k->text(), "\xC3\xA4\xC3\xB6");

    // A limit of 0 means no limit, which the 500 characters below show.
    auto unlimited = TouchScreenKeyboard::Open("", TouchScreenKeyboardType::Default, true, false, false, false, "", 0);
    EXPECT_EQ(k->status(), TouchScreenKeyboard::Status::LostFocus);  // a new keyboard replaces it
    keys->Type(std::string(500, 'q'));
    EXPECT_EQ(unlimited->text().size(), 500u);
}

TEST_F(DeviceTest, KeyboardEndsDoneCancelledOrUnfocused) {
    auto script = std::make_unique<ScriptedKeyboard>();
    auto* keys = script.get();
    TouchScreenKeyboard::SetBackend(std::move(script));
    using Status = TouchScreenKeyboard::Status;

    auto k = TouchScreenKeyboard::Open("ab");
    // Input stops at the line break: c is added, d is lost.
    keys->Type("c\nd");  // Return finishes a one-line keyboard
    EXPECT_EQ(k->status(), Status::Done);
    EXPECT_EQ(k->text(), "abc");
    EXPECT_FALSE(k->active());
    // Closing clears the current keyboard, yet the handle k can still be asked for its status and
    // text.
    EXPECT_EQ(TouchScreenKeyboard::Current(), nullptr);
    EXPECT_EQ(keys->HiddenCount(), 1);
    EXPECT_FALSE(keys->Type("x"));
    k->Type("x");  // a closed keyboard takes nothing more
    EXPECT_EQ(k->text(), "abc");

    k = TouchScreenKeyboard::Open("ab");
    keys->Type("c");
    keys->PressCancel();
    EXPECT_EQ(k->status(), Status::Canceled);
    EXPECT_EQ(k->text(), "abc");  // what was typed stays readable
    k = TouchScreenKeyboard::Open("ab");
    keys->LoseFocus();
    EXPECT_EQ(k->status(), Status::LostFocus);
    // The first ending stands: Done after a loss of focus changes nothing.
    keys->PressDone();
    EXPECT_EQ(k->status(), Status::LostFocus);

    // The fourth argument asks for several lines, so Return adds a line break and the keyboard
    // stays open.
    auto lines = TouchScreenKeyboard::Open("a", TouchScreenKeyboardType::Default, true, true);
    keys->Type("\nb");
    EXPECT_EQ(lines->text(), "a\nb");
    EXPECT_TRUE(lines->active());
}

TEST_F(DeviceTest, VibrationCallsAreRecorded) {
    auto recorder = std::make_unique<RecordingVibrator>();
    auto* rec = recorder.get();
    Vibrator::SetBackend(std::move(recorder));
    Vibrator::Vibrate(200);
    Vibrator::Vibrate(10);
    Vibrator::Vibrate(0);  // nothing to do
    Vibrator::Cancel();
    using K = VibrationCall::Kind;
    // The call with 0 does not reach the backend, while Cancel is recorded with 0 milliseconds.
    EXPECT_EQ(rec->Calls(), (std::vector<VibrationCall>{{K::Vibrate, 200}, {K::Vibrate, 10}, {K::Cancel, 0}}));
    EXPECT_EQ(rec->TotalMilliseconds(), 210);

    // A long run keeps the latest calls and counts all of them.
    for (int i = 1; i <= 1000; ++i) Vibrator::Vibrate(i);
    auto calls = rec->Calls();
    ASSERT_EQ(calls.size(), RecordingVibrator::kHistory);
    // With a history of 100, for example, the calls left would be 901 to 1000, so the first is
    // 1000 - 100 + 1.
    EXPECT_EQ(calls.front().milliseconds, 1000 - static_cast<int>(RecordingVibrator::kHistory) + 1);
    EXPECT_EQ(calls.back().milliseconds, 1000);
    // The 200 and the 10 from above plus the 1000 of the loop. The Cancel has dropped out of the
    // history by now but is still counted.
    EXPECT_EQ(rec->VibrateCount(), 1002u);
    EXPECT_EQ(rec->CancelCount(), 1u);
}

TEST_F(DeviceTest, MemorySizeCanBeOverridden) {
    const int real = SystemInfo::systemMemorySize();
    // The real size differs between machines, so the probe itself supplies the expected value.
    EXPECT_EQ(real, backend::SystemRamMegabytes());
    SystemInfo::SetSystemMemorySizeOverride(3000);
    EXPECT_EQ(SystemInfo::systemMemorySize(), 3000);
    // A refused value must leave the override of 3000 in force.
    EXPECT_THROW(SystemInfo::SetSystemMemorySizeOverride(0), std::invalid_argument);
    EXPECT_EQ(SystemInfo::systemMemorySize(), 3000);
    SystemInfo::ClearSystemMemorySizeOverride();
    EXPECT_EQ(SystemInfo::systemMemorySize(), real);
}

TEST_F(DeviceTest, ReachabilityCanBeOverridden) {
    const auto real = Application::internetReachability();
    EXPECT_EQ(real, backend::ProbeReachability());
    Application::SetInternetReachabilityOverride(NetworkReachability::NotReachable);
    EXPECT_EQ(Application::internetReachability(), NetworkReachability::NotReachable);
    Application::SetInternetReachabilityOverride(NetworkReachability::ReachableViaLocalAreaNetwork);
    EXPECT_EQ(Application::internetReachability(), NetworkReachability::ReachableViaLocalAreaNetwork);
    Application::SetInternetReachabilityOverride(std::nullopt);
    EXPECT_EQ(Application::internetReachability(), real);
}

TEST(NetworkStateTest, DefaultRoutesFromTheRoutingTables) {
    // Laid out like the Linux IPv4 route table, with hexadecimal flags: 1 is up, 2 is gateway, 200
    // is reject. Only the second eth0 row qualifies, with a zero destination, flags 0003 and an
    // interface other than lo.
    const char* v4 =
        "Iface\tDestination\tGateway \tFlags\tRefCnt\tUse\tMetric\tMask\t\tMTU\tWindow\tIRTT\n"
        "eth0\t0000A8C0\t00000000\t0001\t0\t0\t0\t00FFFFFF\t0\t0\t0\n"   // a subnet, not a default
        "wlan0\t00000000\t0100A8C0\t0002\t0\t0\t600\t00000000\t0\t0\t0\n" // default but down
        "lo\t00000000\t00000000\t0001\t0\t0\t0\t00000000\t0\t0\t0\n"
        "eth0\t00000000\t0100A8C0\t0003\t0\t0\t100\t00000000\t0\t0\t0\n"
        "rmnet0\t00000000\t0100A8C0\t0203\t0\t0\t100\t00000000\t0\t0\t0\n"; // reject
    EXPECT_EQ(DefaultRouteInterfacesV4(v4), std::vector<std::string>{"eth0"});
    EXPECT_TRUE(DefaultRouteInterfacesV4("").empty());
    // Rows that are too short are skipped without an error.
    EXPECT_TRUE(DefaultRouteInterfacesV4("Iface\tDestination\n garbage \n").empty());

    // The IPv6 table has no heading row. The first row has prefix length 40 in hexadecimal and so
    // is no default route, the second belongs to lo, and only the third is left.
    const char* v6 =
        "fe800000000000000000000000000000 40 00000000000000000000000000000000 00 00000000000000000000000000000000 "
        "00000100 00000001 00000000 00000001 eth0\n"
        "00000000000000000000000000000000 00 00000000000000000000000000000000 00 00000000000000000000000000000000 "
        "ffffffff 00000001 00000000 00200200 lo\n"
        "00000000000000000000000000000000 00 00000000000000000000000000000000 00 fe800000000000000000000000000001 "
        "00000400 00000001 00000000 00000003 rmnet_data0\n";
    EXPECT_EQ(DefaultRouteInterfacesV6(v6), std::vector<std::string>{"rmnet_data0"});

    using R = NetworkReachability;
    EXPECT_EQ(ClassifyReachability({}), R::NotReachable);
    EXPECT_EQ(ClassifyReachability({"rmnet_data0"}), R::ReachableViaCarrierDataNetwork);
    // One local interface is enough to outrank the carrier's.
    EXPECT_EQ(ClassifyReachability({"rmnet_data0", "wlan0"}), R::ReachableViaLocalAreaNetwork);
    EXPECT_EQ(ClassifyReachability({"eth0"}), R::ReachableViaLocalAreaNetwork);
}

}  // namespace
