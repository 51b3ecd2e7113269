// Slime sounds: the synthesised clips, the speaker that outlives the body, ranges that grow with
// the slime, the eating swell and fade, the movement loop and the rotating death splats, heard
// through the engine's audio system.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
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
#include "game/sound/Cues.h"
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
        float pitch = 1;
    };
    // Grows for the whole test, so tests clear it just before the action whose sounds they count.
    std::vector<Start> starts;
    // Returns copies in start order, so the result stays valid after starts is cleared and index i
    // is the i-th time that clip was started.
    std::vector<Start> Named(const std::string& clip) const {
        std::vector<Start> out;
        for (const Start& s : starts)
            if (s.clip == clip) out.push_back(s);
        return out;
    }
    bool Open() override { return true; }
    void Close() override {}
    void SetListener(const engine::AudioListenerState&) override {}
    void StartVoice(uint64_t, const engine::AudioVoiceState& s) override {
        // A voice without a clip is still recorded, under an empty name, so it counts in checks on
        // the total number of starts.
        starts.push_back({s.clip ? s.clip->name() : std::string(), s.position, s.pitch});
    }
    void UpdateVoice(uint64_t, const engine::AudioVoiceState&) override {}
    void StopVoice(uint64_t) override {}
};

class SlimeSound : public testsupport::EngineTest {
protected:
    // Not owned: the audio system holds the recorder once SetUp has handed it over, and this
    // pointer only looks into it.
    Recorder* device = nullptr;
    engine::AudioListener* ears = nullptr;

    void SetUp() override {
        // Has to come before Build, which looks the clips up by name.
        RegisterSlimeSounds();
        auto recorder = std::make_unique<Recorder>();
        // Taken before the move below, which leaves the unique_ptr empty.
        device = recorder.get();
        engine.Service<engine::AudioSystem>().SetBackend(std::move(recorder));
        ears = engine::GameObject::Create("Ears")->AddComponent<engine::AudioListener>();
    }

    // Sizes 3 and 4; level 2 needs 10 points. Speaker and sound components as an avatar has them.
    Slime* Build(const Vector3& at = Vector3::zero()) {
        Slime* s = BuildBareSlime("Singer", at);
        s->gameObject().AddComponent<Move>();
        engine::GameObject* sp = engine::GameObject::Create("Speaker", &s->transform());
        auto* source = sp->AddComponent<engine::AudioSource>();
        sp->AddComponent<Speaker>()->oneShotSource = source;
        engine::GameObject* sounds = engine::GameObject::Create("Sounds", &s->transform());
        sounds->AddComponent<MoveSound>()->sound = engine::AudioClips::Find(kMoveClip);
        sounds->AddComponent<AteSound>()->sound = engine::AudioClips::Find(kGulpClip);
        auto* die = sounds->AddComponent<DieSound>();
        // The order of kSplatClips is the order in which deaths later play them.
        for (const char* name : kSplatClips) die->sounds.push_back(engine::AudioClips::Find(name));
        // The speaker, the sound components and their clips are all in place before the slime is
        // initialised and enabled. The third row lets a test climb to level 3.
        s->Initialize("Singer", Table({{3, 10, 1}, {4, 10, 1}, {5, 10, 1}}));
        s->Enable();
        return s;
    }
};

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
        // Synthesises the clip afresh and compares every sample with the registered one, so a
        // recipe that drew on unseeded randomness would fail here.
        EXPECT_EQ(SynthesiseSlimeSound(name)->Data(), clip->Data()) << "the same recipe, the same samples";
        if (name.find("splat") != std::string::npos) splats.push_back(clip->Data());
    }
    ASSERT_EQ(splats.size(), 3u);
    EXPECT_NE(splats[0], splats[1]);
    EXPECT_NE(splats[1], splats[2]);
    EXPECT_NE(splats[0], splats[2]);
    EXPECT_LT(engine::AudioClips::Find(kMoveClip)->length(), 0.25f) << "one hop's landing";
    EXPECT_NEAR(engine::AudioClips::Find(kGulpClip)->length(), 0.5f, 1e-3f);
    // An unknown name is an error, not a null or silent clip.
    EXPECT_THROW(SynthesiseSlimeSound("kazoo"), std::invalid_argument);
}

