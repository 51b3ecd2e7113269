/*
 * Keeps the in-round screens current by connecting them to the round's counter and the player's
 * events. Each mode's Active stores its context first and then calls ActivateCommon, which starts
 * the time text, sets up the warnings and subscribes to the player. From then on bites, level
 * changes, kills and touches reach the handlers by event, while the rounds push leaderboards and
 * eat-all progress in by direct calls. The shared timeCounter pointer records which counter the
 * time text follows, so ResetTimer can move the subscription when a round switches counters.
 */
#include "game/battle_ui/PlayScreens.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "engine/core/GameObject.h"
#include "engine/core/Screen.h"
#include "engine/core/Transform.h"
#include "engine/data/ComponentRegistry.h"
#include "engine/math/Mathf.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "game/avatar/PlayerInput.h"
#include "game/avatar/Slime.h"
#include "game/battle/IRoundTiming.h"
#include "game/battle/TimeCounter.h"
#include "game/battle_ui/EatProgress.h"
#include "game/battle_ui/EatenPointViewer.h"
#include "game/battle_ui/EnemyMarkerViewer.h"
#include "game/battle_ui/JoystickView.h"
#include "game/battle_ui/TimeRunningOutView.h"
#include "game/city/FoodCourt.h"
#include "game/common/Extension.h"
#include "game/common/Loc.h"
#include "game/common/Text.h"
#include "game/profile/SlimeProgress.h"

GLOOPOLIS_COMPONENT(Zelvo::GameUI::ClassicPlayScreen, "ClassicPlayScreen");
GLOOPOLIS_COMPONENT(Zelvo::GameUI::DeathMatchPlayScreen, "DeathMatchPlayScreen");
GLOOPOLIS_COMPONENT(Zelvo::GameUI::EatAllPlayScreen, "EatAllPlayScreen");

