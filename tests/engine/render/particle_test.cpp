/*
 * Steps particle systems through frames of known length and compares counts, ages, velocities and
 * bounds with values worked out by hand. Most tests get a system from Make, advance it with Frames
 * and read particles() back. A particle emitted during a frame ends that frame with age 0 and
 * begins to age and move in the next, so expected ages lag one step behind the frame count. The
 * final test runs no frames: it feeds JSON to the registered component reader and checks the
 * fields or the error that result.
 */
#include <gtest/gtest.h>

#include "engine/data/ComponentRegistry.h"
#include "engine/render/Camera.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/RenderWorld.h"
#include "tests/support/Fixtures.h"

using namespace engine;
using testsupport::EngineTest;

namespace {

// Gives tests a quiet system whose behaviour comes from what the configure callback switches on.
class ParticleTest : public EngineTest {
protected:
    // Built inactive and configured before it wakes, as the data loader does.
    template <class Configure>
    ParticleSystem* Make(Configure configure, const char* name = "Fx", Transform* parent = nullptr) {
        GameObject* o = engine.CreateGameObject(name, parent);
        // Has to come before AddComponent, so that the system does not wake with default settings.
        o->SetActive(false);
        auto* ps = o->AddComponent<ParticleSystem>();
        o->AddComponent<ParticleSystemRenderer>();
        // A neutral baseline: particles outlast any test that keeps this lifetime, stand still and
        // are not emitted by time, so a count or position can be traced to the one setting under
        // test.
        ps->main.startLifetime = 100;
        ps->main.startSpeed = 0;
        ps->main.simulationSpace = ParticleSystemSimulationSpace::World;
        ps->emission.rateOverTime = 0;
        ps->shape.enabled = false;
        configure(*ps);
        // Waking is the last step because playOnAwake takes effect here; a callback that sets it
        // to false would otherwise come too late.
        o->SetActive(true);
        return ps;
    }
};

TEST_F(ParticleTest, ABurstEmitsAgesMovesAndDies) {
    ParticleSystem* ps = Make([](ParticleSystem& p) {
        p.main.duration = 1;
        p.main.loop = false;
        p.main.startLifetime = 0.45f;
        p.main.startSpeed = 2;
        p.main.startSize = 0.2f;
        p.main.startColor = Color::yellow();
        p.emission.bursts = {{0.0f, 20}};
        p.shape.enabled = true;
        p.shape.shapeType = ParticleSystemShapeType::Sphere;
        // With radius 0 the particles start at the centre, so their distance from the origin is
        // speed times age.
        p.shape.radius = 0;
    });
    EXPECT_TRUE(ps->isPlaying()) << "plays on awake";
    Frames(1, 0.1);
    ASSERT_EQ(ps->particleCount(), 20);
    for (const auto& p : ps->particles()) {
        EXPECT_NEAR(p.velocity.magnitude(), 2.0f, 1e-4f);
        EXPECT_EQ(p.color, Color::yellow());
        EXPECT_FLOAT_EQ(p.size, 0.2f);
        EXPECT_FLOAT_EQ(p.age, 0.0f);
    }
    // Two steps of 0.1 after birth give age 0.2 and a distance of 2 * 0.2 = 0.4. Directions differ
    // between particles, hence the comparison of magnitudes.
    Frames(2, 0.1);
    ASSERT_EQ(ps->particleCount(), 20) << "a burst fires once per cycle";
    for (const auto& p : ps->particles()) {
        EXPECT_NEAR(p.age, 0.2f, 1e-5f);
        EXPECT_NEAR(p.position.magnitude(), 0.4f, 1e-4f);
    }
    // The age would now be 0.5, past the lifetime of 0.45, while the system has run 0.6 of its 1
    // second cycle.
    Frames(3, 0.1);
    EXPECT_EQ(ps->particleCount(), 0) << "dead at the end of their lifetime";
    EXPECT_TRUE(ps->isPlaying()) << "the cycle is still running";
    // Eleven frames make 1.1 seconds, one step past the duration, so rounding in the summed time
    // cannot leave the cycle unfinished.
    Frames(5, 0.1);
    EXPECT_FALSE(ps->isPlaying());
    EXPECT_TRUE(ps->isStopped());

    // Playing again bursts again (a level-up every time).
    ps->Play();
    Frames(1, 0.1);
    EXPECT_EQ(ps->particleCount(), 20);
}

TEST_F(ParticleTest, RateOverTimeCapAndLoopingBursts) {
    ParticleSystem* rate = Make([](ParticleSystem& p) { p.emission.rateOverTime = 4; });
    ParticleSystem* capped = Make([](ParticleSystem& p) {
        p.emission.rateOverTime = 1000;
        p.main.maxParticles = 5;
    });
    ParticleSystem* looping = Make([](ParticleSystem& p) {
        p.main.duration = 0.5f;
        p.emission.bursts = {{0.0f, 5}};
    });
    // At rate 4, a step of 0.25 yields exactly one particle per frame, five in total. The capped
    // system would emit 250 in its first frame but stops at 5. The looping one has run 1.25
    // seconds, which is two full cycles of 0.5 plus 0.25.
    Frames(5, 0.25);
    EXPECT_EQ(rate->particleCount(), 5);
    EXPECT_EQ(capped->particleCount(), 5);
    EXPECT_EQ(looping->particleCount(), 15) << "bursts at 0, 0.5 and 1.0";
    EXPECT_FLOAT_EQ(looping->time(), 0.25f);
}

TEST_F(ParticleTest, StopLetsParticlesFinishAndClearRemovesThem) {
    ParticleSystem* ps = Make([](ParticleSystem& p) {
        p.emission.rateOverTime = 4;
        p.main.startLifetime = 0.6f;
    });
    // The two particles now have ages 0.25 and 0, which fixes when each one dies after the stop.
    Frames(2, 0.25);
    ASSERT_EQ(ps->particleCount(), 2);
    ps->Stop();
    EXPECT_FALSE(ps->isPlaying());
    EXPECT_FALSE(ps->isEmitting());
    EXPECT_TRUE(ps->IsAlive());
    // Ages become 0.5 and 0.25, both still below the lifetime of 0.6.
    Frames(1, 0.25);
    EXPECT_EQ(ps->particleCount(), 2) << "no new ones, the old ones live on";
    // The older particle reaches 0.75 in the first of these frames and the younger in the second,
    // so both are needed to empty the system.
    Frames(2, 0.25);
    EXPECT_EQ(ps->particleCount(), 0);
    EXPECT_FALSE(ps->IsAlive());

    ps->Play();
    Frames(2, 0.25);
    ASSERT_EQ(ps->particleCount(), 2);
    // The first argument includes child systems; the second drops live particles at once, so the
    // count is 0 without another frame.
    ps->Stop(true, ParticleSystemStopBehavior::StopEmittingAndClear);
    EXPECT_EQ(ps->particleCount(), 0);
    EXPECT_TRUE(ps->isStopped());
}

TEST_F(ParticleTest, GravityDistanceEmissionAndSimulationSpaces) {
    ParticleSystem* falling = Make([](ParticleSystem& p) {
        p.main.gravityModifier = 1;
        p.emission.bursts = {{0.0f, 1}};
    });
    Frames(1, 0.1);
    // Gravity acts from the frame after birth: five steps of 0.1 add up to 0.5 seconds, giving
    // -9.81 * 0.5 = -4.905.
    Frames(5, 0.1);
    ASSERT_EQ(falling->particleCount(), 1);
    EXPECT_NEAR(falling->particles()[0].velocity.y, -9.81f * 0.5f, 1e-4f);

    ParticleSystem* world = Make([](ParticleSystem& p) { p.emission.rateOverDistance = 3; }, "World");
    ParticleSystem* local = Make([](ParticleSystem& p) {
        p.emission.rateOverDistance = 3;
        p.main.simulationSpace = ParticleSystemSimulationSpace::Local;
    }, "Local");
    // Run at the origin first, so that the move that follows is measured from there.
    Frames(1, 0.1);
    EXPECT_EQ(world->particleCount(), 0) << "a standing emitter leaves no trail";
    world->transform().SetPosition(Vector3(2, 0, 0));
    local->transform().SetPosition(Vector3(2, 0, 0));
    // A move of 2 units at 3 particles per unit emits 6. They are born at the emitter's new
    // position, not spread along the path: (2, 0, 0) in world space, zero in the emitter's own
    // space.
    Frames(1, 0.1);
    ASSERT_EQ(world->particleCount(), 6);
    ASSERT_EQ(local->particleCount(), 6);
    EXPECT_EQ(world->particles()[0].position, Vector3(2, 0, 0));
    EXPECT_EQ(local->particles()[0].position, Vector3::zero());
    // A nudge of 0.1 earns just 0.3 of a particle, so nothing new is emitted and the bounds show
    // what happened to the existing six.
    world->transform().SetPosition(Vector3(2.1f, 0, 0));
    local->transform().SetPosition(Vector3(2.1f, 0, 0));
    Frames(1, 0.1);
    // World particles stay where they were born; local ones ride along with the emitter.
    auto* wr = world->GetComponent<ParticleSystemRenderer>();
    auto* lr = local->GetComponent<ParticleSystemRenderer>();
    // The 0.5 is the half size that the bounds add around a particle's centre.
    EXPECT_NEAR(wr->bounds().min().x, 2.0f - 0.5f, 1e-5f);
    EXPECT_NEAR(lr->bounds().min().x, 2.1f - 0.5f, 1e-5f);
}

TEST_F(ParticleTest, SteadyEmissionAllocatesNothingAndTimeScaleZeroFreezes) {
    ParticleSystem* ps = Make([](ParticleSystem& p) {
        p.emission.rateOverTime = 50;
        p.main.startLifetime = 0.3f;
        p.main.maxParticles = 64;
    });
    // The first frame lets the system set up its storage; from here on the address and capacity
    // must stay the same.
    Frames(1);
    const auto* data = ps->particles().data();
    const size_t capacity = ps->particles().capacity();
    // Room for maxParticles is reserved up front, so growth up to the cap needs no reallocation.
    EXPECT_EQ(capacity, 64u);
    int most = 0;
    for (int i = 0; i < 300; ++i) {
        Frames(1);
        most = std::max(most, ps->particleCount());
        // An unchanged address after each frame shows that the buffer was not replaced, which a
        // capacity check at the end could miss.
        ASSERT_EQ(ps->particles().data(), data);
    }
    // At 50 per second and 0.3 seconds of life about 15 particles are alive at once; requiring
    // more than 10 proves that emission really ran.
    EXPECT_GT(most, 10);
    EXPECT_EQ(ps->particles().capacity(), capacity);

    // Slot 0 can be compared before and after because nothing dies or moves up while time stands
    // still.
    const float age = ps->particles()[0].age;
    engine.time.timeScale = 0;
    Frames(10);
    EXPECT_FLOAT_EQ(ps->particles()[0].age, age);
}

TEST_F(ParticleTest, PlayReachesChildSystemsAndDisablingEmptiesASystem) {
    ParticleSystem* parent = Make([](ParticleSystem& p) {
        p.main.playOnAwake = false;
        p.emission.rateOverTime = 4;
    }, "Die");
    ParticleSystem* child = Make([](ParticleSystem& p) {
        p.main.playOnAwake = false;
        p.emission.rateOverTime = 4;
    }, "Drops", &parent->transform());
    EXPECT_FALSE(parent->isPlaying());
    parent->Play(false);
    EXPECT_FALSE(child->isPlaying());
    // The parent is already playing here, yet the call must still reach the child; the default
    // argument includes children.
    parent->Play();
    EXPECT_TRUE(child->isPlaying());
    Frames(2, 0.25);
    EXPECT_EQ(child->particleCount(), 2);

    // The child goes inactive with its parent, so both lose their particles.
    parent->gameObject().SetActive(false);
    EXPECT_EQ(parent->particleCount(), 0);
    EXPECT_EQ(child->particleCount(), 0);
    Frames(2, 0.25);
    parent->gameObject().SetActive(true);
    // playOnAwake is false, so this is the remembered playing state and not a fresh start on
    // waking.
    EXPECT_TRUE(parent->isPlaying()) << "a playing system resumes when its object comes back";
    Frames(1, 0.25);
    // One frame's worth at rate 4: the two frames spent inactive are not made up for, or there
    // would be 3.
    EXPECT_EQ(parent->particleCount(), 1);
}

TEST_F(ParticleTest, ParticlesAreVisibleOnlyWhileAliveInView) {
    engine.screen.width = engine.screen.height = 100;
    engine.CreateGameObject("Cam")->AddComponent<Camera>();
    ParticleSystem* ps = Make([](ParticleSystem& p) {
        p.main.playOnAwake = false;
        p.main.startLifetime = 0.2f;
    });
    ps->transform().SetPosition(Vector3(0, 0, 10));
    auto* r = ps->GetComponent<ParticleSystemRenderer>();
    Frames(1, 0.1);
    EXPECT_FALSE(r->isVisible()) << "no particles, nothing drawn";
    // Works on a system that is not playing, and the particles exist before the next frame runs.
    // Visibility follows a frame later.
    ps->Emit(3);
    EXPECT_EQ(ps->particleCount(), 3);
    Frames(1, 0.1);
    EXPECT_TRUE(r->isVisible());
    // The age goes from 0.1 to 0.3, past the lifetime of 0.2.
    Frames(2, 0.1);
    EXPECT_EQ(ps->particleCount(), 0);
    EXPECT_FALSE(r->isVisible());
}

TEST_F(ParticleTest, OwnRandomSequencePerSeedAndTheGameGeneratorUntouched) {
    auto configure = [](ParticleSystem& p) {
        // Both systems get the same seed, so their particles must match one by one; drawing from a
        // generator they shared would make the sequences differ.
        p.randomSeed = 7;
        p.emission.bursts = {{0.0f, 8}};
        p.main.startSpeed = MinMaxValue(1, 3);
        p.shape.enabled = true;
        p.shape.shapeType = ParticleSystemShapeType::Cone;
    };
    const Random::State before = Random::GetState();
    ParticleSystem* a = Make(configure, "A");
    ParticleSystem* b = Make(configure, "B");
    Frames(1);
    // Emission must not consume numbers from the global generator, or adding an effect would
    // change the game's own random results.
    EXPECT_EQ(Random::GetState(), before);
    ASSERT_EQ(a->particleCount(), 8);
    for (int i = 0; i < 8; ++i) {
        const auto& pa = a->particles()[static_cast<size_t>(i)];
        EXPECT_EQ(pa.velocity, b->particles()[static_cast<size_t>(i)].velocity);
        EXPECT_GE(pa.velocity.magnitude(), 1.0f - 1e-4f);
        EXPECT_LE(pa.velocity.magnitude(), 3.0f + 1e-4f);
        EXPECT_GE(Vector3::Angle(pa.velocity, Vector3::up()), 0.0f);
        // The callback sets no angle, so 25 degrees is the cone's default, measured from the up
        // axis.
        EXPECT_LE(Vector3::Angle(pa.velocity, Vector3::up()), 25.0f + 1e-3f) << "inside the cone";
    }
}

TEST(ParticleDataTest, ReadsModulesAndRefusesBadValues) {
    Engine engine;
    GameObject* o = engine.CreateGameObject("Fx");
    auto* ps = o->AddComponent<ParticleSystem>();
    const ComponentType* type = ComponentRegistry::Get().Find("ParticleSystem");
    ASSERT_NE(type, nullptr);
    ReadContext ctx{"fx.json", "/components/0", nullptr};
    // A pair such as [0.4, 0.8] fills the min and max of a range, enum values are given by name,
    // and modules are nested objects.
    type->read(*ps, Json::parse(R"({"main": {"duration": 1, "loop": false, "startLifetime": [0.4, 0.8],
        "startColor": "#ff0000", "simulationSpace": "World", "maxParticles": 64, "playOnAwake": false},
        "emission": {"rateOverDistance": 3, "bursts": [{"time": 0, "count": 24}]},
        "shape": {"shapeType": "Hemisphere", "radius": 0.3}})"), ctx);
    EXPECT_FALSE(ps->main.loop);
    EXPECT_FLOAT_EQ(ps->main.startLifetime.min, 0.4f);
    EXPECT_FLOAT_EQ(ps->main.startLifetime.max, 0.8f);
    EXPECT_EQ(ps->main.startColor, Color::red());
    EXPECT_EQ(ps->main.simulationSpace, ParticleSystemSimulationSpace::World);
    ASSERT_EQ(ps->emission.bursts.size(), 1u);
    EXPECT_EQ(ps->emission.bursts[0].count, 24);
    EXPECT_EQ(ps->shape.shapeType, ParticleSystemShapeType::Hemisphere);

