// The avatars screen drawn on real GL in portrait and landscape over the podium seen by the menu
// camera at its podium pose from the menu scene: the avatar stands in the clear middle of the
// screen, and the action buttons show their colours where the layout puts them. Set
// GLOOPOLIS_UI_SNAPSHOTS to a folder to also get the pictures as PNG files.
#include <gtest/gtest.h>

#include <cstdlib>

#include "engine/render/Camera.h"
#include "engine/data/Fields.h"
#include "engine/render/Light.h"
#include "engine/ui/UI.h"
#include "tests/engine/backend/GlTestSupport.h"
#include "tests/game/menu/avatars/AvatarsTestSupport.h"

namespace {

using namespace gltest;
using engine::Vector3;

// Draws the avatars screen over a hand-built podium, sun and camera, then compares the colours
// found inside the widgets' screen rectangles with the expected ones. SetUp ends by opening the
// screen, so a test body starts with the show animation still to run and has to step frames before
// it reads pixels. The camera poses come from the scene document, which keeps the view the same as
// in the menu. Every test runs once per orientation, and the orientation's name ends up in the
// test name and in the picture's file name.
struct Orientation {
    int width, height;
    const char* name;
};

// The menu scene's marker objects, read from the generated scene.
Vector3 SceneMarker(const std::string& group, const std::string& name, Vector3* euler = nullptr) {
    auto doc = engine::DataLoader::LoadDocument("scenes/MainMenu");
    // Searches exactly two levels below the roots: a group such as CameraPoses, then a marker such
    // as NewYorkStart. Roots without children are passed over through the empty default array.
    for (const auto& root : (*doc)["objects"])
        for (const auto& g : root.value("children", engine::Json::array()))
            if (g.value("name", "") == group)
                for (const auto& o : g["children"])
                    if (o.value("name", "") == name) {
                        auto v = [](const engine::Json& a) {
                            return Vector3(a[0].get<float>(), a[1].get<float>(), a[2].get<float>());
                        };
                        // A marker without a rotation reads as zero angles. The position has no
                        // such fallback, so a marker asked for must have one; it is returned as
                        // written, with no parent transform applied.
                        if (euler) *euler = o.contains("rotation") ? v(o["rotation"]) : Vector3();
                        return v(o["position"]);
                    }
    ADD_FAILURE() << "no " << group << "/" << name << " in the menu scene";
    return Vector3();
}

class AvatarsRenderTest : public GlTest, public ::testing::WithParamInterface<Orientation> {
protected:
    void SetUp() override {
        GlTest::SetUp();
        // A skip or fatal failure in the base SetUp returns only from that function. Without this
        // check the screen would be built even though the base had given up.
        if (IsSkipped() || HasFatalFailure()) return;
        // The empty in-memory store goes in before the profile is reset, so the next profile read
        // starts from it.
        engine::Prefs::SetStore(std::make_unique<engine::MemoryStore>());
        Persistent::Reset();
        engine::Ads::SetSdk(sdk);
        Zelvo::ServiceSettings settings;
        settings.adSdkKey = "Zq7_" + std::string(78, 'x') + "-k9Q";
        settings.rewardedAdUnitId = avatarstest::kUnit;
        settings.attributionDevKey = "Dv4KxxxxxxxxxxxxxxxxQ2";
        settings.storeAppId = "1234567890";
        Zelvo::ServiceSettings::Set(settings);
        Zelvo::Metrics::SetDataFolder(dir.path());
        Loc::LoadData();
        engine.screen.width = GetParam().width;
        engine.screen.height = GetParam().height;
        // Comes after the SDK and the settings are installed, and before the screen that offers
        // ads is built.
        Zelvo::AdMediation::Instance();

        // The menu camera at the podium pose of the first city, the sun, the podium, the screen.
        Vector3 startEuler, focusEuler;
        const Vector3 start = SceneMarker("CameraPoses", "NewYorkStart", &startEuler);
        const Vector3 focus = SceneMarker("CameraPoses", "NewYorkFocus", &focusEuler);
        auto* cam = engine::GameObject::Create("MenuCamera");
        cam->AddComponent<engine::Camera>()->fieldOfView = 45;
        camera = cam->AddComponent<MainCameraMoving>();
        // Both entries hold the New York poses, so the view is the same whichever of the two the
        // camera selects.
        camera->statPositions = {{start, startEuler, focus, focusEuler}, {start, startEuler, focus, focusEuler}};
        camera->Init();
        camera->focusOnPodium = true;
        auto* sun = engine::GameObject::Create("Sun");
        sun->AddComponent<engine::Light>();
        sun->transform().SetEulerAngles({48, 150, 0});

        podium = engine::DataLoader::BuildTemplate(engine, "ui/menu/AvatarsPodium", nullptr)
                     ->GetComponent<Zelvo::MainMenu::AvatarPodium>();
        // The podium is initialised before the screen that receives it, and has its avatar in
        // place before the screen opens.
        podium->Init();
        screen = &Zelvo::MainUI::AvatarsScreen::Create();
        screen->Init(podium, camera);
        podium->ShowAvatarImmediately(Persistent::PlayerData().AvatarID);
        screen->Open();
    }
    // Google Test calls this even when SetUp returned early, so it must not rely on the podium,
    // camera or screen pointers, which may still be null.
    void TearDown() override {
        engine::Ads::SetSdk(nullptr);
        Zelvo::ServiceSettings::Reset();
        Persistent::Reset();
        engine::Prefs::SetStore(nullptr);
        GlTest::TearDown();
    }

