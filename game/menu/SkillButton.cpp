/*
 * Sells upgrades for three rows, each paid with currency or with a rewarded ad. Refresh works out
 * every row's price and payment kind and stores them beside the balance they were drawn for;
 * TryBuy then acts on those stored values. Both ways of paying raise the level in the profile and
 * end in SkillChange, which redraws and saves. Refs maps a row to its widgets, counters and
 * profile level, so the rest of the code is written once for all three.
 */
#include "game/menu/SkillButton.h"

#include <cmath>
#include <stdexcept>

#include "engine/core/GameObject.h"
#include "engine/data/ComponentRegistry.h"
#include "engine/ui/Image.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/Text.h"
#include "game/GameSettings.h"
#include "game/common/Loc.h"
#include "game/common/Text.h"
#include "game/menu/Currency.h"
#include "game/profile/Persistent.h"
#include "game/services/Metrics.h"
#include "game/sound/SoundBoard.h"

GLOOPOLIS_COMPONENT(Zelvo::MainUI::SkillButton, "SkillButton");

namespace Zelvo::MainUI {

// Constructor and destructor are defined here because `level` is a unique_ptr to MetricsLevel,
// which the header merely forward-declares; destroying it needs the complete type.
SkillButton::SkillButton() = default;
SkillButton::~SkillButton() = default;

void SkillButton::Describe(engine::FieldSet<SkillButton>& f) {
    f.Field("speedButton", &SkillButton::speedButton).Required();
    f.Field("foodPointButton", &SkillButton::foodPointButton).Required();
    f.Field("currencyButton", &SkillButton::currencyButton).Required();
    f.Field("speedPrice", &SkillButton::speedPrice).Required();
    f.Field("foodPointPrice", &SkillButton::foodPointPrice).Required();
    f.Field("currencyPrice", &SkillButton::currencyPrice).Required();
    f.Field("speedPriceType", &SkillButton::speedPriceType).Required();
    f.Field("foodPointPriceType", &SkillButton::foodPointPriceType).Required();
    f.Field("currencyPriceType", &SkillButton::currencyPriceType).Required();
    f.Field("speedPriceBG", &SkillButton::speedPriceBG).Required();
    f.Field("foodPointPriceBG", &SkillButton::foodPointPriceBG).Required();
    f.Field("currencyPriceBG", &SkillButton::currencyPriceBG).Required();
    f.Field("speedNotice", &SkillButton::speedNotice).Required();
    f.Field("feedNotice", &SkillButton::feedNotice).Required();
    f.Field("currencyNotice", &SkillButton::currencyNotice).Required();
    f.Field("speedProgressValue", &SkillButton::speedProgressValue).Required();
    f.Field("foodPointProgressValue", &SkillButton::foodPointProgressValue).Required();
    f.Field("currencyProgressValue", &SkillButton::currencyProgressValue).Required();
    f.Field("currencyType", &SkillButton::currencyType);
    f.Field("adType", &SkillButton::adType);
    f.Field("activePrice", &SkillButton::activePrice);
    f.Field("nonActivePrice", &SkillButton::nonActivePrice);
    f.Field("currency", &SkillButton::currency).Required();
}

// The result points into this component and the profile, so writes through it change the real
// counters and levels. Fetch it when needed rather than keeping it. Money shares the default
// branch so that every value of `row` returns something.
SkillButton::RowRefs SkillButton::Refs(Row row) {
    PlayerData& p = Persistent::PlayerData();
    switch (row) {
        case Speed:
            return {speedButton, speedPrice, speedPriceType, speedPriceBG, speedNotice, speedProgressValue,
                    &speedNeedCurrency, &speedBoughtTime, &speedAdWatched, &shownForAd[Speed], &p.speedMultiply,
                    Placement::AddSpeed, "BECOME_FASTER", "MAX_FASTER"};
        case Food:
            return {foodPointButton, foodPointPrice, foodPointPriceType, foodPointPriceBG, feedNotice,
                    foodPointProgressValue, &foodNeedCurrency, &foodPointBoughtTime, &foodPointAdWatched,
                    &shownForAd[Food], &p.foodPointMultiply, Placement::AddFood, "MORE_FOOD", "MAX_FOOD"};
        case Money:
        default:
            return {currencyButton, currencyPrice, currencyPriceType, currencyPriceBG, currencyNotice,
                    currencyProgressValue, &currencyNeedCurrency, &currencyBoughtTime, &currencyAdWatched,
                    &shownForAd[Money], &p.currencyMultiply, Placement::AddCurrency, "MORE_CURRENCY", "MAX_CURRENCY"};
    }
}

// A repeated call makes a new MetricsLevel and redraws, but adds no second set of click handlers.
// The purchase counts and ad flags are left as they are.
void SkillButton::Init() {
    level = std::make_unique<MetricsLevel>("MainMenu", Persistent::PlayerData());
    if (!wired) {
        wired = true;
        speedButton->onClick.Add(this, &SkillButton::TryBuySpeed);
        foodPointButton->onClick.Add(this, &SkillButton::TryBuyFoodPoint);
        currencyButton->onClick.Add(this, &SkillButton::TryBuyCurrency);
    }
    Refresh();
}

void SkillButton::TryBuySpeed() { TryBuy(Speed); }
void SkillButton::TryBuyFoodPoint() { TryBuy(Food); }
void SkillButton::TryBuyCurrency() { TryBuy(Money); }
void SkillButton::OnRewardedSpeedResult(RewardedResult result) { OnRewarded(Speed, result); }
void SkillButton::OnRewardedFoodResult(RewardedResult result) { OnRewarded(Food, result); }
void SkillButton::OnRewardedCurrencyResult(RewardedResult result) { OnRewarded(Money, result); }

// Currency is taken only if the card showed a price; if the subtraction fails, the click falls
// through to the ad. The step limit and the one-ad limit are not tested here: Refresh enforces
// them by making the button non-interactable.
void SkillButton::TryBuy(Row row) {
    // The card acts as it reads: a balance that changed since it was drawn redraws it first.
    if (Persistent::PlayerData().currency != shownBalance) Refresh();
    RowRefs r = Refs(row);
    PlayerData& profile = Persistent::PlayerData();
    if (!*r.forAd && profile.TrySubtractCurrency(*r.need)) {
        Zelvo::Sound::SoundBoard::Cue(Zelvo::Sound::kPurchase);
        *r.bought += 1;
        *r.level += 1;
        SkillChange();
        return;
    }
    // The ad may finish after this panel is destroyed, so the callback holds a Ref and does
    // nothing once it yields null.
    engine::Ref<SkillButton> self(this);
    AdMediation::Instance().ShowSkillRewardedAd(r.placement, level.get(), [self, row](RewardedResult result) {
        if (SkillButton* panel = self.get()) panel->OnRewarded(row, result);
    });
}

// `wired` holds this back until Init has run. Comparing balances avoids redrawing the cards on
// every update.
void SkillButton::Update() {
    if (wired && Persistent::PlayerData().currency != shownBalance) Refresh();
}

// Any other result leaves the row unchanged, so its ad can be tried again. A reward raises the
// level without counting as a currency purchase.
void SkillButton::OnRewarded(Row row, RewardedResult result) {
    if (result != RewardedResult::Rewarded) return;
    RowRefs r = Refs(row);
    *r.ad = true;
    *r.level += 1;
    SkillChange();
}

// All three rows are redrawn because they share one balance: with 100 in hand and two rows priced
// 60, buying one leaves 40 and turns the other into an ad offer. Saving comes last, after the
// level and balance have changed.
void SkillButton::SkillChange() {
    Refresh();
    currency->UpdateValue();
    Persistent::Save();
}

std::string SkillButton::SpeedValueText(int m) {
    return ShownSigned(static_cast<float>(m + 1) * GameSettings::speedStep);
}

// With a step of 0.05, level 0 gives a factor of 1.05 and reads "+5 %", while level 19 gives 20 *
// 0.05 = 1, a factor of 2, and reads "×2". The tolerance absorbs float rounding, which could
// otherwise keep a whole factor from being recognised.
std::string SkillButton::FactorValueText(int m, float step) {
    const float bonus = static_cast<float>(m + 1) * step;
    const float factor = 1.0f + bonus;
    // A whole multiple reads as one ("×2"); anything else as the percent added ("+5 %").
    if (std::fabs(factor - std::round(factor)) < 1e-4f) return "\u00d7" + ShownNumber(std::round(factor));
    return ShownSigned(bonus * 100.0f) + " %";
}

void SkillButton::Refresh() {
    const int32_t balance = Persistent::PlayerData().currency;
    shownBalance = balance;
    for (int i = 0; i < 3; ++i) {
        const Row row = static_cast<Row>(i);
        RowRefs r = Refs(row);
        const int32_t m = *r.level;
        *r.need = GameSettings::GetPrice(m);
        // A balance equal to the price still buys. After two purchases the row asks for an ad
        // however large the balance is.
        const bool forAd = balance < *r.need || *r.bought >= MaxBoughtTime;
        *r.forAd = forAd;
        r.priceType->sprite = forAd ? adType : currencyType;
        const bool atMax = m >= maxStep;
        r.priceBG->gameObject().SetActive(!atMax);
        r.notice->text = Loc::Text(atMax ? r.maxKey : r.moreKey);
        // A watched ad switches the row off even when the balance would cover the next price. The
        // background colour below reads this flag, so it has to be set first.
        r.button->interactable = m < maxStep && !*r.ad;
        r.priceBG->color = r.button->interactable ? activePrice : nonActivePrice;
        r.price->text = forAd ? Loc::Text("WATCH_AD") : std::to_string(*r.need);
        switch (row) {
            case Speed: r.value->text = SpeedValueText(m); break;
            case Food: r.value->text = FactorValueText(m, GameSettings::foodPointStep); break;
            case Money: r.value->text = FactorValueText(m, GameSettings::currencyStep); break;
        }
    }
}

}  // namespace Zelvo::MainUI
