// Slime sounds: the synthesised clips, the speaker that outlives the body, ranges that grow with
// the slime, the eating swell and fade, the movement loop and the rotating death splats, heard
// through the engine's audio system.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "engine/audio/Audio.h"
#include "engine/audio/AudioBackend.h"
#include "engine/audio/AudioSystem.h"
#include "game/avatar/Move.h"
#include "game/avatar/sound/AteSound.h"
#include "game/avatar/sound/DieSound.h"
#include "game/avatar/sound/MoveSound.h"
#include "game/avatar/sound/SlimeSounds.h"
#include "game/avatar/sound/Speaker.h"
#include "tests/game/avatar/SlimeTestSupport.h"
#include "tests/support/Fixtures.h"

using namespace slimetest;
using engine::Vector3;
using namespace Zelvo::Avatar;

namespace {

// What the device was asked to start, in order.
class Recorder final : public engine::AudioBackend {
public:
    struct Start {
        std::string clip;
        Vector3 position;
    };
    std::vector<Start> starts;
    bool Open() override { return true; }
    void Close() override {}
    void SetListener(const engine::AudioListenerState&) override {}
    void StartVoice(uint64_t, const engine::AudioVoiceState& s) override {
        // A voice without a clip is logged under an empty name, so it still counts as a start.
        starts.push_back({s.clip ? s.clip->name() : std::string(), s.position});
    }
    void UpdateVoice(uint64_t, const engine::AudioVoiceState&) override {}
    void StopVoice(uint64_t) override {}
};

class SlimeSound : public testsupport::EngineTest {
protected:
    // Not owned: the audio system takes the recorder in SetUp, and this pointer is for reading its
    // log.
    Recorder* device = nullptr;
    engine::AudioListener* ears = nullptr;

    void SetUp() override {
        // Must come before Build, which looks the clips up by name.
        RegisterSlimeSounds();
        auto recorder = std::make_unique<Recorder>();
        device = recorder.get();
        engine::AudioSystem::Of(engine).SetBackend(std::move(recorder));
        ears = engine::GameObject::Create("Ears")->AddComponent<engine::AudioListener>();
    }

