// The battle layout on a portrait phone and on a landscape window: every screen's buttons and
// blocks lie inside the screen and do not overlap, buttons keep a finger-sized height.
#include <gtest/gtest.h>

#include "tests/game/battle_ui/BattleUiFixture.h"

namespace {

using namespace Zelvo::GameUI;
using engine::Rect;

// A screen size only; the name generator at the end tells portrait from landscape by comparing the
// two numbers.
struct Orientation {
    int width, height;
};

class BattleLayoutTest : public battleui::BattleUiTest, public ::testing::WithParamInterface<Orientation> {
protected:
    // Does not call the base SetUp: BuildAt builds the interface at the parameter's size. The
    // texts are loaded first, so that captions have their real strings when the layout is made.
    void SetUp() override {
        Loc::LoadData();
        BuildAt(GetParam().width, GetParam().height);
    }
    // Screen rectangle of the object at a path below the root. A wrong path fails the test and
    // yields an empty rectangle, so the caller goes on without a null pointer; an object without a
    // RectTransform also yields an empty one, which the width check in ExpectOnScreen then
    // reports.
    Rect At(const std::string& path) {
        engine::Transform* t = root->transform().Find(path);
        EXPECT_NE(t, nullptr) << path;
        if (!t) return {};
        auto* r = t->gameObject().GetComponent<engine::RectTransform>();
        return r ? r->GetScreenRect() : Rect();
    }
    // Inside the screen, with a pixel of slack for rounding.
    void ExpectOnScreen(const std::string& path) {
        const Rect r = At(path);
        EXPECT_GT(r.width, 0) << path;
        EXPECT_GE(r.xMin(), -1) << path;
        EXPECT_GE(r.yMin(), -1) << path;
        EXPECT_LE(r.xMax(), GetParam().width + 1) << path;
        EXPECT_LE(r.yMax(), GetParam().height + 1) << path;
    }
    // Checks each path against the screen and each pair once, as j starts after i.
    void ExpectApart(const std::vector<std::string>& paths) {
        for (size_t i = 0; i < paths.size(); ++i) {
            ExpectOnScreen(paths[i]);
            for (size_t j = i + 1; j < paths.size(); ++j)
                EXPECT_FALSE(At(paths[i]).Overlaps(At(paths[j]))) << paths[i] << " overlaps " << paths[j];
        }
    }
    // One pixel of slack on each side absorbs rounding, as in ExpectOnScreen.
    void ExpectInside(const std::string& inner, const std::string& outer) {
        const Rect a = At(inner), b = At(outer);
        EXPECT_TRUE(a.xMin() >= b.xMin() - 1 && a.xMax() <= b.xMax() + 1 && a.yMin() >= b.yMin() - 1 &&
                    a.yMax() <= b.yMax() + 1)
            << inner << " leaves " << outer;
    }
    // Buttons at least 120 reference pixels tall.
    void ExpectFingerSized(const std::string& path) {
        const float scale = root->GetComponent<engine::Canvas>()->scaleFactor();
        // The canvas scale turns reference pixels into screen pixels: at a scale of 0.5 the height
        // must be at least 59.5, half a pixel being left for rounding.
        EXPECT_GE(At(path).height, 120 * scale - 0.5f) << path;
    }
    // The step after activation lets the layout compute the rectangles before they are read.
    // Nothing is hidden again, so screens pile up during a test; that does no harm because the
    // checks compare only paths of one screen at a time. The path must exist.
    void Show(const std::string& path) {
        root->transform().Find(path)->gameObject().SetActive(true);
        engine.Step(1.0 / 60);
    }
};

TEST_P(BattleLayoutTest, PlayScreensKeepTheTopBarApart) {
    Show("ClassicPlayScreen");
    // The player's own row is shown in play only from fourth place on. It is switched on here so
    // the board is measured at its fullest.
    Show("ClassicPlayScreen/Top/Board/PlayerPlace");
    ExpectApart({"ClassicPlayScreen/Top/Stats", "ClassicPlayScreen/Top/TimeText", "ClassicPlayScreen/Top/Board",
                 "ClassicPlayScreen/Warning"});
    for (const char* row : {"Row0", "Row1", "Row2", "PlayerPlace/Row3"})
        ExpectInside(std::string("ClassicPlayScreen/Top/Board/") + row, "ClassicPlayScreen/Top/Board");
    ExpectApart({"ClassicPlayScreen/Top/Board/Row0", "ClassicPlayScreen/Top/Board/Row1",
                 "ClassicPlayScreen/Top/Board/Row2", "ClassicPlayScreen/Top/Board/PlayerPlace/Row3"});
    ExpectApart({"ClassicPlayScreen/Top/Stats/Badge", "ClassicPlayScreen/Top/Stats/ProgressBack",
                 "ClassicPlayScreen/Top/Stats/PointText", "ClassicPlayScreen/Top/Stats/KillsText"});

    Show("DeathMatchPlayScreen");
    ExpectApart({"DeathMatchPlayScreen/Top/Stats", "DeathMatchPlayScreen/Top/TimeText", "DeathMatchPlayScreen/Top/Board",
                 "DeathMatchPlayScreen/Warning"});
    Show("EatAllPlayScreen");
    ExpectApart({"EatAllPlayScreen/Top/EatProgress", "EatAllPlayScreen/Top/TimeText", "EatAllPlayScreen/Warning"});
}

TEST_P(BattleLayoutTest, ChoiceWindowsFitWithTheirButtonsApart) {
    for (const char* wnd : {"HalfTimeWnd", "DeathWnd", "ExtraTimeWnd"}) {
        Show(wnd);
        const std::string p = std::string(wnd) + "/Panel/";
        ExpectApart({p + "Topic", p + "Content", p + "OkButton", p + "RefuseButton"});
        for (const char* part : {"Topic", "Content", "OkButton", "RefuseButton"}) ExpectInside(p + part, std::string(wnd) + "/Panel");
        ExpectFingerSized(p + "OkButton");
        ExpectFingerSized(p + "RefuseButton");
    }
}

TEST_P(BattleLayoutTest, GameOverScreensFitWithTheirRowsAndContinueApart) {
    Show("ClassicGameOverScreen");
    std::vector<std::string> parts = {"ClassicGameOverScreen/Panel/Reason", "ClassicGameOverScreen/Panel/Continue"};
    // With reason and button this gives nine parts, so 36 pairs are checked.
    for (int i = 0; i < 7; ++i) parts.push_back("ClassicGameOverScreen/Panel/Row" + std::to_string(i));
    ExpectApart(parts);
    for (const std::string& part : parts) ExpectInside(part, "ClassicGameOverScreen/Panel");
    ExpectFingerSized("ClassicGameOverScreen/Panel/Continue");

    Show("DeathmatchGameOverScreen");
    parts = {"DeathmatchGameOverScreen/Panel/Reason", "DeathmatchGameOverScreen/Panel/PointView",
             "DeathmatchGameOverScreen/Panel/DeadAlive", "DeathmatchGameOverScreen/Panel/Continue"};
    ExpectApart(parts);
    for (const std::string& part : parts) ExpectInside(part, "DeathmatchGameOverScreen/Panel");

    Show("EatAllGameOverScreen");
    parts = {"EatAllGameOverScreen/Panel/Reason", "EatAllGameOverScreen/Panel/PointView",
             "EatAllGameOverScreen/Panel/EatProgress", "EatAllGameOverScreen/Panel/Continue"};
    ExpectApart(parts);
    for (const std::string& part : parts) ExpectInside(part, "EatAllGameOverScreen/Panel");
}

TEST_P(BattleLayoutTest, NothingIsStretchedOutOfShape) {
    // The same layout keeps its proportions: a square stays square in both orientations.
    Show("ClassicPlayScreen");
    const Rect badge = At("ClassicPlayScreen/Top/Stats/Badge");
    EXPECT_NEAR(badge.width, badge.height, 0.5f);
    Show("HalfTimeWnd");
    const Rect panel = At("HalfTimeWnd/Panel");
    // The panel is authored as 920 by 1060, a ratio of about 0.868. Comparing the ratio makes the
    // check independent of the canvas scale.
    EXPECT_NEAR(panel.width / panel.height, 920.0f / 1060.0f, 1e-3);
}

// Names must differ between parameters; one tall and one wide size give Portrait and Landscape,
// but a second tall size would repeat a name, which googletest rejects.
INSTANTIATE_TEST_SUITE_P(Screens, BattleLayoutTest,
                         ::testing::Values(Orientation{1080, 1920}, Orientation{1920, 1080}),
                         [](const auto& info) { return info.param.width < info.param.height ? "Portrait" : "Landscape"; });

}  // namespace