namespace Zelvo::GameUI {

using Zelvo::Avatar::PlayerInput;
using Zelvo::Avatar::Slime;

namespace {

void Assign(engine::Text& text, const std::string& value) {
    if (text.text != value) text.text = value;
}

// Cuts the fraction instead of rounding: 12.9 shows as 12, so a point appears once it is fully
// earned.
std::string WholePart(float value) { return std::to_string(static_cast<long long>(std::trunc(value))); }

}  // namespace

// ---- PlayScreen

void PlayScreen::SetTime(float remaining) { Assign(*timeText, FormattedTime::FromSeconds(remaining)); }

void PlayScreen::ActivateCommon(TimeCounter& counter, Slime& slime, IRoundTiming& roundTiming, bool withKills) {
    // Removing before adding keeps a single subscription when the screen is activated again with
    // the same counter.
    counter.ReverseTimeUpdated.Remove(this, &PlayScreen::SetTime);
    counter.ReverseTimeUpdated.Add(this, &PlayScreen::SetTime);
    // Fills the text at once instead of waiting for the counter's next event: with 120 s overall
    // and 30 s elapsed it starts from 90 s.
    SetTime(counter.overallTime - counter.CurTime());
    timeRunningOutView->SetupTimers(counter, roundTiming);
    SubscribePlayer(slime, withKills);
}

void PlayScreen::SubscribePlayer(Slime& slime, bool withKills) {
    // A second activation with the same slime must not add the handlers again, or one bite would
    // produce two pop-ups.
    if (subscribedPlayer == &slime) return;
    PlayerInput* input = slime.GetAvatarComponent<PlayerInput>();
    if (!input) input = slime.GetComponentInChildren<PlayerInput>(true);
    // Thrown before the first Add and before subscribedPlayer is set, so a failed lookup leaves no
    // half-made subscription behind.
    if (!input) throw std::logic_error(gameObject().Path() + ": the player '" + slime.Nickname + "' has no PlayerInput");
    subscribedPlayer = &slime;
    slime.Ate.Add(this, &PlayScreen::OnAte);
    // A level given without a bite (the resurrection one level bigger, the free level).
    slime.LevelChanged.Add(this, &PlayScreen::OnLevelChanged);
    if (withKills) slime.Killed.Add(this, &PlayScreen::OnKilled);
    input->onTouch.Add(this, &PlayScreen::ShowJoystick);
    input->onMoved.Add(this, &PlayScreen::SetJoystickPosition);
    input->unTouch.Add(this, &PlayScreen::HideJoystick);
}

void PlayScreen::ResetTimer(TimeCounter& counter) {
    // With the same counter the existing subscription stays as it is and just the warning is set
    // up again. With a new one, the old counter is released first, so two counters do not write to
    // the same text.
    if (timeCounter != &counter) {
        if (timeCounter) timeCounter->ReverseTimeUpdated.Remove(this, &PlayScreen::SetTime);
        counter.ReverseTimeUpdated.Add(this, &PlayScreen::SetTime);
        timeCounter = &counter;
    }
    timeRunningOutView->SetupBounsTimers(counter);
}

// Starts a drag with base and knob together under the finger; later moves shift the knob alone, so
// their distance shows the drag. The fade itself is left to the view's Update, which reads the
// visible flag.
void PlayScreen::ShowJoystick(engine::Vector3 position) {
    JoystickView& view = *joystickView;
    view.visible = true;
    view.SizeBase();
    view.SetDownPiecePosition(position);
}

void PlayScreen::SetJoystickPosition(engine::Vector3 position) {
    joystickView->SetUpPiecePosition(position);
}

void PlayScreen::HideJoystick() {
    JoystickView& view = *joystickView;
    view.visible = false;
    view.SizeBase();
}

// ---- LevelPlayScreen (Classic and Deathmatch)

void LevelPlayScreen::Active(TimeCounter& counter, Slime& slime, std::shared_ptr<const ::SlimeProgress> progress,
                             EnemyMarkerViewer* markers, IRoundTiming& roundTiming) {
    // Checked before anything is stored, because UpdateLevelUI silently returns when there is no
    // table and the bar would just stay empty.
    if (!progress) throw std::logic_error(gameObject().Path() + ": no level table for the player");
    timeCounter = &counter;
    player = &slime;
    slimeProgress = std::move(progress);
    markerViewer = markers;
    if (markerViewer) {
        // Under the screen's own widgets, so the top bar draws over the markers.
        markerViewer->transform().SetParent(&transform(), false);
        markerViewer->transform().SetAsFirstSibling();
        markerViewer->gameObject().SetActive(true);
    }
    progressBar->SetFillAmount(0);
    Assign(*levelText, std::to_string(slime.Level));
    Assign(*pointText, WholePart(slime.EatenPoint));
    SetKills(slime.kills);  // in the texts' language from the start, not the layout's placeholder
    ActivateCommon(counter, slime, roundTiming, true);
    // Activated last, when the texts are filled and the events connected.
    gameObject().SetActive(true);
}

// Shows the player's progress within the current level. The table gives total points per level, so
// the fill is the part of the span already covered: with level totals of 100 and 300, 150 points
// give 50 / 200 = 0.25.
void LevelPlayScreen::UpdateLevelUI() {
    if (!player || !slimeProgress) return;
    const int start = slimeProgress->GetAllPointToLevel(player->Level);
    const int end = slimeProgress->GetAllPointToLevel(player->Level + 1);
    // Equal totals would divide by zero, so the bar is left empty. The clamp covers points outside
    // the level's span, as when a level is given without the points for it: 60 points against a
    // start of 100 would otherwise be negative.
    progressBar->SetFillAmount(start == end ? 0.0f
                                            : engine::Mathf::Clamp01((player->EatenPoint - static_cast<float>(start)) /
                                                                     static_cast<float>(end - start)));
    Assign(*pointText, WholePart(player->EatenPoint));
    Assign(*levelText, std::to_string(player->Level));
}

void LevelPlayScreen::UpdateSlimePointUI(float points) {
    if (!player || !slimeProgress) return;
    UpdateLevelUI();
    // The pop-up belongs to a bite, so it is shown here and not in UpdateLevelUI, which a level
    // change without a bite also calls.
    pointViewer->ShowPoint(Zelvo::ShownSigned(points), points, player->position());
}

void LevelPlayScreen::SetKills(int32_t kills) {
    killsText->text = Loc::FormattedText("KILLS_COUNT", {kills});
}

void LevelPlayScreen::Update() {
    // The markers are optional: Active accepts null and the screen then runs without them.
    if (markerViewer) markerViewer->LogicUpdate();
}

// ---- ClassicPlayScreen

void ClassicPlayScreen::Describe(engine::FieldSet<ClassicPlayScreen>& f) {
    DescribeLevel(f);
    f.Field("boardNames", &ClassicPlayScreen::boardNames).Required();
    f.Field("playerPlace", &ClassicPlayScreen::playerPlace).Required();
}

// Rewrites the top rows and the player's own row from the current standings. Place counts from
// zero, so each row prints Place + 1. The first call also prepares the fitters and the sample
// text, which later calls reuse.
void ClassicPlayScreen::UpdateLeaderboard(const std::vector<Slime*>& slimes) {
    if (boardNames.size() < 4)
        throw std::logic_error(gameObject().Path() + ": boardNames needs the three top rows and the player's row");
    auto row = [this](size_t i) -> engine::Text& { return *boardNames[i]; };
    engine::GameObject& own = *playerPlace;
    if (rowFits.empty()) {
        // The rows change as places change: every slime's name after every place is laid out
        // once now, in each row's style, so fitting a row later needs nothing new.
        rowFits.resize(boardNames.size());
        boardSample.clear();
        // Two slimes named Ann and Bob give "1 Ann 2 Ann 1 Bob 2 Bob ", so the sample holds each
        // name with each place it can take.
        for (const Slime* slime : slimes)
            if (slime)
                for (size_t place = 1; place <= slimes.size(); ++place)
                    boardSample += std::to_string(place) + " " + slime->Nickname + " ";
        primedSizes.clear();
        for (const engine::Text* text : boardNames)
            if (text) PrimeRow(*text);
    }
    // Place 2 is third and already on the board; Place 3 is the first to need the extra row, which
    // then starts with "4".
    if (player && player->Place > 2) {
        own.SetActive(true);
        engine::Text& text = row(boardNames.size() - 1);
        text.text = std::to_string(player->Place + 1) + " " + player->Nickname;
        text.color = player->color;
        rowFits[boardNames.size() - 1].Fit(text);
        // Primed after fitting, because Fit may have chosen a smaller font size that has not been
        // measured yet.
        PrimeRow(text);
    } else {
        own.SetActive(false);
    }
    // The second bound keeps a battle with fewer than three slimes from reading past the list.
    for (size_t i = 0; i < 3 && i < slimes.size(); ++i) {
        const Slime* slime = slimes[i];
        if (!slime) continue;
        engine::Text& text = row(i);
        // The full name is written again before each fit, since an earlier fit may have cut it.
        text.text = std::to_string(slime->Place + 1) + " " + slime->Nickname;
        text.color = slime->color;
        rowFits[i].Fit(text);
        PrimeRow(text);
    }
}

void ClassicPlayScreen::PrimeRow(const engine::Text& text) {
    // Once per size a row is drawn at (a long name's row is drawn smaller).
    const std::pair<int, engine::FontStyle> key(text.fontSize, text.fontStyle);
    if (std::find(primedSizes.begin(), primedSizes.end(), key) != primedSizes.end()) return;
    primedSizes.push_back(key);
    const engine::Canvas* canvas = text.canvas();
    // Widths are measured at the canvas scale; a text without a canvas is measured unscaled.
    PrimeTextWidths(text, boardSample, canvas ? canvas->scaleFactor() : 1.0f);
}

// ---- DeathMatchPlayScreen

void DeathMatchPlayScreen::Describe(engine::FieldSet<DeathMatchPlayScreen>& f) {
    DescribeLevel(f);
    f.Field("aliveCount", &DeathMatchPlayScreen::aliveCount).Required();
    f.Field("deadCount", &DeathMatchPlayScreen::deadCount).Required();
}

// Counts afresh on each call, so a resurrected slime moves back to the living without any
// bookkeeping. Null entries count in neither number.
void DeathMatchPlayScreen::UpdateLeaderboard(const std::vector<Slime*>& slimes) {
    int alive = 0, dead = 0;
    for (const Slime* slime : slimes) {
        if (!slime) continue;
        if (slime->IsDead())
            ++dead;
        else
            ++alive;
    }
    aliveCount->text = std::to_string(alive);
    deadCount->text = std::to_string(dead);
}

// ---- EatAllPlayScreen

void EatAllPlayScreen::Describe(engine::FieldSet<EatAllPlayScreen>& f) {
    DescribeCommon(f);
    f.Field("eatProgress", &EatAllPlayScreen::eatProgress).Required();
}

void EatAllPlayScreen::Active(TimeCounter& counter, Slime& slime, FoodCourt& court, IRoundTiming& timing) {
    timeCounter = &counter;
    player = &slime;
    foodCourt = &court;
    roundTiming = &timing;
    // False leaves Killed unsubscribed, as this screen has no kill text. The court is stored
    // above, before the subscription, because the bite handler needs it.
    ActivateCommon(counter, slime, timing, false);
    gameObject().SetActive(true);
}

void EatAllPlayScreen::SetProgress(float progress) { eatProgress->SetProgress(progress); }

void EatAllPlayScreen::SetProgressStep(const std::vector<int32_t>& percent) {
    eatProgress->SetSteps(percent);
}

// Shows the bite as a share of the whole court instead of raw points, with the points passed along
// beside it. Until Active has stored the player and the court, a call does nothing.
void EatAllPlayScreen::UpdateSlimePointUI(float points) {
    if (!player || !foodCourt) return;
    pointViewer->ShowAmount(foodCourt->PercentageOfEverything(points), "%", points, player->position());
}

}  // namespace Zelvo::GameUI
