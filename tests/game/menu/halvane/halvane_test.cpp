// The window library: tweens on real time, transitional windows, the two-button selection
// window driven through the pointer path, strategies from data and animated windows.
#include <gtest/gtest.h>

#include "engine/animation/Animator.h"
#include "engine/data/Fields.h"
#include "engine/core/Core.h"
#include "engine/data/DataError.h"
#include "engine/ui/UI.h"
#include "game/menu/halvane/AnimatedWindow.h"
#include "game/menu/halvane/Interpolation.h"
#include "game/menu/halvane/InterpolationStrategy.h"
#include "game/menu/halvane/SelectionWindow.h"
#include "game/menu/halvane/Transition.h"
#include "game/menu/halvane/TransitionalWindow.h"
#include "tests/support/Fixtures.h"

namespace {

using engine::Vector2;
using Halvane::Transition;

// Builds small windows on a bare canvas and advances them by frames of chosen length, so that the
// values halfway can be worked out by hand. In the tweened windows a transition moves t between 0
// and 1, its strategy eases that value, an interpolation writes the result to the object, and the
// window then unlocks input or deactivates itself. The animated windows at the end wait for the
// length of an animator clip instead and follow scaled time. Each fixture puts its components on
// the object before it calls Awake by hand. The helper here makes the positioned child from which
// windows, buttons and labels are built.
engine::RectTransform* Rect(const std::string& name, engine::Transform& parent, Vector2 pos, Vector2 size) {
    auto* o = engine::GameObject::Create(name, &parent);
    auto* r = o->AddComponent<engine::RectTransform>();
    r->SetAnchoredPosition(pos);
    r->SetSizeDelta(size);
    return r;
}

// Holds the canvas and pointers to the parts of the window made last. The group and the transition
// stay null until a test makes a window, and making another one redirects them.
class HalvaneTest : public testsupport::EngineTest {
protected:
    void SetUp() override { canvas = engine::GameObject::Create("Canvas")->AddComponent<engine::Canvas>(); }
    // The time scale is global and some tests set it to 0. Without this reset the tests that
    // follow would run with frozen game time.
    void TearDown() override { engine::Time::SetTimeScale(1); }

    // A window that fades its own group: alpha = t, linear unless a strategy is given.
    template <class W = Halvane::UI::TransitionalWindow>
    W* MakeWindow(float speed, float revSpeed) {
        engine::RectTransform* r = Rect("Window", canvas->transform(), {0, 0}, {800, 800});
        engine::GameObject& o = r->gameObject();
        group = o.AddComponent<engine::CanvasGroup>();
        group->SetAlpha(0);
        o.AddComponent<Halvane::CanvasGroupAlpha>();
        transition = o.AddComponent<Transition>();
        // Both speeds are in units of t per second: a speed of 2 goes from 0 to 1 in half a
        // second. The second one applies to closing.
        transition->speed = speed;
        transition->revSpeed = revSpeed;
        auto* w = o.AddComponent<W>();
        // Called by hand once the group, the interpolation and the transition are on the object,
        // so all of them are present when it runs.
        w->Awake();
        o.AddComponent<engine::Image>()->raycastTarget = true;  // the window's card
        return w;
    }