TEST_F(SlimeSound, TheSpeakerLeavesTheBodyFollowsItAndGoesWithTheSlime) {
    Slime* s = Build(Vector3(1, 0, 1));
    Speaker* speaker = s->GetAvatarComponent<Speaker>();
    ASSERT_NE(speaker, nullptr);
    // Although Build makes it a child of the slime, it ends up at the root. Its position therefore
    // has to be copied from the slime, and the body's scale does not reach it.
    EXPECT_EQ(speaker->transform().parent(), nullptr);
    EXPECT_EQ(speaker->separateSource.size(), 2u) << "one for the movement loop, one for eating";
    s->transform().SetPosition(Vector3(5, 0, -2));
    Frames(1);
    EXPECT_EQ(speaker->transform().position(), Vector3(5, 0, -2));
    s->Die();
    // Moving the dead body shows that following has stopped: the splat has to keep sounding at the
    // place of death.
    s->transform().SetPosition(Vector3(9, 0, 9));
    Frames(1);
    EXPECT_TRUE(speaker->gameObject().activeInHierarchy());
    EXPECT_EQ(speaker->transform().position(), Vector3(5, 0, -2)) << "stays where the slime died";

    // The reference turns false once its target is destroyed. The speaker is no longer under the
    // slime in the hierarchy, so destroying the slime does not take it along by itself.
    engine::Ref<Speaker> ref(speaker);
    engine::Destroy(&s->gameObject());
    Frames(2);
    EXPECT_FALSE(ref) << "no speaker is left behind by a destroyed slime";
}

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
    // 3 + 5 = 8 for the one-shot source and both loops alike.
    EXPECT_EQ(ranges(), (std::vector<float>{8, 8, 8}));
    s->Feed(9, FoodType::Plant);  // level 2: size 4, at once, while the body still eases
    EXPECT_EQ(ranges(), (std::vector<float>{9, 9, 9}));

    // Heard with a linear fall-off from full at 1 unit to silence at the range.
    const engine::AudioSource& source = *ateSound->audioSource;
    const Vector3 at = source.transform().position();
    // Gain at 5 units with range 9: 1 − 4 / 8 = 0.5. Positions are offset from the source itself,
    // since the speaker is an object apart from the slime.
    EXPECT_FLOAT_EQ(source.DistanceGain(at + Vector3(5, 0, 0)), 1 - (5.0f - 1) / (9.0f - 1));
    EXPECT_FLOAT_EQ(source.DistanceGain(at + Vector3(0, 0, 9.5f)), 0);
}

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
    // Read with no frame in between: the bite itself sets the volume, and frames only fade it.
    EXPECT_FLOAT_EQ(source.volume, 1);
    Frames(12);  // 0.2 s
    // The fade takes 2 off per second, so 0.2 s costs 0.4.
    EXPECT_NEAR(source.volume, 0.6f, 1e-4f);
    s->Feed(1, FoodType::Human);
    EXPECT_FLOAT_EQ(source.volume, 1) << "right after the second bite";
    Frames(15);
    EXPECT_NEAR(source.volume, 0.5f, 1e-4f);
    // The listener stands on the slime: what the device plays is the volume itself (under the
    // master bus's limiter, which the bites over the loop may bring in).
    ears->transform().SetPosition(source.transform().position());
    Frames(1);
    // Read after the frame, so that it is the same limiter gain that went into effectiveGain.
    const float limit = engine.Service<engine::AudioSystem>().LimiterGain();
    EXPECT_NEAR(source.effectiveGain(), source.volume * limit, 1e-4f);
    // With the 15 frames and the single one above, this makes 30 frames since the last bite: 0.5
    // s, the full length of the fade.
    Frames(14);
    EXPECT_FLOAT_EQ(source.volume, 0);
    ate->TurnOff();
    EXPECT_FALSE(source.isPlaying());
}

