/*
 * Each component here does its work from its own engine callback and shares no state with the
 * others. The frame counter gathers frames and time until an interval has passed, then turns them
 * into text and feeds a running average. The remaining ones write a text once, reapply a time
 * scale, or change the player's currency from key presses and save on release.
 */
#include "game/common/DebugOverlays.h"

#include <cmath>

#include "engine/core/Core.h"
#include "engine/data/ComponentRegistry.h"
#include "engine/device/SystemInfo.h"
#include "engine/ui/Text.h"
#include "game/GameSettings.h"
#include "game/profile/Persistent.h"

GLOOPOLIS_COMPONENT(FpsView, "FpsView");
GLOOPOLIS_COMPONENT(MemoryView, "MemoryView");
GLOOPOLIS_COMPONENT(TimeScale, "TimeScale");
GLOOPOLIS_COMPONENT(Zelvo::MainMenu::Cheats, "MainMenuCheats");

std::string FpsView::OneDecimal(double v) {
    const long long tenths = std::llround(v * 10.0);  // halves away from zero
    const long long magnitude = tenths < 0 ? -tenths : tenths;
    return std::string(tenths < 0 ? "-" : "") + std::to_string(magnitude / 10) + "." + std::to_string(magnitude % 10);
}

void FpsView::Update() {
    ++frames;
    timeAccum += engine::Time::unscaledDeltaTime();
    if (!(timeAccum > updateTime)) return;

    // Divides by the time really elapsed, which overshoots updateTime: 31 frames in 0.51 s give
    // about 60.8, shown as "61.0".
    currentFps = static_cast<float>(frames) / timeAccum;
    shownText = OneDecimal(std::nearbyint(currentFps));  // whole frames, ties to even
    avg.Add(currentFps);
    frames = 0;
    timeAccum = 0;
    ++curExp;
    // curExp has already been incremented, so this first holds at 11, with 11 samples in avg.
    // Reset must come before Value, because Reset is what computes the average.
    if (curExp > avgUpdateFreq) {
        averaged = true;
        curExp = 0;
        avg.Reset();
        averageFps = avg.Value();
    }
    if (averaged) shownText += "\n" + OneDecimal(averageFps);
    if (fpsText) fpsText->text = shownText;
}

void MemoryView::Awake() {
    if (auto* text = GetComponent<engine::Text>())
        text->text = std::to_string(engine::SystemInfo::systemMemorySize()) + "MB";
}

// Reapplied every frame, so a scale set elsewhere lasts only until the next update of this
// component.
void TimeScale::Update() { engine::Time::SetTimeScale(scale); }

namespace Zelvo::MainMenu {

void Cheats::Update() {
    using engine::Input;
    using engine::KeyCode;
    if (!Zelvo::Game::CheatsEnabled) return;
    if (Input::GetKeyDown(KeyCode::P)) Persistent::PlayerData().TryAddCurrency(step);
    if (Input::GetKeyDown(KeyCode::M)) {
        PlayerData& profile = Persistent::PlayerData();
        // Caps the amount at the balance: with 30 left it takes 30, not 50.
        profile.TrySubtractCurrency(profile.currency < step ? profile.currency : step);
    }
    if (Input::GetKeyUp(KeyCode::P) || Input::GetKeyUp(KeyCode::M)) Persistent::Save();
}

}  // namespace Zelvo::MainMenu

// ---- field descriptions

void FpsView::Describe(engine::FieldSet<FpsView>& f) {
    f.Field("fpsText", &FpsView::fpsText);
    f.Field("updateTime", &FpsView::updateTime);
}

void TimeScale::Describe(engine::FieldSet<TimeScale>& f) { f.Field("scale", &TimeScale::scale); }