    engine::Canvas* canvas = nullptr;
    engine::CanvasGroup* group = nullptr;
    Transition* transition = nullptr;
};

// ---- transitions and transitional windows

TEST_F(HalvaneTest, OpensOnRealTimeWhileTheGameIsPaused) {
    auto* window = MakeWindow(2, 1);
    // Starts inactive, so that opening has to activate the object itself.
    window->gameObject().SetActive(false);
    // At scale 0 a tween on game time would stay at 0 for good, so the progress seen below can
    // only come from real time.
    engine::Time::SetTimeScale(0);

    window->Open();
    EXPECT_TRUE(window->gameObject().activeSelf());
    EXPECT_FALSE(group->interactable) << "input is blocked while the window moves";
    EXPECT_FLOAT_EQ(group->alpha(), 0);

    Frames(2, 0.125);  // 0.25 s of real time at speed 2
    EXPECT_FLOAT_EQ(transition->t, 0.5f);
    EXPECT_FLOAT_EQ(group->alpha(), 0.5f);
    EXPECT_FALSE(transition->Finished());
    EXPECT_FALSE(group->interactable);

    Frames(2, 0.125);  // 0.5 s: open
    EXPECT_FLOAT_EQ(group->alpha(), 1);
    EXPECT_TRUE(transition->Finished());
    EXPECT_TRUE(group->interactable);
    EXPECT_EQ(engine::Time::time(), 0.0f) << "game time stood still";
}

// Here t is 0 although the window was never opened, so a close that went on from t would be over
// at once. It has to jump to 1 first. At speed 1, three frames of 0.25 s leave 1 - 0.75 = 0.25,
// and the fourth reaches 0 and deactivates the object.
TEST_F(HalvaneTest, ClosingANeverOpenedWindowRunsTheWholeWayDown) {
    auto* window = MakeWindow(1, 1);
    ASSERT_FLOAT_EQ(transition->t, 0);

    window->Close();
    EXPECT_FLOAT_EQ(group->alpha(), 1) << "starts from fully open";
    // The direction is -1 while closing, and Speed() is signed to match: direction times the
    // closing speed, here -1 * 1.
    EXPECT_EQ(transition->up, -1);
    EXPECT_FLOAT_EQ(transition->Speed(), -1);
    Frames(3, 0.25);
    EXPECT_TRUE(window->gameObject().activeSelf());
    EXPECT_FLOAT_EQ(group->alpha(), 0.25f);
    Frames(1, 0.25);
    EXPECT_FALSE(window->gameObject().activeSelf());
    EXPECT_FLOAT_EQ(group->alpha(), 0);
    EXPECT_TRUE(transition->Finished());
}

// The flag given to Close changes only the last step: the fade runs as usual, but the object is
// not deactivated at the end. At speed 4 one frame of 0.25 s covers the whole way, and the second
// is a margin.
TEST_F(HalvaneTest, CloseActiveOnDoneKeepsTheObjectActive) {
    auto* window = MakeWindow(4, 4);
    window->Open();
    Frames(2, 0.25);
    ASSERT_TRUE(group->interactable);
    window->Close(true);
    Frames(2, 0.25);
    EXPECT_TRUE(transition->Finished());
    EXPECT_FLOAT_EQ(group->alpha(), 0);
    EXPECT_TRUE(window->gameObject().activeSelf());
}

// A transition holds one completion, and the latest play owns it. Going forward always begins at
// 0, while reversing starts from the current t: two frames take it up to 0.5 and two more bring it
// back to 0, where only the second completion runs.
TEST_F(HalvaneTest, ANewPlayReplacesTheCompletionAndReverseContinuesFromT) {
    MakeWindow(1, 1);
    int first = 0, second = 0;
    transition->Play([&] { ++first; });
    Frames(2, 0.25);
    ASSERT_FLOAT_EQ(transition->t, 0.5f);

    transition->PlayReverse([&] { ++second; });
    EXPECT_FLOAT_EQ(transition->t, 0.5f) << "reverse continues from where the tween is";
    Frames(2, 0.25);
    EXPECT_EQ(first, 0) << "the replaced completion never runs";
    EXPECT_EQ(second, 1);
    // Frames after the end must not call the completion again.
    Frames(3, 0.25);
    EXPECT_EQ(second, 1) << "called once per play";

    transition->Play(nullptr);
    // Brings t to 0.25, so the 0 seen after the next play comes from a restart and not from a
    // tween that never moved.
    Frames(1, 0.25);
    transition->Play(nullptr);
    EXPECT_FLOAT_EQ(transition->t, 0) << "a forward play restarts from 0";
}

// The second argument of Evaluate is the direction: positive picks the opening curve, negative the
// closing curve, and 0 gives 0. The closing curve ends at 0.5, so halfway along it yields 0.25,
// which tells the two curves apart.
TEST_F(HalvaneTest, CurveStrategyEasesOpeningAndClosingDifferently) {
    Halvane::CurveStrategy s;
    s.curve = engine::AnimationCurve::Linear(0, 0, 1, 1);
    s.revCurve = engine::AnimationCurve::Linear(0, 0, 1, 0.5f);
    EXPECT_FLOAT_EQ(s.Evaluate(0.5f, 1), 0.5f);
    EXPECT_FLOAT_EQ(s.Evaluate(0.5f, -1), 0.25f);
    EXPECT_FLOAT_EQ(s.Evaluate(0.5f, 0), 0);

    // Through a transition: the eased value reaches the interpolation, t itself stays linear.
    MakeWindow(1, 1);
    // The transition gets its own copy of the strategy and does not depend on the local one.
    transition->strategy = std::make_shared<Halvane::CurveStrategy>(s);
    transition->Play(nullptr);
    Frames(2, 0.25);
    EXPECT_FLOAT_EQ(group->alpha(), 0.5f);
    transition->PlayReverse(nullptr);
    Frames(1, 0.25);  // t = 0.25 going down
    // The closing curve halves its input, so t = 0.25 gives an alpha of 0.125. Without easing it
    // would be 0.25.
    EXPECT_FLOAT_EQ(group->alpha(), 0.125f);
}

// Strategies are chosen by the type field of a JSON object. Input that does not fit is rejected
// with a message naming the problem, instead of being replaced by a default.
TEST_F(HalvaneTest, StrategiesAndInterpolationsReadFromData) {
    engine::ReadContext c{"window.json", "", nullptr};
    using engine::Json;
    auto mono = Halvane::InterpolationStrategy::FromJson(Json::parse(R"({"type":"MonoCurve","curve":[[0,0],[1,2]]})"), c);
    // One curve serves both directions, so -1 gives the same result as 1 would. The result may
    // also exceed 1, because the value of 2 at the end of the curve is not cut off.
    EXPECT_FLOAT_EQ(mono->Evaluate(1, -1), 2);
    EXPECT_FLOAT_EQ(Halvane::InterpolationStrategy::FromJson(Json::parse(R"({"type":"Linear"})"), c)->Evaluate(0.3f, 1), 0.3f);

    // Expects a DataError whose text contains the given part. Accepting the input is recorded as a
    // failure, and an exception of another type is not caught here, so it fails the test as well.
    auto fails = [&](const char* text, const char* message) {
        try {
            Halvane::InterpolationStrategy::FromJson(Json::parse(text), c);
            ADD_FAILURE() << "accepted " << text;
        } catch (const engine::DataError& e) {
            EXPECT_NE(std::string(e.what()).find(message), std::string::npos) << e.what();
        }
    };
    fails(R"({"type":"Bounce"})", "unknown strategy type 'Bounce'");
    fails(R"({"type":"Curve","curve":[[0,0],[1,1]]})", "missing curve 'revCurve'");
    // Unknown fields are errors too, so a misspelt name in the data is reported instead of being
    // ignored.
    fails(R"({"type":"Linear","speed":2})", "unknown field 'speed'");
    fails(R"([1, 2])", "expected a strategy object");

    // Several targets at once, each from its own object when no target is given.
    engine::RectTransform* a = Rect("A", canvas->transform(), {0, 0}, {10, 10});
    engine::RectTransform* b = Rect("B", canvas->transform(), {0, 0}, {10, 10});
    auto* move = a->gameObject().AddComponent<Halvane::RectTransformMove>();
    // Only the first two components reach the anchored position. Halfway between (0, 100) and
    // (200, 300) lies (100, 200), and the third values 5 and 9 have no effect on it.
    move->from = {0, 100, 5};
    move->to = {200, 300, 9};
    auto* scale = b->gameObject().AddComponent<Halvane::UniformScale>();
    // Only the start is set. The expected 0.75 is halfway between 0.5 and the default end of 1.
    scale->from = 0.5f;
    // The group sits on B but also drives A: each part writes to the object it was added to, not
    // to the object of the group.
    auto* all = b->gameObject().AddComponent<Halvane::Interpolations>();
    all->interpolations = {move, scale};
    all->Interpolate(0.5f);
    EXPECT_EQ(a->anchoredPosition(), Vector2(100, 200));
    EXPECT_EQ(b->transform().localScale(), engine::Vector3(0.75f, 0.75f, 0.75f));
}

// ---- selection window through the pointer path

class SelectionTest : public HalvaneTest {
protected:
    // The base setup comes first because it creates the canvas that the window is attached to. The
    // buttons and labels must be assigned before Init, which wires the buttons.
    void SetUp() override {
        HalvaneTest::SetUp();
        window = MakeWindow<Halvane::UI::SelectionWindow>(4, 4);
        engine::Transform& w = window->transform();
        window->okButton = Button("Ok", w, {0, 100});
        window->refuseButton = Button("Refuse", w, {0, -100});
        window->content = Label("Content", w);
        window->ok = Label("OkText", window->okButton->transform());
        window->refuse = Label("RefuseText", window->refuseButton->transform());
        window->topic = Label("Topic", w);
        window->gameObject().SetActive(false);
        window->Init();
        window->Init();  // wiring twice must not answer twice
    }
    // The two buttons are 140 high and placed 200 apart, which leaves a gap of 60, so a tap on one
    // cannot land on the other.
    engine::Button* Button(const std::string& name, engine::Transform& parent, Vector2 pos) {
        engine::RectTransform* r = Rect(name, parent, pos, {500, 140});
        // The image gives the pointer something to hit.
        r->gameObject().AddComponent<engine::Image>();
        return r->gameObject().AddComponent<engine::Button>();
    }
    engine::Text* Label(const std::string& name, engine::Transform& parent) {
        auto* t = Rect(name, parent, {0, 0}, {400, 60})->gameObject().AddComponent<engine::Text>();
        // The labels lie over the buttons and the card. As raycast targets they would catch the
        // tap meant for the button beneath.
        t->raycastTarget = false;
        return t;
    }
    // Fills in the actions and texts, sets the state of both buttons and then opens the window.
    // The frames at the end let the opening finish, because the buttons do not react before that.
    void OpenWith(bool okActive) {
        window->Prepare([&] { ++oks; }, [&] { ++refusals; }, "CONTENT_KEY", "Topic", "Ok!", "No");
        window->OkButtonActive(okActive);
        window->RefuseButtonActive(true);
        window->Open();
        Frames(20);
    }