TEST_F(SlimeSound, TheMovementSoundLandsWithEveryHopAtTheSpeedFactorsLevel) {
    Slime* s = Build();
    auto* sound = s->GetAvatarComponent<MoveSound>();
    engine::AudioSource& source = *sound->audioSource;
    Frames(1);
    EXPECT_FALSE(source.isPlaying());
    // The baseline for both ends of the test: one handler more after TurnOn, and back to this
    // number after TurnOff.
    const size_t handlers = s->OnUpdate.Count();
    sound->TurnOn();
    sound->TurnOn();
    EXPECT_TRUE(sound->Active());
    EXPECT_EQ(s->OnUpdate.Count(), handlers + 1) << "switched on twice, subscribed once";
    for (float factor : {0.25f, 1.0f, 0.0f}) {
        s->Move->NormalizeSpeed = factor;
        Frames(1);
        EXPECT_FLOAT_EQ(source.volume, factor);
    }

    // Over four seconds at each speed: one squelch per landing (the hop phase wrapping), none
    // standing still; the hop is slower and longer at full speed.
    auto hopsOver = [&](float factor) {
        s->Move->NormalizeSpeed = factor;
        device->starts.clear();
        const int before = sound->Hops();
        int wraps = 0;
        float last = s->Move->degree;
        for (int f = 0; f < 240; ++f) {
            Frames(1);
            // The phase only falls when it passes 360. At up to 500 degrees a second a frame adds
            // about 8.3 degrees, so just after a wrap Tile is still about 0.99 or more.
            if (s->Move->degree < last) {
                ++wraps;
                EXPECT_GT(s->Move->Tile, 0.95f) << "heard at the bottom of the hop";
            }
            last = s->Move->degree;
        }
        EXPECT_EQ(static_cast<int>(device->Named(kMoveClip).size()), sound->Hops() - before);
        // Standing still, the phase keeps turning and wraps, yet below kQuietSpeed none of those
        // landings may sound.
        EXPECT_EQ(sound->Hops() - before, factor >= MoveSound::kQuietSpeed ? wraps : 0) << factor;
        return sound->Hops() - before;
    };
    // At full speed, 4 s × 270 = 1080 degrees, exactly 3 turns. At 0.25 the rate is 442.5, giving
    // 1770 degrees or 4.9 turns, so whether 4 or 5 wraps fall inside depends on the starting
    // phase. Changing the order of these calls, or the frames before them, can change the count.
    const int slow = hopsOver(0.25f), fast = hopsOver(1.0f), still = hopsOver(0.0f);
    EXPECT_EQ(fast, 3) << "270 degrees a second at full speed";
    EXPECT_EQ(slow, 4) << "a quicker patter when creeping";
    EXPECT_EQ(still, 0);
    EXPECT_FALSE(source.loop) << "no fixed beat: the hop is the rhythm";

    // Gives the loop a volume above zero first, so that the zero after TurnOff means something.
    s->Move->NormalizeSpeed = 0.7f;
    Frames(1);
    sound->TurnOff();
    EXPECT_FALSE(sound->Active());
    EXPECT_FLOAT_EQ(source.volume, 0);
    EXPECT_FALSE(source.isPlaying());
    EXPECT_EQ(s->OnUpdate.Count(), handlers);
}

TEST_F(SlimeSound, BitesClimbInAQuickRunAndSoundByWhatWasEaten) {
    Slime* s = Build();
    auto* ate = s->GetAvatarComponent<AteSound>();
    Frames(1);
    // Bites of 0.01 stay far below the 10 points of a level, so no level-up pop mixes with the
    // sounds counted here.
    s->Feed(0.01f, FoodType::Plant);
    Frames(1);
    EXPECT_TRUE(device->Named(Zelvo::Sound::kBite).empty()) << "a bot's bites are silent";
    ate->TurnOn();
    device->starts.clear();
    for (int i = 0; i < 5; ++i) {
        s->Feed(0.01f, FoodType::Plant);
        Frames(12);  // 0.2 s apart
    }
    std::vector<Recorder::Start> bites = device->Named(Zelvo::Sound::kBite);
    ASSERT_EQ(bites.size(), 5u);
    // Pitch is 2^(i/12): 1 for the first bite, about 1.06 for the second and 1.26 for the fifth.
    for (size_t i = 0; i < bites.size(); ++i)
        EXPECT_NEAR(bites[i].pitch, std::pow(2.0f, static_cast<float>(i) / 12), 1e-4f) << "a semitone a bite";
    // One second without a bite, against 0.2 s between the bites above, so the next one starts
    // again at the base pitch with Run back at 0.
    Frames(60);  // the run breaks
    s->Feed(0.01f, FoodType::Plant);
    Frames(1);
    EXPECT_FLOAT_EQ(device->Named(Zelvo::Sound::kBite).back().pitch, 1.0f);
    EXPECT_EQ(ate->Run(), 0);

    // Humans share the plain bite clip with plants; the other three kinds have clips of their own.
    const std::pair<FoodType, const char*> kinds[] = {{FoodType::Slime, Zelvo::Sound::kEatSlime},
                                                      {FoodType::Car, Zelvo::Sound::kEatCar},
                                                      {FoodType::Building, Zelvo::Sound::kEatBuilding},
                                                      {FoodType::Human, Zelvo::Sound::kBite}};
    for (const auto& [kind, clip] : kinds) {
        device->starts.clear();
        s->Feed(0.01f, kind);
        Frames(1);
        EXPECT_EQ(device->Named(clip).size(), 1u) << FoodTypeName(kind);
    }
    device->starts.clear();
    s->Feed(0.01f, FoodType::none);
    Frames(1);
    EXPECT_TRUE(device->starts.empty()) << "points from no food make no bite";
}

TEST_F(SlimeSound, TheLevelUpPopRisesWithTheLevel) {
    Slime* s = Build();
    s->GetAvatarComponent<AteSound>()->TurnOn();
    Frames(1);
    std::vector<float> pitches;
    for (int level = 2; level <= 3; ++level) {
        device->starts.clear();
        // Ten points fill one level exactly, so each pass gains one level. Food of kind none adds
        // them without a bite sound.
        s->Feed(10, FoodType::none);
        Frames(1);
        ASSERT_EQ(s->Level, level);
        std::vector<Recorder::Start> pops = device->Named(kLevelUpClip);
        ASSERT_EQ(pops.size(), 1u) << "one pop at level " << level;
        pitches.push_back(pops[0].pitch);
    }
    EXPECT_GT(pitches[1], pitches[0]);
    EXPECT_FLOAT_EQ(AteSound::LevelPitch(1), 1.0f);
    EXPECT_LE(AteSound::LevelPitch(100), 1.8f) << "never shrill";
}

