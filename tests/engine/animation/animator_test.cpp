// The animation controller: states, time, update modes and property tracks.
#include "engine/animation/Animator.h"
#include "engine/data/DataError.h"

#include <gtest/gtest.h>

#include "engine/core/Core.h"
#include "engine/data/SceneLoader.h"
#include "engine/ui/CanvasGroup.h"
#include "tests/support/Fixtures.h"

namespace {

using engine::Animator;
using engine::AnimatorController;
using engine::AnimatorState;

// Builds a controller in code, with states that have a name and a length but no tracks. An empty
// `def` leaves the default unnamed, and the first state then takes its place.
AnimatorController Controller(std::vector<std::pair<const char*, float>> states, const char* def = "") {
    AnimatorController c;
    for (auto [name, length] : states) {
        AnimatorState s;
        s.name = name;
        s.length = length;
        c.states.push_back(s);
    }
    c.defaultState = def;
    return c;
}

class AnimatorTest : public testsupport::EngineTest {
protected:
    Animator* MakeAnimator(AnimatorController c) {
        auto* a = engine::GameObject::Create("Window")->AddComponent<Animator>();
        // Setting the controller enters the default state at once; tests read the state before
        // running a frame.
        a->SetRuntimeAnimatorController(std::move(c));
        return a;
    }
};

// Follows normalizedTime, which counts in clip lengths and not in seconds, through two states of
// different length.
TEST_F(AnimatorTest, PlaySwitchesStateAndTimeAdvances) {
    Animator* a = MakeAnimator(Controller({{"Show", 0.5f}, {"Hide", 0.25f}}, "Hide"));
    EXPECT_TRUE(a->GetCurrentAnimatorStateInfo(0).IsName("Hide")) << "starts in the default state";

    a->Play("Show");
    auto info = a->GetCurrentAnimatorStateInfo(0);
    EXPECT_TRUE(info.IsName("Show"));
    EXPECT_FALSE(info.IsName("Hide"));
    EXPECT_FLOAT_EQ(info.length, 0.5f);
    EXPECT_FLOAT_EQ(info.normalizedTime, 0.0f);

    Frames(15);  // time runs from the frame after Play
    // 15 frames of 1/60 s are 0.25 s, half of the 0.5 s clip. The 30 frames after that bring the
    // total to 0.75 s, or 1.5 lengths.
    EXPECT_NEAR(a->GetCurrentAnimatorStateInfo(0).normalizedTime, 0.5f, 1e-4f);
    Frames(30);
    EXPECT_NEAR(a->GetCurrentAnimatorStateInfo(0).normalizedTime, 1.5f, 1e-4f) << "keeps counting past the end";

    // The third argument is a normalized start: 0.5 means halfway, 0.125 s into this clip. The
    // next 15 frames last exactly one length of 0.25 s, which gives 1.5.
    a->Play("Hide", 0, 0.5f);
    EXPECT_NEAR(a->GetCurrentAnimatorStateInfo(0).normalizedTime, 0.5f, 1e-6f);
    Frames(15);
    EXPECT_NEAR(a->GetCurrentAnimatorStateInfo(0).normalizedTime, 1.5f, 1e-4f);

    EXPECT_TRUE(a->HasState("Hide"));
    EXPECT_FALSE(a->HasState("ClockAnimation"));
    EXPECT_FLOAT_EQ(a->GetClipLength("Show"), 0.5f);
    // An unknown clip has length zero and raises no error, so callers that wait for a clip to end
    // do not wait at all.
    EXPECT_FLOAT_EQ(a->GetClipLength("ClockAnimation"), 0.0f);
    EXPECT_FALSE(a->GetCurrentAnimatorStateInfo(1).IsName("Hide")) << "only layer 0 exists";
}

TEST_F(AnimatorTest, UnknownStatesAndLayersChangeNothing) {
    Animator* a = MakeAnimator(Controller({{"Walk", 1.0f}}));
    EXPECT_TRUE(a->GetCurrentAnimatorStateInfo(0).IsName("Walk")) << "no default named: the first state";
    engine::LogCapture log;
    a->Play("Run");
    // The state exists but the layer does not, so the call is refused for its layer, and the
    // message says so.
    a->Play("Walk", 2);
    EXPECT_TRUE(a->GetCurrentAnimatorStateInfo(0).IsName("Walk"));
    EXPECT_TRUE(log.Contains("no state named 'Run'"));
    EXPECT_TRUE(log.Contains("there is no layer 2"));

    Animator* empty = MakeAnimator(AnimatorController{});
    // Frames must also pass over an animator without states, where there is no length to divide
    // by.
    Frames(2);
    // Having no state is not the same as having a state with an empty name.
    EXPECT_FALSE(empty->GetCurrentAnimatorStateInfo(0).IsName(""));
    EXPECT_FLOAT_EQ(empty->GetCurrentAnimatorStateInfo(0).normalizedTime, 0.0f);
}

// Three animators share one clip length, so their differences come only from update mode, speed
// and pauses.
TEST_F(AnimatorTest, UpdateModesSpeedAndEnabled) {
    Animator* scaled = MakeAnimator(Controller({{"Clock", 1.0f}}));
    Animator* real = MakeAnimator(Controller({{"Clock", 1.0f}}));
    real->updateMode = engine::AnimatorUpdateMode::UnscaledTime;
    Animator* fast = MakeAnimator(Controller({{"Clock", 1.0f}}));
    fast->speed = 2;

    engine::Time::SetTimeScale(0);
    // 30 frames are half a second of real time and none of game time.
    Frames(30);
    EXPECT_FLOAT_EQ(scaled->GetCurrentAnimatorStateInfo(0).normalizedTime, 0.0f) << "paused game, scaled clip";
    EXPECT_NEAR(real->GetCurrentAnimatorStateInfo(0).normalizedTime, 0.5f, 1e-4f) << "window clips run while paused";

    engine::Time::SetTimeScale(1);
    Frames(30);
    EXPECT_NEAR(scaled->GetCurrentAnimatorStateInfo(0).normalizedTime, 0.5f, 1e-4f);
    // Half a second at speed 2 is one whole length. The sum also shows that the paused frames
    // before added nothing to this animator.
    EXPECT_NEAR(fast->GetCurrentAnimatorStateInfo(0).normalizedTime, 1.0f, 1e-4f);

    // Disabled: no time passes; enabled again: back to the default state's start.
    scaled->Play("Clock", 0, 0.25f);
    scaled->SetEnabled(false);
    Frames(10);
    EXPECT_FLOAT_EQ(scaled->GetCurrentAnimatorStateInfo(0).normalizedTime, 0.25f);
    scaled->SetEnabled(true);
    EXPECT_FLOAT_EQ(scaled->GetCurrentAnimatorStateInfo(0).normalizedTime, 0.0f);
}

class AnimatorDataTest : public testsupport::EngineTest {
protected:
    testsupport::TempDir dir;

