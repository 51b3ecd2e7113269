/*
 * Ends a round on screen: each mode fills in its own result, and all of them share one way back to
 * the menu. A mode's Show goes through ShowCommon first, which stores the exit action and makes
 * the screen visible, and then writes its own texts. Pressing continue runs the stored action
 * through GoToMainMenu, waiting for the loading curtain to report completion when there is one.
 * The slimes are only read here, and null ones are passed over.
 */
#include "game/battle_ui/GameOverScreens.h"

#include <algorithm>
#include <iterator>
#include <stdexcept>

#include "engine/core/Core.h"
#include "engine/data/ComponentRegistry.h"
#include "engine/math/Mathf.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/Text.h"
#include "game/avatar/PlayerInput.h"
#include "game/avatar/Slime.h"
#include "game/battle/LoadScreen.h"
#include "game/battle_ui/EatProgress.h"
#include "game/city/FoodCourt.h"
#include "game/common/Loc.h"

GLOOPOLIS_COMPONENT(Zelvo::GameUI::PoinView, "PoinView");
GLOOPOLIS_COMPONENT(Zelvo::GameUI::ClassicGameOverScreen, "ClassicGameOverScreen");
GLOOPOLIS_COMPONENT(Zelvo::GameUI::DeathmatchGameOverScreen, "DeathmatchGameOverScreen");
GLOOPOLIS_COMPONENT(Zelvo::GameUI::EatAllGameOverScreen, "EatAllGameOverScreen");

