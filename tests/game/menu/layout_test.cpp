// The main screen's layout in a portrait phone and a landscape window: every control is on the
// screen, takes presses where it is drawn, and none covers another.
#include <vector>

#include "engine/ui/RectTransform.h"
#include "game/menu/Currency.h"
#include "tests/game/menu/MenuTestSupport.h"

namespace {

using namespace menutest;

// Starts each test as a returning player; the base set-up runs first and Returning() builds on it.
class MenuLayoutTest : public MenuTest {
protected:
    void SetUp() override {
        MenuTest::SetUp();
        Returning();
    }
};

TEST_F(MenuLayoutTest, ControlsAreOnScreenApartAndHitWhereDrawnInBothOrientations) {
    // Two sizes per orientation with the same shape, 9:16 or 16:9, so a layout that only fits one
    // resolution fails too.
    const struct {
        int w, h;
    } screens[] = {{1080, 1920}, {720, 1280}, {1920, 1080}, {1280, 720}};
    for (const auto& s : screens) {
        SCOPED_TRACE(std::to_string(s.w) + "x" + std::to_string(s.h));
        // The size is set before StartMenu(), so that the menu starts up with it.
        engine.screen.width = s.w;
        engine.screen.height = s.h;
        StartMenu();
        // Wait for the ad to come ready, so the ad buttons show too.
        RunUntil([this] { return Screen().addCurrency->gameObject().activeSelf(); }, 70);
        // Looked up again in each pass, after StartMenu(), so no reference from the previous size
        // is used.
        auto& screen = Screen();
        auto& skills = *screen.skillButton;
        const std::vector<std::pair<const engine::Selectable*, const char*>> controls = {
            {screen.userChangeName->nameButton, "name"}, {screen.addCurrency, "gift"},
            {screen.optionsButton, "options"},          {screen.skinsButton, "skins"},
            {skills.speedButton, "speed"},              {skills.foodPointButton, "food"},
            {skills.currencyButton, "currency skill"},  {Play().play, "play"},
            {Play().startBigger, "start bigger"},       {Play().nextMode, "next mode"}};
        engine.Service<engine::EventSystem>().UpdateLayout();
        std::vector<engine::Rect> rects;
        for (const auto& [c, name] : controls) {
            // The wait for the ad above does not check its result; if the gift button never
            // showed, the test stops here and names it.
            ASSERT_TRUE(c->gameObject().activeInHierarchy()) << name;
            const engine::Rect r = c->GetScreenRect();
            EXPECT_GE(r.xMin(), 0) << name;
            EXPECT_GE(r.yMin(), 0) << name;
            EXPECT_LE(r.xMax(), s.w) << name;
            EXPECT_LE(r.yMax(), s.h) << name;
            const auto hit = engine.Service<engine::EventSystem>().Raycast(c->ClickPoint());
            EXPECT_EQ(hit.handler, c) << name << " is covered where it is drawn by "
                                      << (hit.graphic ? hit.graphic->gameObject().Path() : "nothing");
            // Pushed in the order of the controls, so that rects[i] belongs to controls[i] in the
            // messages below.
            rects.push_back(r);
        }
        // j starts after i, so each pair is compared once: ten controls make 45 pairs.
        for (size_t i = 0; i < rects.size(); ++i)
            for (size_t j = i + 1; j < rects.size(); ++j) {
                // A gap on one axis is enough. Touching edges count as apart: xMax 300 beside xMin
                // 300 passes.
                const bool apart = rects[i].xMax() <= rects[j].xMin() || rects[j].xMax() <= rects[i].xMin() ||
                                   rects[i].yMax() <= rects[j].yMin() || rects[j].yMax() <= rects[i].yMin();
                EXPECT_TRUE(apart) << controls[i].second << " overlaps " << controls[j].second;
            }
        // The balance is a text, not a Selectable, so it is measured here and not in the list
        // above.
        const engine::Rect balance = screen.currency->value->GetComponent<engine::RectTransform>()->GetScreenRect();
        EXPECT_LE(balance.xMax(), s.w);
        EXPECT_GE(balance.yMin(), 0);
    }
}

}  // namespace
