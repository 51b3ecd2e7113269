#pragma once
// The rating offer: after a battle that went well, with enough play time, not yet rated, fewer
// than three offers so far and at least a day since the last "not now", the five-star window
// opens. Any stars end the offers for good (five stars also open the store page); closing
// postpones the next offer by a day. Every offer counts toward the limit.
#include <functional>
#include <string>
#include <vector>

#include "engine/data/FieldsFwd.h"
#include "engine/ui/Sprite.h"
#include "game/menu/halvane/TransitionalWindow.h"

class PlayerData;

namespace engine {
class Button;
class Image;
class Text;
}  // namespace engine

namespace Zelvo::UI {

class RateUsWindow : public Halvane::UI::TransitionalWindow {
public:
    // ---- scene data
    engine::Button* rate = nullptr;
    engine::Button* close = nullptr;
    std::vector<engine::Button*> stars;
    engine::Text* titleText = nullptr;
    engine::Text* rateText = nullptr;
    engine::Sprite emptyStar;
    engine::Sprite fillStar;

    // ---- state
    std::vector<engine::Image*> starsIcons;
    int32_t rating = 0;
    std::function<void(int)> RateWithResult;

    void Init();
    void Prepare(std::function<void(int)> RateWithResult);
    // Stars 0..fill show filled, the rest empty.
    void ChangeStars(int fill);
    void OnRate();
    void OnClose();

    static void Describe(engine::FieldSet<RateUsWindow>& f);

private:
    bool wired = false;
};

}  // namespace Zelvo::UI

namespace Zelvo::MainMenu {

class RateUs {
public:
    enum class Result { Closed = 0, NotRate = 1, Rate = 5 };
    static constexpr int maxOfferNum = 3;
    static constexpr double penaltySec = 86400;
    static constexpr double minPlayTimeSec = 400.0;

    RateUs(PlayerData& player, Zelvo::UI::RateUsWindow* window, std::string storePage);

    bool TimeToShow(bool succeed) const;
    // Prepares and opens the window; counts the offer and saves.
    void Offer();
    // The answer: 1..5 stars, or 0 for closed.
    void OnRated(int result);

    const std::string& StorePage() const { return storePage; }

private:
    PlayerData& player;
    Zelvo::UI::RateUsWindow* window;
    std::string storePage;
};

}  // namespace Zelvo::MainMenu
