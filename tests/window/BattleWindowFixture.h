#pragma once
// A real battle as the window runs it, headless and seeded: the app set up as the play command
// does (simulated ads in "fill" mode, online), the menu's start-up of the services and profile
// (Classic, NewYork, the avatar given), the ad overlay installed, then the generated NewYork city
// loaded and stepped with a fixed frame time through StepUnderAd.
//
// Input goes through the window's own translation (SdlInput) from SDL events made by hand, so
// the arrow keys steer through the joystick finger, and keys and mouse reach the interface as
// they do in the window. In the battle tests "MainMenu" is a stand-in scene: leaving the battle
// is checked by the scene it loads, whatever state the menu is in.
#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <memory>
#include <string>

#include "harness/Session.h"
#include "app/window/AdOverlay.h"
#include "engine/backend/window/SdlInput.h"
#include "engine/core/Core.h"
#include "engine/data/Resources.h"
#include "engine/data/SceneLoader.h"
#include "engine/render/Material.h"
#include "engine/ui/UI.h"
#include "game/ai/AIEnemy.h"
#include "game/avatar/Move.h"
#include "game/avatar/Slime.h"
#include "game/battle/ClassicRound.h"
#include "game/battle/EntryPointGame.h"
#include "game/battle/GameRound.h"
#include "game/battle/SlimeKeeper.h"
#include "game/battle/TimeCounter.h"
#include "game/battle_ui/GameUI.h"
#include "game/menu/EntryPointMain.h"
#include "game/menu/GDPRScreen.h"
#include "game/menu/MainScreen.h"
#include "game/menu/MainUI.h"
#include "game/profile/Persistent.h"
#include "game/profile/SlimeCollection.h"
#include "game/services/AdMediation.h"
#include "game/services/Metrics.h"
#include "tests/engine/backend/VirtualDisplay.h"
#include "tests/support/Fixtures.h"
#include "tests/window/WindowShotSupport.h"

namespace windowtest {

// The app's options as the play command sets them: the profile in `dataDir`, online, seeded.
inline harness::SessionOptions PlayOptions(const std::string& dataDir, uint32_t seed) {
    harness::SessionOptions o;
    o.dataDir = dataDir;
    o.dataRoot = GLOOPOLIS_SOURCE_DATA_DIR;
    o.seed = seed;
    o.seedGiven = true;
    o.online = true;
    o.quiet = true;
    return o;
}

class BattleWindowTest : public ::testing::Test {
protected:
    static constexpr double kDt = 1.0 / 60.0;
    // Berry: a saturated purple that no building, road or park in NewYork shares.
    static constexpr int kAvatar = 4;

    // Sets the app up as the play command does, the screen `width` x `height` pixels, the ad
    // overlay installed and the window's input translation feeding the engine.
    void StartApp(int width, int height, uint32_t seed) {
        harness::SessionOptions o = PlayOptions((dir.path() / "profile").string(), seed);
        o.lang = lang;
        application.reset();  // one app at a time: an app's end resets the process-wide texts
        application = std::make_unique<harness::Session>(o);
        application->Setup();
        Persistent::Reset();  // the profile of this run's store, not one cached by an earlier test
        engine::Engine& e = Engine();
        e.screen.width = width;
        e.screen.height = height;
        sdl.SetSurface(width, height, width, height);
        app::AdOverlayView::Install(e);
        e.inputFeeder = [this](engine::InputState& state, uint64_t) { Feed(state); };
    }

