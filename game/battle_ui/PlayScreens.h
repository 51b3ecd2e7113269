#pragma once
// The three play screens: remaining time, level, points and progress, kills, and the mode's
// board (Classic: the top three and the player's own row; Deathmatch: living and dead counts;
// Eat All: the share of the city eaten). Each drives the joystick view from the player's input
// events and owns the time-out warning view of its mode.
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Event.h"
#include "engine/data/FieldsFwd.h"
#include "game/battle_ui/TextWidth.h"
#include "engine/math/Vector3.h"

class TimeCounter;
class IRoundTiming;
class FoodCourt;
class SlimeProgress;

namespace engine {
class Text;
class Image;
class GameObject;
}  // namespace engine
namespace Zelvo::Avatar {
class Slime;
}

namespace Zelvo::GameUI {

class TimeRunningOutView;
class EatenPointViewer;
class JoystickView;
class EnemyMarkerViewer;
class EatProgress;

// What the three screens share: the time text, the warnings, the pop-ups and the joystick.
class PlayScreen : public engine::Component {
public:
    // ---- scene data
    TimeRunningOutView* timeRunningOutView = nullptr;
    EatenPointViewer* pointViewer = nullptr;
    engine::Text* timeText = nullptr;
    JoystickView* joystickView = nullptr;

    // ---- state
    Zelvo::Avatar::Slime* player = nullptr;
    TimeCounter* timeCounter = nullptr;

    // Shows `timeCounter`'s remaining time from now on (dropping a different counter shown
    // before) and arms the extra-time warning. Called by a round after it extended its time.
    void ResetTimer(TimeCounter& timeCounter);

    // Remaining seconds as "m:ss"; the text is assigned only when it changes.
    void SetTime(float remaining);

    // Joystick: the base and knob appear at the touch, the knob follows, and on release the
    // joystick fades out. The base is 1248 px on a landscape screen, 702 px on a portrait one.
    void ShowJoystick(engine::Vector3 position);
    void SetJoystickPosition(engine::Vector3 position);
    void HideJoystick();

protected:
    // Steps 1, 3, 5, 6, 7 and 8 of activation shared by the three screens; `withKills`
    // subscribes the kill counter (Classic and Deathmatch).
    void ActivateCommon(TimeCounter& timeCounter, Zelvo::Avatar::Slime& player, IRoundTiming& roundTiming,
                        bool withKills);
    virtual void UpdateSlimePointUI(float points) = 0;
    virtual void SetKills(int32_t kills) { (void)kills; }
    // Level, points and bar as they are now (no pop-up).
    virtual void UpdateLevelUI() {}

    template <class T>
    static void DescribeCommon(engine::FieldSet<T>& f) {
        f.Field("timeRunningOutView", &PlayScreen::timeRunningOutView).Required();
        f.Field("pointViewer", &PlayScreen::pointViewer).Required();
        f.Field("timeText", &PlayScreen::timeText).Required();
        f.Field("joystickView", &PlayScreen::joystickView).Required();
    }

private:
    void SubscribePlayer(Zelvo::Avatar::Slime& player, bool withKills);
    void OnAte(float points) { UpdateSlimePointUI(points); }
    void OnLevelChanged() { UpdateLevelUI(); }
    void OnKilled(int32_t kills) { SetKills(kills); }
    Zelvo::Avatar::Slime* subscribedPlayer = nullptr;
};

// Classic and Deathmatch: level, points, progress bar, kills and the enemy markers.
class LevelPlayScreen : public PlayScreen {
public:
    // ---- scene data
    engine::Text* levelText = nullptr;
    engine::Text* pointText = nullptr;
    engine::Text* killsText = nullptr;
    engine::Image* progressBar = nullptr;

    // ---- state
    std::shared_ptr<const ::SlimeProgress> slimeProgress;
    EnemyMarkerViewer* markerViewer = nullptr;

    void Active(TimeCounter& timeCounter, Zelvo::Avatar::Slime& player,
                std::shared_ptr<const ::SlimeProgress> slimeProgress, EnemyMarkerViewer* markerViewer,
                IRoundTiming& roundTiming);

    // Points just eaten: progress to the next level, points, level and a "+points" pop-up.
    void UpdateSlimePointUI(float points) override;
    void UpdateLevelUI() override;
    // "Kills " and the number (not localised).
    void SetKills(int32_t kills) override;

    void Update() override;

protected:
    template <class T>
    static void DescribeLevel(engine::FieldSet<T>& f) {
        DescribeCommon(f);
        f.Field("levelText", &LevelPlayScreen::levelText).Required();
        f.Field("pointText", &LevelPlayScreen::pointText).Required();
        f.Field("killsText", &LevelPlayScreen::killsText).Required();
        f.Field("progressBar", &LevelPlayScreen::progressBar).Required();
    }
};

class ClassicPlayScreen final : public LevelPlayScreen {
public:
    // The first three are the top-three rows; the last one is the player's own row.
    std::vector<engine::Text*> boardNames;
    // Holds the player's own row; shown when the player is fourth or lower.
    engine::GameObject* playerPlace = nullptr;

    // The list is the leaderboard, best first. A row too long for the board is drawn smaller, or
    // cut with "…" at the smallest size that still reads.
    void UpdateLeaderboard(const std::vector<Zelvo::Avatar::Slime*>& slimes);

    static void Describe(engine::FieldSet<ClassicPlayScreen>& f);

private:
    // Lays every name after every place out at the row's size once (see TextWidth.h).
    void PrimeRow(const engine::Text& text);
    std::vector<TextFitter> rowFits;  // one per row of boardNames
    std::string boardSample;
    std::vector<std::pair<int, engine::FontStyle>> primedSizes;
};

class DeathMatchPlayScreen final : public LevelPlayScreen {
public:
    engine::Text* aliveCount = nullptr;
    engine::Text* deadCount = nullptr;

    // Counts the living and the dead of the board.
    void UpdateLeaderboard(const std::vector<Zelvo::Avatar::Slime*>& slimes);

    static void Describe(engine::FieldSet<DeathMatchPlayScreen>& f);
};

class EatAllPlayScreen final : public PlayScreen {
public:
    EatProgress* eatProgress = nullptr;

    // ---- state
    FoodCourt* foodCourt = nullptr;
    IRoundTiming* roundTiming = nullptr;

    void Active(TimeCounter& timeCounter, Zelvo::Avatar::Slime& player, FoodCourt& foodCourt,
                IRoundTiming& roundTiming);
    // The eaten share (a fraction) on the bar.
    void SetProgress(float progress);
    // The per-place thresholds of the eat-all board; shown as marks on the bar.
    void SetProgressStep(const std::vector<int32_t>& percent);

    // "+" and the points as a share of the whole city, with "%".
    void UpdateSlimePointUI(float points) override;

    static void Describe(engine::FieldSet<EatAllPlayScreen>& f);
};

}  // namespace Zelvo::GameUI