// Offer windows pause the player (disabled, time scale 0); death and the end of the round stop
// it for good or for a while: the loops fall silent and come back on the next Enable.
TEST_F(SlimeSound, LoopsFallSilentOnPauseDeathAndTheEndAndSoundAgainOnEnable) {
    Slime* s = Build();
    auto* ate = s->GetAvatarComponent<AteSound>();
    auto* move = s->GetAvatarComponent<MoveSound>();
    Speaker* speaker = s->GetAvatarComponent<Speaker>();
    ate->TurnOn();
    move->TurnOn();
    // Without a bite the eating loop plays at volume 0, and the check that it is heard would fail
    // before any pause.
    s->Feed(0.01f, FoodType::Plant);
    Frames(1);
    // Puts the listener on the speaker, so that distance cannot be what silences the loops below.
    ears->transform().SetPosition(speaker->transform().position());
    Frames(1);
    auto heard = [&] { return ate->audioSource->effectiveGain() > 0; };
    ASSERT_TRUE(heard());

    struct Case {
        const char* what;
        // Each case brings its own way to stop and resume, and the same checks run on both. They
        // run on one slime in turn, so each resume must restore what the next case starts from.
        std::function<void()> stop, resume;
    };
    const Case cases[] = {
        {"an offer window's pause",
         [&] {
             s->Disable();
             engine::Time::SetTimeScale(0);
         },
         [&] {
             s->Enable();
             engine::Time::SetTimeScale(1);
         }},
        {"death", [&] { s->Die(); }, [&] { s->Resurrect(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.stop();
        // Frames go on while the time scale is 0; only game time stands still.
        Frames(2);
        EXPECT_FALSE(speaker->LoopsAudible());
        // The loops were never turned off, so silence has to show in the effective gain rather
        // than in their switches.
        EXPECT_FLOAT_EQ(ate->audioSource->effectiveGain(), 0.0f);
        EXPECT_FLOAT_EQ(move->audioSource->effectiveGain(), 0.0f);
        c.resume();
        // A new bite lifts the eating volume again, which may have faded by now. No second TurnOn
        // is needed after a pause or a death.
        s->Feed(0.01f, FoodType::Plant);
        Frames(2);
        EXPECT_TRUE(speaker->LoopsAudible());
        EXPECT_TRUE(heard());
    }
    speaker->EndGame();  // what Slime::EndGame tells it at the end of the round
    Frames(2);
    EXPECT_FALSE(speaker->LoopsAudible()) << "the end of the round";
    EXPECT_FLOAT_EQ(ate->audioSource->effectiveGain(), 0.0f);
}

TEST_F(SlimeSound, DeathsPlayTheSplatsInRotationWhereTheSlimeDied) {
    Slime* s = Build();
    std::vector<std::string> played;
    // Four deaths for three splats, so the last one shows the rotation coming back to the first.
    for (int death = 0; death < 4; ++death) {
        s->transform().SetPosition(Vector3(static_cast<float>(death), 0, 0));
        // Lets the speaker catch up with the moved slime before it dies, because from then on it
        // stays where it is.
        Frames(1);
        device->starts.clear();
        s->Die();
        Frames(1);
        // Neither loop was turned on in this test, so the splat is the only voice the death may
        // start.
        ASSERT_EQ(device->starts.size(), 1u);
        played.push_back(device->starts[0].clip);
        EXPECT_EQ(device->starts[0].position, Vector3(static_cast<float>(death), 0, 0));
        s->Resurrect();
    }
    EXPECT_EQ(played, (std::vector<std::string>{"slime_splat_1", "slime_splat_2", "slime_splat_3", "slime_splat_1"}));

    // The speaker can hand out and take back sources of its own only.
    Speaker* speaker = s->GetAvatarComponent<Speaker>();
    // A third source beside the two that the loops took.
    engine::AudioSource* extra = speaker->GetSeparateSource();
    EXPECT_EQ(speaker->separateSource.size(), 3u);
    auto* stranger = engine::GameObject::Create("Stranger")->AddComponent<engine::AudioSource>();
    // A source the speaker did not hand out is ignored, and its list keeps all three.
    speaker->DiscardSeparateSource(stranger);
    EXPECT_EQ(speaker->separateSource.size(), 3u);
    speaker->DiscardSeparateSource(extra);
    EXPECT_EQ(speaker->separateSource.size(), 2u);
}

}  // namespace