    // Sets the app up, does what the menu does before a battle and loads the battle at `width`
    // x `height` pixels in `mode`; "MainMenu" is a stand-in scene.
    void StartBattle(int width, int height, uint32_t seed = 11,
                     GameSettings::GameMode mode = GameSettings::GameMode::Classic) {
        StartApp(width, height, seed);
        engine::Engine& e = Engine();
        e.RegisterScene("MainMenu", [](engine::Engine&, engine::Scene&) {});

        // The menu's start-up: the ad SDK, two seconds, analytics; the profile for the battle.
        Zelvo::AdMediation& ads = Zelvo::AdMediation::Instance();
        ads.EnsureInit();
        for (int i = 0; i < 600 && !ads.InitComlite(); ++i) Step();
        ASSERT_TRUE(ads.InitComlite());
        Seconds(2);
        Zelvo::Metrics::Instance().EnsureInit();
        PlayerData& profile = Persistent::PlayerData();
        profile.SetPlayMode(mode);
        profile.lastLoadedLevel = 1;
        profile.AvatarID = kAvatar;
        if (!profile.avatarReceived) profile.avatarReceived.emplace();
        profile.avatarReceived->push_back(kAvatar);
        Persistent::Save();

        e.LoadSceneNow("NewYork");
        Step();
        FindBattle();
    }
    // From now on the bots stand where they are: a test of what the screen shows, not of the
    // contest, keeps its player uneaten however strong the bots play. Call it once the round runs
    // (a bot's controller starts at "Go!").
    void HoldBots() {
        for (Zelvo::Avatar::Slime* bot : entry->slimeKeeper->Enemys()) {
            if (auto* ai = bot->GetAvatarComponent<Zelvo::Avatar::AI::AIEnemy>()) ai->StopGame();
            if (bot->Move) bot->Move->NormalizeSpeed = 0;
        }
    }
    void FindBattle() {
        entry = engine::FindObjectOfType<EntryPointGame>();
        ASSERT_NE(entry, nullptr) << "no battle entry in " << Engine().ActiveScene().name;
    }
    void TearDown() override {
        application.reset();
        engine::Material::ClearCache();
        engine::DataLoader::ClearCache();
    }

    engine::Engine& Engine() { return application->Engine(); }
    GameRound* Round() const { return entry ? entry->round : nullptr; }
    Zelvo::GameUI::GameUI* UI() const { return entry ? entry->gameUI : nullptr; }
    Zelvo::Avatar::Slime* Player() const { return entry ? entry->slimeKeeper->Player() : nullptr; }
    float RoundTime() const { return Round() && Round()->timeCounter ? Round()->timeCounter->CurTime() : 0; }
    engine::EventSystem& Events() { return Engine().Service<engine::EventSystem>(); }
    app::AdOverlayView& Overlay() { return app::AdOverlayView::Install(Engine()); }
    // The menu, when its scene is loaded; its main screen; whether that screen is up and takes presses.
    EntryPointMain* Menu() const { return engine::FindObjectOfType<EntryPointMain>(); }
    Zelvo::MainUI::MainScreen& Main() const { return *Menu()->mainUI->mainScreen; }
    bool MainShown() const {
        EntryPointMain* m = Menu();
        return m && m->InitCompleted() && Main().gameObject().activeInHierarchy() && Main().canvasGroup &&
               Main().canvasGroup->interactable;
    }
    // The menu's first start up to the consent panel.
    void OpenConsent() {
        Engine().LoadSceneNow("MainMenu");
        ASSERT_TRUE(RunUntil([&] { return Menu() && Menu()->ConsentScreen() && Menu()->ConsentScreen()->acceptButton &&
                                          Menu()->ConsentScreen()->acceptButton->IsInteractable(); }, 20))
            << "no consent screen on a first start";
        Seconds(0.5);
    }

    // ---- frames
    void Step() {
        if (wander) Wander();
        app::StepUnderAd(Engine(), kDt);
    }
    void Seconds(double s) {
        for (int i = 0; i < static_cast<int>(s / kDt + 0.5); ++i) Step();
    }
    // Steps until `done` holds, at most `limit` simulated seconds; false when it never did.
    bool RunUntil(const std::function<bool()>& done, double limit) {
        for (int i = 0; i < static_cast<int>(limit / kDt); ++i) {
            if (done()) return true;
            Step();
        }
        return done();
    }
    static bool Open(const Halvane::UI::SelectionWindow* w) {
        return w && w->gameObject().activeInHierarchy() && w->refuseButton && w->refuseButton->IsInteractable();
    }
    // The offer that is open now ("halfTime", "resurrection", "extraTime"), or null.
    Halvane::UI::SelectionWindow* OpenOffer(std::string* name) {
        Zelvo::GameUI::GameUI* ui = UI();
        if (!ui) return nullptr;
        const std::pair<Halvane::UI::SelectionWindow*, const char*> offers[] = {
            {ui->halfTimeWnd, "halfTime"}, {ui->deathWnd, "resurrection"}, {ui->extraTimeWnd, "extraTime"}};
        for (const auto& [w, n] : offers)
            if (Open(w)) {
                if (name) *name = n;
                return w;
            }
        return nullptr;
    }

