#pragma once
// The skill panel of the main screen: speed, food points and currency, each a level 0..20 in
// the profile. A step costs GetPrice(level) currency, at most two steps per row for currency in
// one menu visit; a row whose price cannot be paid (or that used its two steps) offers one step
// for a rewarded ad instead, after which the row is off until the next visit. A card's price
// label and what a click on it does always agree.
#include <array>
#include <memory>
#include <string>

#include "engine/data/FieldsFwd.h"
#include "engine/core/Component.h"
#include "engine/math/Color.h"
#include "engine/ui/Sprite.h"
#include "game/services/AdMediation.h"

class MetricsLevel;

namespace engine {
class Button;
class Image;
class Text;
}  // namespace engine

namespace Zelvo::MainUI {

class Currency;

class SkillButton : public engine::Component {
public:
    static constexpr int MaxBoughtTime = 2;
    static constexpr int maxStep = 20;

    // ---- scene data, per row
    engine::Button* speedButton = nullptr;
    engine::Button* foodPointButton = nullptr;
    engine::Button* currencyButton = nullptr;
    engine::Text* speedPrice = nullptr;
    engine::Text* foodPointPrice = nullptr;
    engine::Text* currencyPrice = nullptr;
    engine::Image* speedPriceType = nullptr;
    engine::Image* foodPointPriceType = nullptr;
    engine::Image* currencyPriceType = nullptr;
    engine::Image* speedPriceBG = nullptr;
    engine::Image* foodPointPriceBG = nullptr;
    engine::Image* currencyPriceBG = nullptr;
    engine::Text* speedNotice = nullptr;
    engine::Text* feedNotice = nullptr;
    engine::Text* currencyNotice = nullptr;
    engine::Text* speedProgressValue = nullptr;
    engine::Text* foodPointProgressValue = nullptr;
    engine::Text* currencyProgressValue = nullptr;
    // ---- scene data, shared
    engine::Sprite currencyType;
    engine::Sprite adType;
    engine::Color activePrice = engine::Color::white();
    engine::Color nonActivePrice{0.6f, 0.6f, 0.6f, 1.0f};
    Currency* currency = nullptr;

    // ---- state of this menu visit
    int32_t speedNeedCurrency = 0, foodNeedCurrency = 0, currencyNeedCurrency = 0;
    int32_t speedBoughtTime = 0, foodPointBoughtTime = 0, currencyBoughtTime = 0;
    bool speedAdWatched = false, foodPointAdWatched = false, currencyAdWatched = false;
    std::unique_ptr<MetricsLevel> level;

    SkillButton();
    ~SkillButton() override;

    void Init();
    void TryBuySpeed();
    void TryBuyFoodPoint();
    void TryBuyCurrency();
    void OnRewardedSpeedResult(RewardedResult result);
    void OnRewardedFoodResult(RewardedResult result);
    void OnRewardedCurrencyResult(RewardedResult result);
    // Refresh, update the balance display, save.
    void SkillChange();

    // Redraws the cards when the balance changed behind their back (a reward, a purchase elsewhere).
    void Update() override;

    // The bonus after the next step of a row at `level`, as its effect: speed "+0.1", a factor
    // "+5 %" ... "+95 %", and a whole multiple "×2".
    static std::string SpeedValueText(int level);
    static std::string FactorValueText(int level, float step);

    static void Describe(engine::FieldSet<SkillButton>& f);

private:
    enum Row { Speed = 0, Food = 1, Money = 2 };
    struct RowRefs {
        engine::Button* button;
        engine::Text* price;
        engine::Image* priceType;
        engine::Image* priceBG;
        engine::Text* notice;
        engine::Text* value;
        int32_t* need;
        int32_t* bought;
        bool* ad;
        bool* forAd;      // the card reads "Watch ad"
        int32_t* level;  // in the profile
        const char* placement;
        const char* moreKey;
        const char* maxKey;
    };
    RowRefs Refs(Row row);
    void TryBuy(Row row);
    void OnRewarded(Row row, RewardedResult result);
    void Refresh();
    bool wired = false;
    // What the cards were last drawn for: a click does what its card reads.
    int32_t shownBalance = 0;
    std::array<bool, 3> shownForAd{};
};

}  // namespace Zelvo::MainUI