    // Gives back the picture whether or not a file is written. An unset or empty variable writes
    // nothing; otherwise the "buy" picture in portrait becomes avatars_buy_portrait.png, and a
    // failed write fails the test.
    RgbaImage Snapshot(const std::string& what, int steps) {
        RgbaImage img = Render(steps);
        if (const char* d = std::getenv("GLOOPOLIS_UI_SNAPSHOTS"); d && *d) {
            std::string error;
            EXPECT_TRUE(engine::backend::WritePng(std::string(d) + "/avatars_" + what + "_" + GetParam().name + ".png",
                                                  img, error))
                << error;
        }
        return img;
    }
    // Measures the graphic that the button tints, which can differ from the button object's own
    // rectangle.
    static engine::Rect Face(const engine::Button& b) { return b.targetGraphic->rectTransform().GetScreenRect(); }
    static bool Near(Rgb c, const char* hex, int tolerance = 40) { return Distance(c, Hex(hex)) < tolerance; }

    testsupport::TempDir dir;
    std::shared_ptr<engine::ScriptedAdSdk> sdk = std::make_shared<engine::ScriptedAdSdk>();
    MainCameraMoving* camera = nullptr;
    Zelvo::MainMenu::AvatarPodium* podium = nullptr;
    Zelvo::MainUI::AvatarsScreen* screen = nullptr;
};

TEST_P(AvatarsRenderTest, TheAvatarStandsInTheMiddleAndTheButtonsShowTheirColours) {
    RgbaImage selected = Snapshot("selected", 60);
    const int w = GetParam().width, h = GetParam().height;
    // The avatar on the podium is seen in the free middle band of the screen.
    engine::Camera& cam = *camera->GetComponent<engine::Camera>();
    Zelvo::Avatar::Slime& shown = *podium->SlimeOf(Persistent::PlayerData().AvatarID);
    // Projects a point 0.7 above the avatar's origin. Dividing by the camera's pixel size makes
    // the limits fit both orientations: at 540 wide, 0.5 give or take 0.05 is 243 to 297 pixels.
    const Vector3 p = cam.WorldToScreenPoint(shown.transform().position() + Vector3(0, 0.7f, 0));
    EXPECT_NEAR(p.x / static_cast<float>(cam.pixelWidth()), 0.5f, 0.05f);
    const float y = p.y / static_cast<float>(cam.pixelHeight());
    EXPECT_GT(y, 0.4f);
    EXPECT_LT(y, 0.7f);
    const engine::Rect middle(w * 0.45f, h * 0.45f, w * 0.1f, h * 0.1f);
    // The background colour is sampled at the left edge, halfway up, instead of being fixed. A
    // pixel counts as avatar when it is more than 40 away from it, and over half of the central
    // tenth must be.
    const Rgb clear = PixelAt(selected, 2, h / 2);
    EXPECT_GT(Fraction(selected, middle, [&](Rgb c) { return Distance(c, clear) > 40; }), 0.5f) << "the avatar is drawn";

    // A currency avatar: the gold buy button; an ad avatar: the purple reward button.
    for (int i = 0; i < 2; ++i) {
        // Calls the screen directly, without the pointer; the 20 frames let the avatars finish
        // changing places.
        screen->NextAvatar();
        Frames(20);
    }
    RgbaImage buy = Snapshot("buy", 2);
    ASSERT_EQ(podium->GetSelectedAvatarID(), 3);
    EXPECT_GT(Fraction(buy, Face(*screen->currencyBuyButton->button), [](Rgb c) { return Near(c, "#f5c542"); }), 0.4f);
    for (int i = 0; i < 5; ++i) {
        screen->NextAvatar();
        Frames(20);
    }
    // Five moves on from 3 give 8. Stopping on a mismatch keeps the colour checks from judging
    // another avatar's button.
    ASSERT_EQ(podium->GetSelectedAvatarID(), 8);
    RgbaImage reward = Snapshot("reward", 2);
    EXPECT_GT(Fraction(reward, Face(*screen->rewardButton->button), [](Rgb c) { return Near(c, "#8a5cf6"); }), 0.4f);
    // Letters cover little of their rectangle, so half a percent of near-white pixels is enough.
    EXPECT_GT(Fraction(reward, screen->description->GetComponent<engine::RectTransform>()->GetScreenRect(),
                       [](Rgb c) { return Near(c, "#ffffff", 30); }),
              0.005f)
        << "the requirement is written";
    // Nothing of the interface lies over the avatar.
    const engine::Rect body = engine::Rect::MinMaxRect(w * 0.4f, p.y - h * 0.08f, w * 0.6f, p.y + h * 0.08f);
    for (auto* s : screen->GetComponentsInChildren<engine::Graphic>())
        EXPECT_FALSE(s->rectTransform().GetScreenRect().Overlaps(body)) << s->gameObject().Path();
}

TEST_P(AvatarsRenderTest, TheRevealShowsTheBarThenTheAdAndRefuseButtons) {
    // SetUp left the screen open, so it is closed and given 30 frames before the reveal starts.
    screen->Hide();
    Frames(30);
    podium->ShowAvatarImmediately(17);
    screen->ShowProgressAvatar(5, 5, true);
    RgbaImage filling = Snapshot("reveal_bar", 90 + 40);  // the pause, then most of the fill
    // Both rectangles are read with no step after the snapshot, so they match the picture just
    // drawn.
    const engine::Rect bar = screen->progress->transform().Find("Bar")->GetComponent<engine::RectTransform>()->GetScreenRect();
    const engine::Rect fill = screen->progress->fill->GetScreenRect();
    EXPECT_GT(fill.width, bar.width * 0.6f);
    EXPECT_GT(Fraction(filling, fill, [](Rgb c) { return Near(c, "#3ccf6e"); }), 0.5f) << "the green fill";
    // Another 60 steps finish the fill; the bar then gives way to the two buttons.
    RgbaImage offer = Snapshot("reveal_offer", 60);
    EXPECT_FALSE(screen->progress->gameObject().activeInHierarchy());
    EXPECT_GT(Fraction(offer, Face(*screen->progressWatchAdButton->button), [](Rgb c) { return Near(c, "#8a5cf6"); }), 0.4f);
    EXPECT_GT(Fraction(offer, Face(*screen->refuseProgressWatchAdButton->button), [](Rgb c) { return Near(c, "#b4bac4"); }),
              0.4f);
}

// The names must be unique and usable in a test name, as Google Test appends them to it.
INSTANTIATE_TEST_SUITE_P(Screens, AvatarsRenderTest,
                         ::testing::Values(Orientation{540, 960, "portrait"}, Orientation{960, 540, "landscape"}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