    // Writes the JSON to a file and builds an object from it through the real loader, so parsing
    // and field checks are tested as well.
    engine::GameObject* Build(const std::string& json) {
        auto path = dir.Write("window.json", json);
        // Each call writes the same file name; without clearing the cache a second build could get
        // the object of the earlier JSON.
        engine::DataLoader::ClearCache();
        return engine::DataLoader::BuildTemplate(engine, path.string(), nullptr, true);
    }
};

// Shows the rule for tracks: a state sets only what it animates, and everything else goes back to
// the rest values read from the data, here scale 0.8 and alpha 0.9.
TEST_F(AnimatorDataTest, TracksDriveScaleAndAlphaAndReturnToRest) {
    engine::GameObject* window = Build(R"({
      "name": "Window",
      "components": [
        {"type": "CanvasGroup", "alpha": 0.9},
        {"type": "Animator", "defaultState": "Idle", "updateMode": "UnscaledTime", "states": [
          {"name": "Idle", "length": 0},
          {"name": "Show", "length": 0.5, "tracks": [
            {"path": "Panel", "property": "localScale", "curve": [[0, 0], [0.5, 1]]},
            {"property": "alpha", "curve": [[0, 0], [0.5, 1]]}]},
          {"name": "Spin", "length": 1, "loop": true, "tracks": [
            {"path": "Panel", "property": "localEulerAngles.z", "curve": [[0, 0, 360, 360], [1, 360, 360, 360]]}]}]}],
      "children": [{"name": "Panel", "scale": 0.8}]})");
    auto* a = window->GetComponent<Animator>();
    auto* group = window->GetComponent<engine::CanvasGroup>();
    engine::Transform* panel = window->transform().Find("Panel");
    ASSERT_NE(panel, nullptr);
    EXPECT_FLOAT_EQ(panel->localScale().x, 0.8f) << "Idle animates nothing: rest values";