    // Sizes 3 and 4; level 2 needs 10 points. Speaker and sound components as an avatar has them.
    Slime* Build(const Vector3& at = Vector3::zero()) {
        // Everything is attached and given its clips before Initialize, which collects the
        // components and links them to the slime. Enable comes last, so the callbacks start on a
        // complete avatar.
        Slime* s = BuildBareSlime("Singer", at);
        s->gameObject().AddComponent<Move>();
        engine::GameObject* sp = engine::GameObject::Create("Speaker", &s->transform());
        auto* source = sp->AddComponent<engine::AudioSource>();
        sp->AddComponent<Speaker>()->oneShotSource = source;
        engine::GameObject* sounds = engine::GameObject::Create("Sounds", &s->transform());
        sounds->AddComponent<MoveSound>()->sound = engine::AudioClips::Find(kMoveClip);
        sounds->AddComponent<AteSound>()->sound = engine::AudioClips::Find(kGulpClip);
        auto* die = sounds->AddComponent<DieSound>();
        // The order of this list is the order in which the deaths play the splats.
        for (const char* name : kSplatClips) die->sounds.push_back(engine::AudioClips::Find(name));
        s->Initialize("Singer", Table({{3, 10, 1}, {4, 10, 1}, {5, 10, 1}}));
        s->Enable();
        return s;
    }
};

// Walks all registered names and holds each clip to the same limits: between 0.02 and 1 second
// long, with a peak above 0.5 but no higher than 0.91, which leaves headroom below full scale. A
// new sound added to the name list is checked here too.
TEST_F(SlimeSound, TheClipsAreSynthesisedOnceNamedAndDistinct) {
    std::vector<std::vector<float>> splats;
    for (const std::string& name : SlimeSoundNames()) {
        SCOPED_TRACE(name);
        ASSERT_TRUE(engine::AudioClips::Has(name));
        engine::AudioClipPtr clip = engine::AudioClips::Find(name);
        ASSERT_NE(clip, nullptr);
        EXPECT_EQ(clip->name(), name);
        EXPECT_GT(clip->length(), 0.02f);
        EXPECT_LT(clip->length(), 1.0f) << "short sounds";
        float peak = 0;
        for (float v : clip->Data()) peak = std::max(peak, std::fabs(v));
        EXPECT_GT(peak, 0.5f);
        EXPECT_LE(peak, 0.91f);
        // Every sound starts and ends in silence, so loops join without a click.
        EXPECT_NEAR(clip->Data().front(), 0.0f, 1e-3f);
        EXPECT_NEAR(clip->Data().back(), 0.0f, 1e-2f);
        // Synthesis has to be repeatable: a recipe with unseeded noise would fail this exact
        // comparison.
        EXPECT_EQ(SynthesiseSlimeSound(name)->Data(), clip->Data()) << "the same recipe, the same samples";
        if (name.find("splat") != std::string::npos) splats.push_back(clip->Data());
    }
    ASSERT_EQ(splats.size(), 3u);
    EXPECT_NE(splats[0], splats[1]);
    EXPECT_NE(splats[1], splats[2]);
    EXPECT_NE(splats[0], splats[2]);
    EXPECT_NEAR(engine::AudioClips::Find(kMoveClip)->length(), 0.66f, 1e-3f);
    EXPECT_NEAR(engine::AudioClips::Find(kGulpClip)->length(), 0.5f, 1e-3f);
    // An unknown name is an error, not a silent clip.
    EXPECT_THROW(SynthesiseSlimeSound("kazoo"), std::invalid_argument);
}

// The speaker is unparented during setup because a death deactivates the body, and a child object
// would go silent with it. Being detached, it has to copy the position every frame and has to be
// removed explicitly when the slime is destroyed.
TEST_F(SlimeSound, TheSpeakerLeavesTheBodyFollowsItAndGoesWithTheSlime) {
    Slime* s = Build(Vector3(1, 0, 1));
    Speaker* speaker = s->GetAvatarComponent<Speaker>();
    ASSERT_NE(speaker, nullptr);
    EXPECT_EQ(speaker->transform().parent(), nullptr);
    EXPECT_EQ(speaker->separateSource.size(), 2u) << "one for the movement loop, one for eating";
    s->transform().SetPosition(Vector3(5, 0, -2));
    Frames(1);
    EXPECT_EQ(speaker->transform().position(), Vector3(5, 0, -2));
    s->Die();
    s->transform().SetPosition(Vector3(9, 0, 9));
    // The copying stops with the death, so moving the dead body to (9, 0, 9) leaves the speaker at
    // (5, 0, −2).
    Frames(1);
    EXPECT_TRUE(speaker->gameObject().activeInHierarchy());
    EXPECT_EQ(speaker->transform().position(), Vector3(5, 0, -2)) << "stays where the slime died";

    engine::Ref<Speaker> ref(speaker);
    // The reference turns false once its object is gone; the frames after this call give the
    // destruction time to take effect.
    engine::Destroy(&s->gameObject());
    Frames(2);
    EXPECT_FALSE(ref) << "no speaker is left behind by a destroyed slime";
}

// The range is the target size plus 5: 3 + 5 = 8, then 4 + 5 = 9 once 1 + 9 = 10 points bring
// level 2. It has to be set after the resize within the same feeding; taken during LevelChanged,
// it would still use size 3.
TEST_F(SlimeSound, RangesAreTheSizePlusFiveAfterEveryBite) {
    Slime* s = Build();
    Speaker* speaker = s->GetAvatarComponent<Speaker>();
    auto* moveSound = s->GetAvatarComponent<MoveSound>();
    auto* ateSound = s->GetAvatarComponent<AteSound>();
    auto ranges = [&] {
        return std::vector<float>{speaker->oneShotSource->maxDistance, moveSound->audioSource->maxDistance,
                                  ateSound->audioSource->maxDistance};
    };
    Frames(1);
    s->Feed(1, FoodType::Plant);  // a size-3 slime's first bite
    EXPECT_EQ(ranges(), (std::vector<float>{8, 8, 8}));
    s->Feed(9, FoodType::Plant);  // level 2: size 4, at once, while the body still eases
    EXPECT_EQ(ranges(), (std::vector<float>{9, 9, 9}));

    // Heard with a linear fall-off from full at 1 unit to silence at the range.
    const engine::AudioSource& source = *ateSound->audioSource;
    const Vector3 at = source.transform().position();
    // At 5 units with a range of 9 the gain is 1 − 4 / 8 = 0.5; at 9.5 units, beyond the range, it
    // is 0.
    EXPECT_FLOAT_EQ(source.DistanceGain(at + Vector3(5, 0, 0)), 1 - (5.0f - 1) / (9.0f - 1));
    EXPECT_FLOAT_EQ(source.DistanceGain(at + Vector3(0, 0, 9.5f)), 0);
}

// The loop keeps playing from TurnOn to TurnOff and only its volume changes. A bite sets the
// volume to 1 at once, and it then falls evenly by 2 per second, so a new bite restarts the fade
// instead of adding to it.
TEST_F(SlimeSound, EatingSwellsToFullOnEveryBiteAndFadesInHalfASecond) {
    Slime* s = Build();
    auto* ate = s->GetAvatarComponent<AteSound>();
    engine::AudioSource& source = *ate->audioSource;
    ate->TurnOn();
    Frames(1);
    EXPECT_TRUE(source.isPlaying());
    EXPECT_FLOAT_EQ(source.volume, 0) << "silent until the first bite";
    EXPECT_TRUE(source.loop);

    s->Feed(1, FoodType::Human);
    EXPECT_FLOAT_EQ(source.volume, 1);
    Frames(12);  // 0.2 s
    // 1 − 0.2 / 0.5 = 0.6.
    EXPECT_NEAR(source.volume, 0.6f, 1e-4f);
    s->Feed(1, FoodType::Human);
    EXPECT_FLOAT_EQ(source.volume, 1) << "right after the second bite";
    Frames(15);
    // 15 frames are 0.25 s, half of the fade.
    EXPECT_NEAR(source.volume, 0.5f, 1e-4f);
    // The listener stands on the slime: what the device plays is the volume itself.
    ears->transform().SetPosition(source.transform().position());
    Frames(1);
    EXPECT_NEAR(source.effectiveGain(), source.volume, 1e-4f);
    // 15 + 1 + 14 = 30 frames since the last bite, the full half second.
    Frames(14);
    EXPECT_FLOAT_EQ(source.volume, 0);
    ate->TurnOff();
    EXPECT_FALSE(source.isPlaying());
}

TEST_F(SlimeSound, TheMovementLoopFollowsTheSpeedFactorOnceSwitchedOn) {
    Slime* s = Build();
    auto* sound = s->GetAvatarComponent<MoveSound>();
    engine::AudioSource& source = *sound->audioSource;
    Frames(1);
    EXPECT_FALSE(source.isPlaying());
    // Other components may listen to OnUpdate too, so the test compares with this count and not
    // with zero.
    const size_t handlers = s->OnUpdate.Count();
    // The second call must not subscribe again: a doubled handler would survive a single TurnOff.
    sound->TurnOn();
    sound->TurnOn();
    EXPECT_TRUE(sound->Active());
    EXPECT_EQ(s->OnUpdate.Count(), handlers + 1) << "switched on twice, subscribed once";
    EXPECT_TRUE(source.isPlaying());
    for (float factor : {0.25f, 1.0f, 0.0f}) {
        s->Move->NormalizeSpeed = factor;
        // The volume is copied from NormalizeSpeed in the update, so a change is heard one frame
        // later.
        Frames(1);
        EXPECT_FLOAT_EQ(source.volume, factor);
    }
    s->Move->NormalizeSpeed = 0.7f;
    Frames(1);
    sound->TurnOff();
    EXPECT_FALSE(sound->Active());
    // TurnOff silences the source itself, without waiting for a frame; the last volume was 0.7.
    EXPECT_FLOAT_EQ(source.volume, 0);
    EXPECT_FALSE(source.isPlaying());
    EXPECT_EQ(s->OnUpdate.Count(), handlers);
}

// Four deaths over three clips show the wrap back to the first. The rotation lives on through
// Resurrect, which is also needed before the slime can move its speaker and die again.
TEST_F(SlimeSound, DeathsPlayTheSplatsInRotationWhereTheSlimeDied) {
    Slime* s = Build();
    std::vector<std::string> played;
    for (int death = 0; death < 4; ++death) {
        s->transform().SetPosition(Vector3(static_cast<float>(death), 0, 0));
        // Lets the speaker catch up with the new position before the death pins it there.
        Frames(1);
        // Drops the starts of earlier frames, so the single entry expected below is this death's
        // splat.
        device->starts.clear();
        s->Die();
        Frames(1);
        ASSERT_EQ(device->starts.size(), 1u);
        played.push_back(device->starts[0].clip);
        EXPECT_EQ(device->starts[0].position, Vector3(static_cast<float>(death), 0, 0));
        s->Resurrect();
    }
    EXPECT_EQ(played, (std::vector<std::string>{"slime_splat_1", "slime_splat_2", "slime_splat_3", "slime_splat_1"}));

    // The speaker can hand out and take back sources of its own only.
    Speaker* speaker = s->GetAvatarComponent<Speaker>();
    // The count goes from the two sources taken at setup to three. Discarding a source the speaker
    // did not hand out changes nothing; discarding its own brings the count back to two.
    engine::AudioSource* extra = speaker->GetSeparateSource();
    EXPECT_EQ(speaker->separateSource.size(), 3u);
    auto* stranger = engine::GameObject::Create("Stranger")->AddComponent<engine::AudioSource>();
    speaker->DiscardSeparateSource(stranger);
    EXPECT_EQ(speaker->separateSource.size(), 3u);
    speaker->DiscardSeparateSource(extra);
    EXPECT_EQ(speaker->separateSource.size(), 2u);
}

}  // namespace
