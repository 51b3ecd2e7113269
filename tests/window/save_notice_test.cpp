// Saving trouble told in the game's own interface, on a real screen (Mesa's software GL under
// Xvfb, an OpenGL 3.3 core and an OpenGL ES 3.0 context): a store that refuses writes in the
// middle of a battle brings up the note under the top bar, in the run's language, whole inside
// the screen, while play goes on; it fades after a few seconds; once a save works again a second
// note says so and the store holds the progress. The window run installs the note itself. Set
// GLOOPOLIS_UI_SNAPSHOTS to a folder for the PNGs.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "app/window/WindowRun.h"
#include "engine/backend/text/FontLibrary.h"
#include "engine/storage/KeyValueStore.h"
#include "engine/ui/CanvasGroup.h"
#include "game/common/Loc.h"
#include "game/profile/Persistent.h"
#include "game/profile/SaveNotice.h"
#include "tests/support/FlakyStore.h"
#include "tests/window/BattleWindowFixture.h"
#include "tests/window/TextFitSupport.h"
#include "tests/window/WindowShotSupport.h"

namespace {

using namespace windowtest;
using engine::Rect;

using RefusingStore = testsupport::FlakyStore;

class SaveNoticeTest : public GlShotTest<> {
protected:
    void EndBattle() {
        BattleWindowTest::TearDown();
        entry = nullptr;
    }
};

TEST_P(SaveNoticeTest, AFailingSaveIsToldInTheGameAndSoIsItsRecovery) {
    engine::backend::FontLibrary fonts;
    std::string error;
    ASSERT_TRUE(fonts.Open(error)) << error;
    const struct {
        int w, h;
        const char* lang;
    } cases[] = {{720, 1280, "en"}, {1080, 2340, "ru"}, {1280, 720, "en"}, {1280, 720, "ru"}};
    for (const auto& c : cases) {
        const std::string name = std::to_string(c.w) + "x" + std::to_string(c.h) + "_" + c.lang;
        SCOPED_TRACE(name);
        lang = std::string(c.lang) == "ru" ? harness::Language::Russian : harness::Language::English;
        StartBattle(c.w, c.h);
        Zelvo::SaveNotice* notice = Zelvo::SaveNotice::Install(Engine());
        ASSERT_NE(notice, nullptr);
        EXPECT_EQ(Zelvo::SaveNotice::Install(Engine()), notice) << "one per engine";
        EXPECT_FALSE(notice->Shown());
        ASSERT_TRUE(RunUntil([&] { return RoundTime() > 0.5f; }, 10));

        // The disk fills up: the profile's store refuses writes from now on.
        auto owned = std::make_unique<RefusingStore>();
        RefusingStore& store = *owned;
        store.SetString(Persistent::key, engine::Prefs::GetString(Persistent::key));
        engine::Prefs::SetStore(std::move(owned));
        store.refuse = true;
        PlayerData& profile = Persistent::PlayerData();
        profile.currency = 4321;
        Persistent::Save();
        ASSERT_TRUE(Persistent::LastSaveFailed());
        Step();
        ASSERT_TRUE(notice->Shown()) << "the player is told";
        EXPECT_FALSE(notice->ShowsWorkingAgain());
        EXPECT_EQ(notice->label->text, Loc::Text("SAVE_FAILED"));
        EXPECT_NE(notice->label->text, "SAVE_FAILED") << "a text of the table, not its key";
        const RgbaImage failed = Shot("save_notice_failed_" + name);
        const Rect screen(0, 0, static_cast<float>(c.w), static_cast<float>(c.h));
        const Rect card = notice->panel->rectTransform().GetScreenRect();
        EXPECT_TRUE(screen.Contains(card.min()) && screen.Contains(card.max())) << "the note is inside the screen";
        EXPECT_LE(Spill(fonts, *notice->label), 0.5f) << "the text stays inside its card";
        EXPECT_EQ(MissingGlyphs(fonts, notice->label->text, notice->label->fontStyle), "");
        EXPECT_GT(InkPixels(failed, notice->label->rectTransform().GetScreenRect(), ToRgb(notice->label->color)), 200)
            << "the note is drawn";

        // A second failing save does not bring it up again; play goes on under the note.
        const float before = RoundTime();
        Seconds(1);
        Persistent::Save();
        EXPECT_GT(RoundTime(), before + 0.9f) << "the note does not stop the battle";
        // It goes on the real clock, even while the game's time stands still (an ad, a pause).
        engine::Time::SetTimeScale(0);
        Seconds(Zelvo::SaveNotice::kShowSeconds + Zelvo::SaveNotice::kFadeSeconds);
        engine::Time::SetTimeScale(1);
        Step();
        EXPECT_FALSE(notice->Shown()) << "gone after a few seconds";

        // Space comes back: the next save works, says so, and nothing is lost.
        store.refuse = false;
        Persistent::Save();
        ASSERT_FALSE(Persistent::LastSaveFailed());
        Step();
        ASSERT_TRUE(notice->Shown());
        EXPECT_TRUE(notice->ShowsWorkingAgain());
        EXPECT_EQ(notice->label->text, Loc::Text("SAVE_WORKS_AGAIN"));
        EXPECT_LE(Spill(fonts, *notice->label), 0.5f);
        const RgbaImage again = Shot("save_notice_works_again_" + name);
        EXPECT_GT(InkPixels(again, notice->label->rectTransform().GetScreenRect(), ToRgb(notice->label->color)), 200);
        EXPECT_NE(store.GetString(Persistent::key, "").find("\"currency\":4321"), std::string::npos);
        EndBattle();
    }
}

INSTANTIATE_TEST_SUITE_P(Contexts, SaveNoticeTest, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) { return info.param ? "Gles30" : "Gl33"; });

// The window run puts the note in place before its first scene.
TEST(SaveNoticeWindow, TheWindowRunInstallsTheNote) {
    std::string why;
    if (!glsupport::EnsureDisplay(why)) GTEST_SKIP() << "no display: " << why;
    testsupport::TempDir dir;
    harness::SessionOptions o = PlayOptions((dir.path() / "profile").string(), 1);
    o.scene = "MainMenu";
    harness::Session app(o);
    app.Setup();
    app::WindowOptions w;
    w.width = 360;
    w.height = 640;
    w.hidden = true;
    w.vsync = false;
    w.scene = "MainMenu";
    w.fixedDt = 1.0 / 60.0;
    w.drawEvery = 30;
    bool found = false;
    w.beforeFrame = [&](engine::Engine& e, uint64_t frame) {
        e.ForEachObject([&](engine::GameObject& obj) { found = found || obj.GetComponent<Zelvo::SaveNotice>(); });
        return frame < 3;
    };
    const app::WindowResult r = app::RunWindow(app, w);
    ASSERT_EQ(r.status, 0) << r.message;
    EXPECT_TRUE(found);
    Persistent::Reset();
}

}  // namespace