    Halvane::UI::SelectionWindow* window = nullptr;
    int oks = 0, refusals = 0;
};

// One press runs one action and starts the close. Since Init ran twice in the setup, a count of 1
// also shows that the button was not wired twice.
TEST_F(SelectionTest, PressingOkCallsItsActionOnceAndCloses) {
    OpenWith(true);
    EXPECT_EQ(window->content->text, "CONTENT_KEY") << "texts are shown as given";
    EXPECT_EQ(window->topic->text, "Topic");
    EXPECT_EQ(window->ok->text, "Ok!");
    engine::Tap(engine, *window->okButton);
    EXPECT_EQ(oks, 1);
    EXPECT_EQ(refusals, 0);
    engine::Tap(engine, *window->okButton);  // closing: no longer interactable
    // The other button is tried as well: once an answer is given, neither may add a second one
    // during the fade.
    engine::Tap(engine, *window->refuseButton);
    Frames(20);
    EXPECT_EQ(oks, 1);
    EXPECT_EQ(refusals, 0);
    EXPECT_FALSE(window->gameObject().activeSelf());

    // Opened again with the five-argument form: the topic keeps its text, refuse answers.
    window->Prepare([&] { ++oks; }, [&] { ++refusals; }, "Again", "Yes", "No");
    // The state of the buttons is not set again, so both remain active from the first opening.
    window->Open();
    Frames(20);
    EXPECT_EQ(window->topic->text, "Topic");
    engine::Tap(engine, *window->refuseButton);
    EXPECT_EQ(refusals, 1);
    EXPECT_EQ(oks, 1);
}

// An inactive button stays visible at an alpha of 0.3, and a press on it neither runs the action
// nor closes the window. The refuse button is not affected and still answers.
TEST_F(SelectionTest, AnInactiveOkButtonIsDimmedAndBlocksClicks) {
    OpenWith(false);
    // The button was built without a group, so this one was added when its active state was set.
    auto* okGroup = window->okButton->GetComponent<engine::CanvasGroup>();
    ASSERT_NE(okGroup, nullptr);
    EXPECT_FLOAT_EQ(okGroup->alpha(), 0.3f);
    EXPECT_FLOAT_EQ(window->refuseButton->GetComponent<engine::CanvasGroup>()->alpha(), 1);
    engine::Tap(engine, *window->okButton);
    EXPECT_EQ(oks, 0);
    EXPECT_TRUE(window->gameObject().activeSelf());
    engine::Tap(engine, *window->refuseButton);
    EXPECT_EQ(refusals, 1);

    // Made active again the same group is reused.
    window->OkButtonActive(true);
    // Setting the state repeatedly must not pile up groups on the button, so the one found earlier
    // is still the only one and shows the new alpha.
    EXPECT_EQ(window->okButton->gameObject().GetComponents<engine::CanvasGroup>().size(), 1u);
    EXPECT_FLOAT_EQ(okGroup->alpha(), 1);
    EXPECT_TRUE(window->okButton->interactable);
}

// The early tap is lost and not stored for later: after the window has opened the count is still
// waiting for the second tap, and it ends at 1, not 2.
TEST_F(SelectionTest, ButtonsDoNotReactWhileTheWindowIsStillOpening) {
    window->Prepare([&] { ++oks; }, [&] { ++refusals; }, "c", "t", "o", "r");
    window->OkButtonActive(true);
    window->RefuseButtonActive(true);
    window->Open();
    engine::Tap(engine, *window->okButton);  // 2 frames at speed 4: still opening
    EXPECT_EQ(oks, 0);
    Frames(20);
    engine::Tap(engine, *window->okButton);
    EXPECT_EQ(oks, 1);
}

// ---- animated windows

class TestWindow final : public Halvane::UI::AnimatedWindow {};

class AnimatedWindowTest : public HalvaneTest {
protected:
    // The states passed in are the only clips the window has, so a test leaves one out to see how
    // the window copes without it.
    TestWindow* Make(std::vector<engine::AnimatorState> states) {
        engine::RectTransform* r = Rect("Animated", canvas->transform(), {0, 0}, {300, 300});
        engine::GameObject& o = r->gameObject();
        group = o.AddComponent<engine::CanvasGroup>();
        animator = o.AddComponent<engine::Animator>();
        engine::AnimatorController controller;
        controller.states = std::move(states);
        animator->SetRuntimeAnimatorController(controller);
        auto* w = o.AddComponent<TestWindow>();
        w->Awake();
        return w;
    }
    engine::Animator* animator = nullptr;
};

// The order at the end matters: the completion runs first and input is unlocked after it, which
// the check inside the callback confirms.
TEST_F(AnimatedWindowTest, ShowCompletesAfterTheClipLengthOfScaledTime) {
    engine::AnimatorState show;
    show.name = "Show";
    show.length = 0.5f;
    TestWindow* w = Make({show});
    w->gameObject().SetActive(false);
    int shown = 0;
    w->Show([&] {
        ++shown;
        EXPECT_FALSE(group->interactable) << "the completion runs before input is allowed";
    });
    EXPECT_TRUE(w->gameObject().activeSelf());
    EXPECT_TRUE(animator->GetCurrentAnimatorStateInfo(0).IsName("Show"));
    EXPECT_FALSE(group->interactable);

    engine::Time::SetTimeScale(0);
    // This is 7.5 s of real time against a clip of 0.5 s, so a wait on real time would have ended
    // long ago.
    Frames(60, 0.125);
    EXPECT_EQ(shown, 0) << "waits on scaled time";
    engine::Time::SetTimeScale(1);
    // Three frames make 0.375 s, still short of the 0.5 s clip. The next two bring the total to
    // 0.625 s and pass its end.
    Frames(3, 0.125);
    EXPECT_EQ(shown, 0);
    Frames(2, 0.125);
    EXPECT_EQ(shown, 1);
    EXPECT_TRUE(group->interactable);
}

// Without a Hide clip there is nothing to wait for, yet the completion is still put off until the
// next frame. A caller can therefore rely on it never running inside Hide. The object is then
// deactivated and the animator switched off.
TEST_F(AnimatedWindowTest, AMissingHideClipHidesOnTheNextFrame) {
    engine::AnimatorState show;
    show.name = "Show";
    show.length = 0.25f;
    TestWindow* w = Make({show});
    int hidden = 0;
    w->Hide([&] { ++hidden; });
    EXPECT_EQ(hidden, 0) << "never within the call";
    EXPECT_TRUE(w->gameObject().activeSelf());
    Frames(1);
    EXPECT_EQ(hidden, 1);
    EXPECT_FALSE(w->gameObject().activeSelf());
    EXPECT_FALSE(animator->enabled());
}

// Hide takes over from a show that is still running, and only the completion of the hide may
// follow.
TEST_F(AnimatedWindowTest, HideDuringShowDropsTheShowCompletion) {
    engine::AnimatorState show, hide;
    show.name = "Show";
    show.length = 0.5f;
    hide.name = "Hide";
    hide.length = 1.0f;
    TestWindow* w = Make({show, hide});
    int shown = 0, hidden = 0;
    w->Show([&] { ++shown; });
    Frames(2, 0.125);
    w->Hide([&] { ++hidden; });
    // Together with the two frames before the hide this makes 1 s since the show began, well past
    // its 0.5 s, so a show completion left behind would have run by now. The hide itself is at
    // 0.75 s of 1 s, and three more frames take it past the end.
    Frames(6, 0.125);
    EXPECT_EQ(shown, 0);
    EXPECT_FALSE(group->interactable) << "a show completion must not open input during the hide";
    Frames(3, 0.125);
    EXPECT_EQ(hidden, 1);
    EXPECT_FALSE(w->gameObject().activeSelf());
}

}  // namespace