    // Both curves start at 0, far from the rest values, so the checks below see whether Play
    // applies the pose itself or leaves it to the next frame.
    a->Play("Show");
    EXPECT_FLOAT_EQ(panel->localScale().x, 0.0f) << "the start pose shows at once";
    EXPECT_FLOAT_EQ(group->alpha(), 0.0f);
    engine::Time::SetTimeScale(0);  // window clips run on real time
    Frames(15);
    // 0.25 s is half of the way from key 0 to key 1, so scale and alpha both read 0.5.
    EXPECT_NEAR(panel->localScale().y, 0.5f, 1e-3f);
    EXPECT_NEAR(group->alpha(), 0.5f, 1e-3f);
    // Now 0.75 s in, past the last key at 0.5 s.
    Frames(30);
    EXPECT_FLOAT_EQ(panel->localScale().z, 1.0f) << "holds the last key";
    EXPECT_FLOAT_EQ(group->alpha(), 1.0f);

    a->Play("Spin");
    EXPECT_FLOAT_EQ(panel->localScale().x, 0.8f) << "not animated by Spin: back to rest";
    EXPECT_FLOAT_EQ(group->alpha(), 0.9f);
    Frames(75);  // 1.25 s into a 1 s loop
    // The loop wraps 1.25 s to 0.25 s, and a quarter of the 360 degree turn is 90.
    EXPECT_NEAR(panel->localEulerAngles().z, 90.0f, 0.1f);

    // New states start from the rest pose, not from the animated one.
    a->SetRuntimeAnimatorController(AnimatorController{});
    EXPECT_NEAR(panel->localEulerAngles().z, 0.0f, 1e-3f);
    EXPECT_FLOAT_EQ(group->alpha(), 0.9f);
}

TEST_F(AnimatorDataTest, BadAnimatorDataIsNamed) {
    // Pairs of a broken document and a part of its error message. Where the part starts with a
    // path, it checks that the message leads the data's author to the exact entry, such as the
    // second state.
    const std::pair<const char*, const char*> cases[] = {
        {R"({"components": [{"type": "Animator", "defaultState": "Open", "states": [{"name": "Show", "length": 1}]}]})",
         "the default state 'Open' is not among the states (Show)"},
        {R"({"components": [{"type": "Animator", "states": [{"name": "Show"}, {"name": "Show"}]}]})",
         "/components/0/states/1/name: state 'Show' is defined twice"},
        {R"({"components": [{"type": "Animator", "states": [{"name": "Show", "length": -1}]}]})",
         "/components/0/states/0/length: a clip length must be 0 or more seconds"},
        {R"({"components": [{"type": "Animator", "states": [{"length": 1}]}]})", "a state needs a name"},
        {R"({"components": [{"type": "Animator", "states": [{"name": "S", "tracks": [{"property": "colour"}]}]}]})",
         "unknown value 'colour'"},
    };
    for (auto [json, expected] : cases) {
        // Stays in place if Build does not throw, so the check below fails with a readable text.
        std::string error = "no error";
        try {
            Build(json);
        } catch (const engine::DataError& e) {
            error = e.what();
        }
        EXPECT_NE(error.find(expected), std::string::npos) << error;
    }

    // A track aimed at an object that is not there warns once and is skipped.
    engine::LogCapture log;
    // The capture has to exist before the build, as the warning already comes while the object is
    // made.
    engine::GameObject* o = Build(R"({"components": [{"type": "Animator", "states": [
        {"name": "S", "length": 1, "tracks": [{"path": "Missing", "property": "localScale", "curve": [[0, 2]]}]}]}]})");
    EXPECT_TRUE(log.Contains("animates a missing object 'Missing'"));
    Frames(3);
    // The curve's only key is 2, so a track that fell back to the animator's own object would show
    // here as a scale of 2.
    EXPECT_FLOAT_EQ(o->transform().localScale().x, 1.0f);
}

}  // namespace