    struct Bad {
        const char* json;
        const char* path;
        const char* message;
    };
    // Field errors extend the context path down to the field, but a bad burst is reported at its
    // list element, /emission/bursts/0, since its values are judged together.
    const Bad bad[] = {
        {R"({"main": {"duration": 0}})", "/components/0/main/duration", "more than 0"},
        {R"({"main": {"startSize": [2, 1]}})", "/components/0/main/startSize", "min <= max"},
        {R"({"main": {"startLifetime": 0}})", "/components/0/main/startLifetime", "more than 0"},
        {R"({"main": {"maxParticles": -1}})", "/components/0/main/maxParticles", "0 to 100000"},
        {R"({"shape": {"shapeType": "Donut"}})", "/components/0/shape/shapeType", "unknown value 'Donut'"},
        {R"({"emission": {"bursts": [{"time": -1, "count": 3}]}})", "/components/0/emission/bursts/0", "a burst has"},
        {R"({"emission": {"rate": 3}})", "/components/0/emission/rate", "unknown field 'rate'"},
    };
    for (const Bad& b : bad) {
        try {
            type->read(*ps, Json::parse(b.json), ctx);
            // Unlike FAIL, this does not leave the test, so the remaining cases still run.
            ADD_FAILURE() << b.json;
        } catch (const DataError& e) {
            EXPECT_EQ(e.jsonPath, b.path) << e.what();
            EXPECT_NE(e.message.find(b.message), std::string::npos) << e.what();
        }
    }
}

}  // namespace
