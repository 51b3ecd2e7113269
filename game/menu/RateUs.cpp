/*
 * Decides when to ask for a rating, runs the star window and records the answer. RateUs::Offer
 * hands the window a callback and opens it; the window's buttons send the stars, or 0 for a close,
 * back to OnRated, which updates the profile. RateUsWindow::Init must come before Offer, since
 * Prepare empties the star icons collected there.
 */
#include "game/menu/RateUs.h"

#include <stdexcept>

#include "engine/core/Debug.h"
#include "engine/core/GameObject.h"
#include "engine/data/ComponentRegistry.h"
#include "engine/device/Application.h"
#include "engine/ui/Image.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/Text.h"
#include "game/common/DateTime.h"
#include "game/common/Loc.h"
#include "game/profile/Persistent.h"
#include "game/services/Metrics.h"

GLOOPOLIS_COMPONENT(Zelvo::UI::RateUsWindow, "RateUsWindow");

namespace Zelvo::UI {

void RateUsWindow::Describe(engine::FieldSet<RateUsWindow>& f) {
    DescribeTransitional(f);
    f.Field("rate", &RateUsWindow::rate).Required();
    f.Field("close", &RateUsWindow::close).Required();
    f.Field("stars", &RateUsWindow::stars).Required();
    f.Field("titleText", &RateUsWindow::titleText).Required();
    f.Field("rateText", &RateUsWindow::rateText).Required();
    f.Field("emptyStar", &RateUsWindow::emptyStar);
    f.Field("fillStar", &RateUsWindow::fillStar);
}

// Five stars are demanded because a rating is the star's index plus one and Result::Rate is 5.
// Icons are collected anew on each call, while `wired` keeps the handlers from being added twice.
void RateUsWindow::Init() {
    if (stars.size() != 5) throw std::logic_error("RateUsWindow '" + gameObject().Path() + "': five stars must be set");
    titleText->text = Loc::Text("RATE_US");
    rateText->text = Loc::Text("RATE");
    starsIcons.clear();
    for (size_t i = 0; i < stars.size(); ++i) {
        engine::Button* star = stars[i];
        auto* icon = star->GetComponent<engine::Image>();
        if (!icon) icon = star->GetComponentInChildren<engine::Image>(true);
        if (!icon) throw std::logic_error("RateUsWindow '" + gameObject().Path() + "': star " + std::to_string(i) + " has no image");
        starsIcons.push_back(icon);
    }
    if (wired) return;
    wired = true;
    rate->onClick.Add(this, &RateUsWindow::OnRate);
    close->onClick.Add(this, &RateUsWindow::OnClose);
    for (size_t i = 0; i < stars.size(); ++i) {
        const int index = static_cast<int>(i);
        // A click on the third star passes index 2: icons 0 to 2 fill and the rating becomes 3.
        stars[i]->onClick.Add(this, [this, index] {
            ChangeStars(index);
            rating = index + 1;
            rate->interactable = true;
        });
    }
}

// The rate button stays off until a star is picked, because a rating of 0 would reach OnRated as
// Closed.
void RateUsWindow::Prepare(std::function<void(int)> handler) {
    RateWithResult = std::move(handler);
    rate->interactable = false;
    for (engine::Image* icon : starsIcons) icon->sprite = emptyStar;
    rating = 0;
}

void RateUsWindow::ChangeStars(int fill) {
    engine::Debug::Log(std::to_string(fill));
    for (size_t i = 0; i < starsIcons.size(); ++i)
        starsIcons[i]->sprite = static_cast<int>(i) <= fill ? fillStar : emptyStar;
}

void RateUsWindow::OnRate() {
    if (RateWithResult) RateWithResult(rating);
}

void RateUsWindow::OnClose() {
    if (RateWithResult) RateWithResult(0);
}

}  // namespace Zelvo::UI

namespace Zelvo::MainMenu {

RateUs::RateUs(PlayerData& p, Zelvo::UI::RateUsWindow* w, std::string page)
    : player(p), window(w), storePage(std::move(page)) {}

bool RateUs::TimeToShow(bool succeed) const {
    engine::Debug::Log("succeed=" + std::string(succeed ? "True" : "False") + ", rated=" +
                       (player.rated ? "True" : "False") + ", playtime=" + FormatArg(player.gameplayTime).text);
    // Exactly 400 seconds of play is not enough, whereas a pause of exactly 86400 seconds is.
    return succeed && !player.rated && player.gameplayTime > minPlayTimeSec && player.rateOfferedNum < maxOfferNum &&
           Clock::UtcNow().SecondsSince(player.lastRateTime) >= penaltySec;
}

// The offer is counted when the window opens, so quitting without an answer still uses one up. The
// callback holds `this`, so this object must live as long as the window can answer.
void RateUs::Offer() {
    if (!window) throw std::logic_error("RateUs: the rating window is not set");
    window->Prepare([this](int result) { OnRated(result); });
    window->Open();
    player.rateOfferedNum += 1;
    Persistent::Save();
}

void RateUs::OnRated(int result) {
    // Stars 1 to 4 set `rated` without opening the store. With 5, `rated` stays set even if
    // OpenURL fails, which is merely logged.
    if (result != static_cast<int>(Result::Closed)) {
        player.rated = true;
        if (result == static_cast<int>(Result::Rate) && !engine::Application::OpenURL(storePage))
            engine::Debug::LogWarning("RateUs: the store page '" + storePage + "' is not a web address");
    } else {
        player.lastRateTime = Clock::UtcNow();
    }
    if (window) window->Close();
    Metrics::RateUs(result);
    Persistent::Save();
}

}  // namespace Zelvo::MainMenu