namespace Zelvo::GameUI {

using Zelvo::Avatar::PlayerInput;
using Zelvo::Avatar::Slime;

namespace {

// Finding a PlayerInput through either lookup is enough, so a bot is a slime for which both come
// back empty.
bool IsPlayer(const Slime& slime) {
    return slime.GetAvatarComponent<PlayerInput>() || slime.GetComponentInChildren<PlayerInput>(true);
}

}  // namespace

void PoinView::Describe(engine::FieldSet<PoinView>& f) {
    f.Field("nickname", &PoinView::nickname).Required();
    f.Field("place", &PoinView::place).Required();
    f.Field("point", &PoinView::point).Required();
    // Left optional, so the Classic screen tests it for null before use; the required texts are
    // used unchecked.
    f.Field("greenBG", &PoinView::greenBG);
}

// ---- common

void GameOverScreen::ShowCommon(const std::string& reasonText, std::function<void()> loadMainMenu) {
    reason->text = reasonText;
    LoadMainMenu = std::move(loadMainMenu);
    gameObject().SetActive(true);
    // Show may run again on the same screen; the flag keeps the handler from being added to
    // onClick a second time.
    if (!wired) {
        wired = true;
        continueBtn->onClick.Add(this, &GameOverScreen::GoToMainMenu);
    }
}

void GameOverScreen::GoToMainMenu() {
    if (leaving) return;
    leaving = true;
    continueBtn->interactable = false;
    engine::Time::SetTimeScale(1);
    LoadScreen* curtain = engine::FindObjectOfType<LoadScreen>(true);
    // A local copy lets the callback below own the action instead of reaching back into this
    // screen when the curtain finishes.
    std::function<void()> load = LoadMainMenu;
    if (curtain) {
        curtain->HideCompleted.Add([load] {
            if (load) load();
        });
        // Started only after the callback is attached, so completion cannot be missed even if
        // hiding were to finish at once.
        curtain->StartHide();
    } else if (load) {
        load();
    }
}

// ---- Classic

void ClassicGameOverScreen::Describe(engine::FieldSet<ClassicGameOverScreen>& f) {
    DescribeCommon(f);
    f.Field("pointViews", &ClassicGameOverScreen::pointViews).Required();
}

void ClassicGameOverScreen::OnDataLoaded() {
    // With seven endings, an eighth row throws at load instead of staying in the layout as a row
    // that Show would never fill.
    if (pointViews.size() > ending.size())
        throw std::logic_error(gameObject().Path() + ": at most " + std::to_string(ending.size()) +
                               " result rows, the layout has " + std::to_string(pointViews.size()));
}

std::string ClassicGameOverScreen::PlaceText(size_t place) const {
    // Ordinals differ by language: "1st", "2nd", "3rd", "4th" in English, one form in Russian.
    static constexpr const char* kKeys[] = {"PLACE_FIRST", "PLACE_SECOND", "PLACE_THIRD"};
    // Places count from 0: place 1 takes PLACE_SECOND with the number 2, while place 3 and
    // everything after it share PLACE_OTHER, starting with the number 4.
    const char* key = place < std::size(kKeys) ? kKeys[place] : "PLACE_OTHER";
    return Loc::FormattedText(key, {static_cast<int>(place + 1)});
}

void ClassicGameOverScreen::Show(const std::vector<Slime*>& slimes, const std::string& reasonText,
                                 std::function<void()> loadMainMenu) {
    ShowCommon(reasonText, std::move(loadMainMenu));
    // The smallest count wins, so rows beyond the number of slimes keep their old contents and an
    // empty list fills none.
    const size_t rows = std::min({pointViews.size(), ending.size(), slimes.size()});
    // The player always sees their own row: finishing below the shown rows, they take the last.
    size_t playerAt = slimes.size();
    // A playerAt equal to slimes.size() means no player was found.
    for (size_t i = 0; i < slimes.size(); ++i)
        if (slimes[i] && IsPlayer(*slimes[i])) playerAt = i;
    for (size_t i = 0; i < rows; ++i) {
        PoinView& row = *pointViews[i];
        // With 5 rows, 8 slimes and the player at index 6, rows 0 to 3 show standings 0 to 3 and
        // row 4 shows standing 6, so the slime at index 4 is left out. Without a player the last
        // test fails and each row shows its own index.
        const size_t standing = i + 1 == rows && playerAt >= rows && playerAt < slimes.size() ? playerAt : i;
        const Slime* slime = slimes[standing];
        if (!slime) continue;
        if (row.greenBG) row.greenBG->SetActive(IsPlayer(*slime));
        row.nickname->text = slime->Nickname;
        row.place->text = PlaceText(standing);
        // The size follows the row, not the standing: with 5 rows t runs from 0 to 0.8 and the
        // scale falls from 1.3 to 0.9. The division is never by zero, because without row views
        // this loop does not run.
        const float t = engine::Mathf::Clamp01(static_cast<float>(i) / static_cast<float>(pointViews.size()));
        const float s = 1.3f + (0.8f - 1.3f) * t;
        row.place->transform().SetLocalScale(engine::Vector3(s, s, s));
        row.point->text = std::to_string(slime->EarnedCurrency);
    }
}

// ---- Deathmatch

void DeathmatchGameOverScreen::Describe(engine::FieldSet<DeathmatchGameOverScreen>& f) {
    DescribeCommon(f);
    f.Field("pointView", &DeathmatchGameOverScreen::pointView).Required();
    f.Field("deadAlive", &DeathmatchGameOverScreen::deadAlive).Required();
    f.Field("deadCount", &DeathmatchGameOverScreen::deadCount).Required();
    f.Field("aliveCount", &DeathmatchGameOverScreen::aliveCount).Required();
}

void DeathmatchGameOverScreen::Show(const std::vector<Slime*>& slimes, Slime* player, const std::string& reasonText,
                                    std::function<void()> loadMainMenu) {
    ShowCommon(reasonText, std::move(loadMainMenu));
    continueBtn->gameObject().SetActive(true);
    PoinView& row = *pointView;
    if (player) {
        row.nickname->text = player->Nickname;
        row.point->text = std::to_string(player->EarnedCurrency);
    }
    int alive = 0, dead = 0;
    for (const Slime* slime : slimes) {
        if (!slime) continue;
        if (slime->IsDead())
            ++dead;
        else
            ++alive;
    }
    engine::GameObject& panel = *deadAlive;
    // The counts are hidden only when the player is the sole survivor; a lone surviving bot still
    // shows 1 alive beside the dead.
    if (alive == 1 && player && !player->IsDead()) {
        panel.SetActive(false);
    } else {
        panel.SetActive(true);
        aliveCount->text = std::to_string(alive);
        deadCount->text = std::to_string(dead);
    }
}

// ---- Eat All

void EatAllGameOverScreen::Describe(engine::FieldSet<EatAllGameOverScreen>& f) {
    DescribeCommon(f);
    f.Field("pointView", &EatAllGameOverScreen::pointView).Required();
    f.Field("eatProgress", &EatAllGameOverScreen::eatProgress).Required();
}

void EatAllGameOverScreen::Show(Slime* player, const std::string& reasonText, FoodCourt& foodCourt,
                                std::function<void()> loadMainMenu) {
    ShowCommon(reasonText, std::move(loadMainMenu));
    // Hidden until PlayFilling shows it again, so the button cannot cut the count short.
    continueBtn->gameObject().SetActive(false);
    PoinView& row = *pointView;
    if (player) row.nickname->text = player->Nickname;
    StartRoutine(PlayFilling(foodCourt.CeilProgress(), player ? player->EarnedCurrency : 0));
}

engine::Routine EatAllGameOverScreen::PlayFilling(float progress, int32_t currency) {
    float s = 0;
    pointView->point->text = "0";
    eatProgress->SetProgress(0);
    // The test comes before the step, so the last pass runs with s above 1. From 0.98, a frame of
    // 0.05 gives 1.03, which the clamp turns into exactly 1, and the bar and the currency land on
    // their full values instead of overshooting.
    while (s <= 1) {
        s += engine::Time::deltaTime();
        const float k = engine::Mathf::Clamp01(s);
        eatProgress->SetProgress(k * progress);
        pointView->point->text = std::to_string(engine::Mathf::RoundToInt(k * static_cast<float>(currency)));
        co_await engine::NextFrame{};
    }
    continueBtn->gameObject().SetActive(true);
}

}  // namespace Zelvo::GameUI
