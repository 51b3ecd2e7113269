#pragma once
// The three game-over screens: the round's reason text, the result and a continue button that
// leads back to the menu (once). They only display; the round has already paid and saved.
#include <array>
#include <functional>
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Routine.h"
#include "engine/data/FieldsFwd.h"

class FoodCourt;

namespace engine {
class Text;
class Button;
class GameObject;
}  // namespace engine
namespace Zelvo::Avatar {
class Slime;
}

namespace Zelvo::GameUI {

class EatProgress;

// One result row.
class PoinView final : public engine::Component {
public:
    engine::Text* nickname = nullptr;
    engine::Text* place = nullptr;
    engine::Text* point = nullptr;
    engine::GameObject* greenBG = nullptr;  // the player's highlight, authored inactive

    static void Describe(engine::FieldSet<PoinView>& f);
};

class GameOverScreen : public engine::Component {
public:
    engine::Text* reason = nullptr;
    engine::Button* continueBtn = nullptr;
    std::function<void()> LoadMainMenu;

    // The continue button's handler: accepted once; brings the time scale back to 1 and leaves
    // through the loading curtain when the scene has one, else at once.
    void GoToMainMenu();

protected:
    // Reason text, stored action, screen shown, continue button wired.
    void ShowCommon(const std::string& reason, std::function<void()> LoadMainMenu);

    template <class T>
    static void DescribeCommon(engine::FieldSet<T>& f) {
        f.Field("reason", &GameOverScreen::reason).Required();
        f.Field("continueBtn", &GameOverScreen::continueBtn).Required();
    }

private:
    bool wired = false;
    bool leaving = false;
};

class ClassicGameOverScreen final : public GameOverScreen {
public:
    std::vector<PoinView*> pointViews;  // at most 7 rows
    const std::array<const char*, 7> ending{"st", "nd", "rd", "th", "th", "th", "th"};

    // `slimes`: the final standings, best first. A player placed below the rows takes the last
    // row, with their own place.
    void Show(const std::vector<Zelvo::Avatar::Slime*>& slimes, const std::string& reason,
              std::function<void()> LoadMainMenu);

    // "1st", "2nd", ... for a place counted from 0.
    std::string PlaceText(size_t place) const;

    static void Describe(engine::FieldSet<ClassicGameOverScreen>& f);
    void OnDataLoaded() override;
};

class DeathmatchGameOverScreen final : public GameOverScreen {
public:
    PoinView* pointView = nullptr;
    engine::GameObject* deadAlive = nullptr;
    engine::Text* deadCount = nullptr;
    engine::Text* aliveCount = nullptr;

    void Show(const std::vector<Zelvo::Avatar::Slime*>& slimes, Zelvo::Avatar::Slime* player,
              const std::string& reason, std::function<void()> LoadMainMenu);

    static void Describe(engine::FieldSet<DeathmatchGameOverScreen>& f);
};

class EatAllGameOverScreen final : public GameOverScreen {
public:
    PoinView* pointView = nullptr;
    EatProgress* eatProgress = nullptr;

    // Fills the bar up to the food court's rounded-up share and counts the currency up over a
    // little more than a second of game time; the continue button appears at the end.
    void Show(Zelvo::Avatar::Slime* player, const std::string& reason, FoodCourt& foodCourt,
              std::function<void()> LoadMainMenu);

    engine::Routine PlayFilling(float progress, int32_t currency);

    static void Describe(engine::FieldSet<EatAllGameOverScreen>& f);
};

}  // namespace Zelvo::GameUI