    // ---- input, as SDL events through the window's translation
    void Queue(const SDL_Event& e) { pending.push_back(e); }
    static SDL_Event KeyEvent(bool down, SDL_Keycode key) {
        SDL_Event e{};
        e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
        e.key.keysym.sym = key;
        return e;
    }
    // Presses and releases a key (two frames).
    void PressKey(SDL_Keycode key) {
        Queue(KeyEvent(true, key));
        Step();
        Queue(KeyEvent(false, key));
        Step();
    }
    // The left mouse button going down or up at a screen pixel (origin bottom left).
    SDL_Event LeftButtonEvent(bool down, engine::Vector2 pixel) {
        SDL_Event e{};
        e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
        e.button.button = SDL_BUTTON_LEFT;
        e.button.x = static_cast<int>(pixel.x);
        e.button.y = Engine().screen.height - static_cast<int>(pixel.y);
        return e;
    }
    // A left click at a screen pixel, as the mouse would make it.
    void Click(engine::Vector2 pixel) {
        Queue(LeftButtonEvent(true, pixel));
        Step();
        Queue(LeftButtonEvent(false, pixel));
        Step();
    }
    void ClickButton(const engine::Selectable& b) {
        Events().UpdateLayout();
        Click(b.ClickPoint());
    }
    // Holds the arrow keys in turn (two seconds each) so the player roams the city.
    void Wander() {
        static constexpr SDL_Keycode kKeys[4] = {SDLK_UP, SDLK_RIGHT, SDLK_DOWN, SDLK_LEFT};
        if (wanderFrame++ % 120 != 0) return;
        if (heldKey) Queue(KeyEvent(false, heldKey));
        heldKey = kKeys[(wanderFrame / 120) % 4];
        Queue(KeyEvent(true, heldKey));
    }
    void StopWandering() {
        wander = false;
        if (heldKey) Queue(KeyEvent(false, heldKey));
        heldKey = 0;
    }

    testsupport::TempDir dir;
    harness::Language lang = harness::Language::Saved;  // --lang of the app
    std::unique_ptr<harness::Session> application;
    EntryPointGame* entry = nullptr;
    engine::backend::SdlInput sdl;
    bool wander = false;

private:
    void Feed(engine::InputState& state) {
        engine::EventSystem* events = Engine().FindService<engine::EventSystem>();
        sdl.SetSteeringBlocked(events && events->HasNavigationTargets());
        for (const SDL_Event& e : pending) sdl.Handle(e, state);
        pending.clear();
        sdl.EndEvents(state);
    }

    std::deque<SDL_Event> pending;
    SDL_Keycode heldKey = 0;
    uint64_t wanderFrame = 0;
};

// A window test (BattleWindowTest or one built on it) whose frames are drawn offscreen at a
// screen of `Width` x `Height` pixels to start with; the test's parameter picks the context:
// OpenGL ES 3.0 (the web build's) when true, OpenGL 3.3 core otherwise.
template <int Width = 64, int Height = 64, class Base = BattleWindowTest>
class GlShotTest : public Base, public ::testing::WithParamInterface<bool> {
protected:
    void SetUp() override {
        std::string why;
        if (!glsupport::EnsureDisplay(why)) GTEST_SKIP() << "no display for GL tests: " << why;
        const std::string error = gl.Open(this->GetParam(), Width, Height);
        ASSERT_TRUE(error.empty()) << error;
    }
    void TearDown() override {
        gl.Close();
        Base::TearDown();
    }
    // The current frame, saved as `name` with the context's suffix when snapshots are asked.
    RgbaImage Shot(const std::string& name) {
        return gl.Shot(this->Engine(), name + (this->GetParam() ? "_gles" : "_gl"));
    }

    OffscreenGl gl;
};

}  // namespace windowtest
