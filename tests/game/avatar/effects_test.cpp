// Body effects: the material properties they write over time (wobble, squash, colour), the
// particles, the leader's crown, blinking eyes, the magnet and the two small scene helpers.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/physics/Collider.h"
#include "engine/physics/Rigidbody.h"
#include "engine/render/ParticleSystem.h"
#include "game/avatar/Move.h"
#include "game/avatar/effects/Coloration.h"
#include "game/avatar/effects/Crown.h"
#include "game/avatar/effects/Effects.h"
#include "game/avatar/effects/Eyes.h"
#include "game/avatar/effects/FlatAnim.h"
#include "game/avatar/effects/Magnet.h"
#include "game/avatar/effects/RotateObject.h"
#include "game/avatar/effects/Shift.h"
#include "game/avatar/effects/TestSlimeBend.h"
#include "game/city/FoodStuff.h"
#include "tests/game/avatar/SlimeTestSupport.h"
#include "tests/support/Fixtures.h"

using namespace slimetest;
using engine::Color;
using engine::Vector3;
using engine::Vector4;
using namespace Zelvo::Avatar;

namespace {

// A looping system emits 10 particles a second, while a one-shot emits nothing over time and
// releases one burst of 10 at its start. Particles live half a second, so a count taken within
// that time still includes earlier bursts.
engine::ParticleSystem* Particles(const char* name, engine::Transform* parent, bool loop) {
    engine::GameObject* o = engine::GameObject::Create(name, parent);
    auto* p = o->AddComponent<engine::ParticleSystem>();
    p->main.playOnAwake = false;
    p->main.loop = loop;
    p->main.duration = 1;
    p->main.startLifetime = 0.5f;
    p->emission.rateOverTime = loop ? 10.0f : 0.0f;
    if (!loop) p->emission.bursts = {engine::ParticleBurst{0, 10}};
    o->AddComponent<engine::ParticleSystemRenderer>();
    // Added to an active object, it started at once: as authored, it waits to be played.
    p->Stop(true, engine::ParticleSystemStopBehavior::StopEmittingAndClear);
    return p;
}

// A size-1 slime (speed 4) with Move (no agent), Shift and FlatAnim on its body, particle effects
// with a half-transparent trail material, a crown and a fixed or random colour. Not initialised.
struct Rig {
    Slime* slime;
    Shift* shift;
    FlatAnim* flat;
    Effects* effects;
    Crown* crown;
    Coloration* coloration;
    engine::Renderer* body;
};

// Only assembles the objects, so a test can choose the colour before Initialize passes it on.
// Shift and FlatAnim must sit on the renderer's own object, since the tests read their results
// from that renderer's material. The three particle systems are children of the Effects object,
// which is the parent the death splash has to return to.
Rig Build(const std::string& name, bool randomColor = false, const Color& color = Color(0.2f, 0.6f, 0.4f, 1)) {
    Rig r{};
    r.slime = BuildBareSlime(name);
    engine::GameObject& root = r.slime->gameObject();
    root.AddComponent<Move>();
    r.coloration = root.AddComponent<Coloration>();
    r.coloration->RandomColor = randomColor;
    r.coloration->color = color;
    engine::GameObject& body = r.slime->slimeRenderer->gameObject();
    r.body = r.slime->slimeRenderer;
    r.shift = body.AddComponent<Shift>();
    r.flat = body.AddComponent<FlatAnim>();
    engine::GameObject* fx = engine::GameObject::Create("Effects", &root.transform());
    r.effects = fx->AddComponent<Effects>();
    r.effects->slimeTrail = Particles("Trail", &fx->transform(), true);
    r.effects->levelUp = Particles("LevelUp", &fx->transform(), false);
    r.effects->die = Particles("Die", &fx->transform(), false);
    r.effects->trailMaterial = std::make_shared<engine::Material>("Unlit");
    // White with alpha 0.6 keeps the two sources apart: in the tinted copies the red, green and
    // blue must come from the slime and the 0.6 from this material.
    r.effects->trailMaterial->SetColor(Color(1, 1, 1, 0.6f));
    engine::GameObject* crown = engine::GameObject::Create("Crown", &root.transform());
    r.crown = crown->AddComponent<Crown>();
    return r;
}

// Goes on from Build to a slime in play: Initialize first, then Enable. Tests that need another
// colour, or a seeded random one, call Build and Initialize themselves.
Rig Ready(const std::string& name) {
    Rig r = Build(name);
    r.slime->Initialize(name, FiveLevels());
    r.slime->Enable();
    return r;
}

using BodyEffects = testsupport::EngineTest;

TEST_F(BodyEffects, TheWobbleIntegratesWithThePhysicsStepClampedToItsRange) {
    struct Case {
        float step, clamped;
    };
    // The step is held between 0.0166 and 0.02, so the cases cover one value above the range, one
    // below it and one inside it that must pass unchanged.
    for (const Case c : {Case{0.033f, 0.02f}, Case{0.01f, 0.0166f}, Case{0.018f, 0.018f}}) {
        SCOPED_TRACE(c.step);
        engine::Engine fresh;
        fresh.time.fixedDeltaTime = c.step;
        Rig r = Ready("Wobbly");
        // The point has to start on the slime at the origin; the jump of one unit below is then
        // the whole distance that pulls on it.
        ASSERT_EQ(r.shift->shiftPoint, Vector3::zero());
        r.slime->transform().SetPosition(Vector3(1, 0, 0));
        fresh.Step(c.step);  // exactly one physics step
        // The pull uses the raw step, and only moving the point and damping the speed use the
        // clamped one. For 0.018, v is 6 × 0.072 = 0.432, the point moves 0.432 × 0.018 =
        // 0.007776, and the speed drops to about 0.4246. The point moves by the speed before
        // damping, so swapping those two steps would change the result.
        const float v = 6 * (1 * c.step * 4);
        EXPECT_NEAR(r.shift->shiftPoint.x, v * c.clamped, 1e-6f);
        EXPECT_NEAR(r.shift->vectorSpeedShift.x, v - v * 0.95f * c.clamped, 1e-6f);
        // "_Shift" is the point in the slime's local space: behind it, here.
        const Vector4 written = r.body->material()->GetVector("_Shift");
        // The slime stands at x = 1, so the world position becomes local by subtracting 1:
        // 0.007776 turns into about -0.9922.
        EXPECT_NEAR(written.x, v * c.clamped - 1, 1e-6f);
        EXPECT_FLOAT_EQ(written.y, 0);
        EXPECT_FLOAT_EQ(written.w, 0);
    }
}

TEST_F(BodyEffects, TheWobbleSettlesOnAStandingSlimeAndResetsWhenSwitched) {
    Rig r = Ready("Wobbly");
    r.slime->transform().SetPosition(Vector3(0, 0, 2));
    Frames(10, 0.02);
    const float swing = (r.shift->shiftPoint - Vector3(0, 0, 2)).magnitude();
    EXPECT_GT(swing, 0.05f) << "the point lags behind";
    // A thousand steps of 0.02 s give the swing 20 seconds to die out; what may remain is 0.002
    // units.
    Frames(1000, 0.02);
    EXPECT_LT((r.shift->shiftPoint - Vector3(0, 0, 2)).magnitude(), 0.002f);

    r.slime->transform().SetPosition(Vector3(3, 0, 0));
    // Two steps leave the point in mid-swing with some speed, so the checks after switching off
    // see a real reset. The point must jump to the slime, the speed must become zero and the
    // material must be left without any offset.
    Frames(2, 0.02);
    r.shift->SetEnabled(false);
    EXPECT_EQ(r.shift->shiftPoint, Vector3(3, 0, 0));
    EXPECT_EQ(r.shift->vectorSpeedShift, Vector3::zero());
    EXPECT_EQ(r.body->material()->GetVector("_Shift"), Vector4(0, 0, 0, 0));
}

TEST_F(BodyEffects, TheSquashFollowsTheHopAndBigSlimesSquashLess) {
    Rig r = Ready("Squashy");
    Move& move = *r.slime->Move;
    struct Case {
        float tile, factor, value, maxValue, expected;
    };
    const Case cases[] = {
        {1, 0, 1, 12, 0.546875f},   // standing: 0.5 + 0.5 × 0.1 × 0.9375
        {0, 0, 1, 12, 0.453125f},   // top of a standing hop
        {1, 1, 1, 12, 0.96875f},    // running: the large amplitude
        {0, 1, 1, 12, 0.03125f},
        {1, 0, 12, 12, 0.5125f},    // at MaxValue a quarter of the amplitude is left
        {0.5f, 1, 6, 12, 0.5f},     // halfway through the hop the body is round
    };
    for (const Case& c : cases) {
        move.Tile = c.tile;
        move.NormalizeSpeed = c.factor;
        // FlatAnim keeps its own smoothed copy of the speed factor. Setting both to the same
        // number leaves nothing to blend, so the result doesn't depend on frame time.
        r.flat->flatten = c.factor;  // settled
        r.slime->Size->Value = c.value;
        r.slime->Size->MaxValue = c.maxValue;
        // Called directly instead of running a frame, so the Tile set by hand is the one that gets
        // used.
        r.flat->TileAnim();
        EXPECT_NEAR(r.body->material()->GetFloat("_Flatten"), c.expected, 1e-6f)
            << c.tile << " " << c.factor << " " << c.value;
    }

    // Over time: starting to run blends from the small to the large amplitude at 4 per second.
    r.flat->flatten = 0;
    move.NormalizeSpeed = 1;
    float previousFlatten = 0;
    for (int i = 0; i < 30; ++i) {
        Frames(1);
        // Each frame closes 4/60 of the gap that is left, so the blend slows as it nears 1: 0.0667
        // after one frame, 0.1289 after two and about 0.87 after all thirty.
        const float f = previousFlatten + (1 - previousFlatten) * 4.0f / 60.0f;
        EXPECT_NEAR(r.flat->flatten, f, 1e-5f);
        // The last case above leaves Value at 6 and MaxValue at 12, which makes this factor 0.625.
        // The 12 written here has to match that MaxValue.
        const float rr = 1 - 0.75f * r.slime->Size->Value / 12;
        const float expected = 0.5f + (move.Tile - 0.5f) * (0.1f + 0.9f * f) * rr;
        EXPECT_NEAR(r.body->material()->GetFloat("_Flatten"), expected, 1e-5f) << "frame " << i;
        previousFlatten = f;
    }
}

TEST_F(BodyEffects, AFixedColourReachesTheSlimeTheBodyAndTheTrail) {
    const Color mint(0.48f, 0.88f, 0.71f, 1);
    Rig r = Build("Mint", false, mint);
    // There is no Enable here: Initialize alone must hand the colour to the slime, the body
    // material and the trail, and start the trail.
    r.slime->Initialize("Mint", FiveLevels());
    EXPECT_EQ(r.slime->color, mint);
    EXPECT_EQ(r.body->material()->GetColor("_SlimeColor"), mint);
    EXPECT_EQ(r.effects->slimeTrail->main.startColor, mint);
    auto* trail = r.effects->slimeTrail->GetComponent<engine::ParticleSystemRenderer>();
    EXPECT_TRUE(Color::Approximately(trail->material()->color(), Color(mint.r, mint.g, mint.b, 0.6f)));
    EXPECT_NE(trail->material(), r.effects->trailMaterial) << "a copy, the authored material stays white";
    EXPECT_EQ(r.effects->trailMaterial->color(), Color(1, 1, 1, 0.6f));
    EXPECT_TRUE(r.effects->slimeTrail->isPlaying());
}

TEST_F(BodyEffects, ARandomColourIsAFullySaturatedHueFromTheGamesGenerator) {
    engine::Random::InitState(42);
    const Color expected = Color::HSVToRGB(engine::Random::value(), 1, 1);
    // Seeding again replays the draw that gave the expected colour. This works only while nothing
    // in Build or Initialize takes a number from the generator before the colour does.
    engine::Random::InitState(42);
    Rig a = Build("A", true);
    a.slime->Initialize("A", FiveLevels());
    EXPECT_TRUE(Color::Approximately(a.slime->color, expected));
    EXPECT_FLOAT_EQ(a.slime->color.a, 1);
    // At full saturation and full value the strongest channel of any hue is 1 and the weakest is
    // 0, so these two checks hold whatever the seed gives.
    EXPECT_NEAR(a.slime->color.maxColorComponent(), 1.0f, 1e-6f);
    EXPECT_NEAR(std::min({a.slime->color.r, a.slime->color.g, a.slime->color.b}), 0.0f, 1e-6f);
    Rig b = Build("B", true);
    b.slime->Initialize("B", FiveLevels());
    EXPECT_FALSE(Color::Approximately(a.slime->color, b.slime->color));
    // Each slime needs a material of its own; with a shared one, colouring B would repaint A,
    // which the last check would show.
    EXPECT_NE(a.body->material(), b.body->material());
    EXPECT_TRUE(Color::Approximately(a.body->material()->GetColor("_SlimeColor"), a.slime->color));
}

TEST_F(BodyEffects, LevelUpStarsAndADeathSplashThatOutlivesTheSlime) {
    Rig r = Ready("Pop");
    engine::ParticleSystem* splash = r.effects->die.get();
    engine::Transform* effectsObject = &r.effects->transform();
    EXPECT_FALSE(r.effects->levelUp->isPlaying());
    r.slime->Feed(10, FoodType::Building);  // level 2
    EXPECT_TRUE(r.effects->levelUp->isPlaying());
    Frames(1);
    const int stars = r.effects->levelUp->particleCount();
    EXPECT_GT(stars, 0);
    r.slime->Feed(20, FoodType::Building);  // level 3 while the first burst is still out
    Frames(1);
    // The first burst is only a frame or so old and its particles live 0.5 s, so both bursts
    // count. Clearing the system before replaying it would leave just one.
    EXPECT_EQ(r.effects->levelUp->particleCount(), 2 * stars) << "every level-up gets its own stars";

    r.slime->transform().SetPosition(Vector3(4, 0, -3));
    Frames(1);
    r.slime->Die();
    // The splash is moved out to the scene root, because a child of an inactive object is inactive
    // too and would vanish with the slime.
    EXPECT_EQ(splash->transform().parent(), nullptr);
    EXPECT_TRUE(splash->gameObject().activeInHierarchy()) << "keeps playing while the slime is gone";
    EXPECT_TRUE(splash->isPlaying());
    EXPECT_TRUE(Vector3::Approximately(splash->transform().position(), Vector3(4, 0, -3), 1e-5f));
    EXPECT_EQ(splash->main.startColor, r.slime->color);
    auto* drops = splash->GetComponent<engine::ParticleSystemRenderer>();
    EXPECT_TRUE(Color::Approximately(drops->material()->color(), r.slime->color.WithAlpha(0.6f)));
    Frames(3);
    EXPECT_GT(splash->particleCount(), 0);

    r.slime->Resurrect();
    // Coming back to life puts the splash under the Effects object again with a neutral local
    // position and scale, ready to follow the slime until the next death.
    EXPECT_EQ(splash->transform().parent(), effectsObject);
    EXPECT_EQ(splash->transform().localPosition(), Vector3::zero());
    EXPECT_EQ(splash->transform().localScale(), Vector3::one());

    // A splash still out in the world goes when the slime is destroyed.
    r.slime->Die();
    // After Die the splash is no longer below the slime, so destroying the slime's hierarchy
    // doesn't reach it and it needs removing separately. The Ref turns false once its target is
    // gone, which a raw pointer could not show.
    engine::Ref<engine::ParticleSystem> out(splash);
    engine::Destroy(&r.slime->gameObject());
    Frames(2);
    EXPECT_FALSE(out);
}

TEST_F(BodyEffects, TheCrownShowsOnlyWhileTheSlimeLeadsAndRidesTheWobble) {
    Rig r = Ready("King");
    engine::GameObject& crown = r.crown->gameObject();
    EXPECT_FALSE(crown.activeSelf()) << "hidden until the place first becomes 0";
    std::vector<bool> shown;
    // Place 0 is the lead. It comes up twice, between other places, so the crown has to appear and
    // disappear more than once.
    for (int place : {3, 0, 2, 0, 1}) {
        r.slime->SetPlace(place);
        Frames(1);
        shown.push_back(crown.activeSelf());
    }
    EXPECT_EQ(shown, (std::vector<bool>{false, true, false, true, false}));

    r.slime->SetPlace(0);
    r.slime->transform().SetPosition(Vector3(2, 0, 0));
    Frames(3, 0.02);
    // The crown takes the world position of the wobble point, not that of the slime, so after
    // three steps it is still on its way to x = 2.
    EXPECT_TRUE(Vector3::Approximately(crown.transform().position(), r.shift->shiftPoint, 1e-5f));
    EXPECT_LT(crown.transform().position().x, 2.0f) << "it lags behind the body";
}

TEST_F(BodyEffects, EyesStayOpenTwoToSevenSecondsAndBlinkForATenth) {
    engine::Random::InitState(5);
    engine::GameObject* o = engine::GameObject::Create("Eyes");
    auto* renderer = o->AddComponent<engine::MeshRenderer>();
    auto* eyes = o->AddComponent<Eyes>();
    eyes->eyasMesh = renderer;
    eyes->open = std::make_shared<engine::Material>("Standard");
    eyes->close = std::make_shared<engine::Material>("Standard");
    const double dt = 1.0 / 60;
    std::vector<std::pair<bool, double>> phases;  // open?, seconds
    bool wasOpen = true;
    double since = 0, t = 0;
    // One minute of frames. Even the longest cycle, 7 s open and 0.1 s shut plus a frame for each,
    // takes about 7.13 s, so at least eight full cycles fit and the minimum of ten phases is met
    // for any seed.
    for (int i = 0; i < 60 * 60; ++i) {
        Frames(1, dt);
        t += dt;
        ASSERT_EQ(renderer->sharedMaterial(), eyes->opened ? eyes->open : eyes->close);
        if (eyes->opened != wasOpen) {
            // A phase is stored only when it ends, so the one still running after the last frame
            // is never measured. The eyes start open, which makes the even entries the open ones.
            phases.emplace_back(wasOpen, t - since);
            since = t;
            wasOpen = eyes->opened;
        }
    }
    ASSERT_GE(phases.size(), 10u);
    for (size_t i = 0; i < phases.size(); ++i) {
        const auto& [open, length] = phases[i];
        EXPECT_EQ(open, i % 2 == 0);
        // Each phase ends at the first frame after its timer runs out.
        if (open) {
            EXPECT_GE(length, 2.0 - 1e-6);
            EXPECT_LE(length, 7.0 + dt + 1e-6);
        } else {
            EXPECT_GE(length, 0.1 - 1e-6);
            EXPECT_LE(length, 0.1 + dt + 1e-6);
        }
    }
}

// A pedestrian or car stand-in: moving food that is not static food.
class Walker : public Food {
public:
    float eatenSize = 1;
    void LogicUpdate() override {}
    void LogicFixedUpdate() override {}
    bool FoodEaten() override { return false; }
    void Digestion() override {}
    float EatPoint() override { return 1; }
    void Die() override { gameObject().SetActive(false); }
    float GetEatenSize() override { return eatenSize; }
};

class MagnetTest : public testsupport::EngineTest {
protected:
    Slime* slime = nullptr;
    Magnet* magnet = nullptr;

    // The floor box is one unit high and centred at -0.5, so its top lies at y = 0. The sphere
    // collider is deliberately left as a solid one here, since the test expects Magnet to have
    // made it a trigger.
    void SetUp() override {
        engine::GameObject* floor = engine::GameObject::Create("Floor");
        floor->layer = 6;
        floor->transform().SetPosition(Vector3(0, -0.5f, 0));
        floor->AddComponent<engine::BoxCollider>()->SetSize(Vector3(60, 1, 60));
        slime = BuildBareSlime("Magnetic");
        engine::GameObject* m = engine::GameObject::Create("Magnet", &slime->transform());
        m->layer = 9;
        m->transform().SetLocalPosition(Vector3(0, 0.5f, 0));
        m->AddComponent<engine::Rigidbody>()->SetIsKinematic(true);
        m->AddComponent<engine::SphereCollider>()->SetRadius(3);
        magnet = m->AddComponent<Magnet>();
        slime->Level = 2;  // size 2
        slime->Initialize("Magnetic", FiveLevels());
        slime->Enable();
    }

    FoodStuff* Box(const char* name, float size, const Vector3& at) {
        engine::GameObject* o = engine::GameObject::Create(name);
        o->layer = 8;
        o->transform().SetPosition(at);
        o->AddComponent<engine::BoxCollider>()->SetSize(Vector3(size, size, size));
        auto* f = o->AddComponent<FoodStuff>();
        f->Initialize();
        return f;
    }

    // The body is kinematic, so gravity doesn't move it and a change of position comes from the
    // magnet or the test. The type goes on the FoodPreset before Walker is added and initialised.
    Walker* Mover(const char* name, FoodType type, float eatenSize, const Vector3& at) {
        engine::GameObject* o = engine::GameObject::Create(name);
        o->layer = 10;
        o->transform().SetPosition(at);
        o->AddComponent<engine::Rigidbody>()->SetIsKinematic(true);
        o->AddComponent<engine::BoxCollider>()->SetSize(Vector3(0.4f, 0.4f, 0.4f));
        o->AddComponent<FoodPreset>()->foodType = type;
        auto* w = o->AddComponent<Walker>();
        w->eatenSize = eatenSize;
        w->Initialize();
        return w;
    }

    bool Listed(const Food* f) const {
        for (const auto& ref : magnet->magnetedFood)
            if (ref.get() == f) return true;
        return false;
    }
};

TEST_F(MagnetTest, PullsInWhatTheSlimeCanEatAndNeverASlime) {
    EXPECT_TRUE(magnet->GetComponent<engine::SphereCollider>()->isTrigger());
    FoodStuff* crumb = Box("Crumb", 0.4f, Vector3(2, 0.2f, 0));
    // The centre is 4 units away, but a box 5 wide reaches to z = -1.5, well inside the magnet's
    // radius of 3.
    FoodStuff* tower = Box("Tower", 5, Vector3(0, 2.5f, -4));
    Walker* kid = Mover("Kid", FoodType::Human, 1.5f, Vector3(-2, 0.2f, 0));
    Walker* giant = Mover("Giant", FoodType::Human, 9, Vector3(0, 0.2f, 2));
    Walker* cab = Mover("Cab", FoodType::Car, 1, Vector3(1.5f, 0.2f, 1.5f));
    Slime* other = BuildSlime("Other", 1, FiveLevels(), Vector3(0, 0, -2));
    engine::GameObject* otherBody = engine::GameObject::Create("OtherTouch", &other->transform());
    otherBody->layer = 9;
    otherBody->AddComponent<engine::Rigidbody>()->SetIsKinematic(true);
    otherBody->AddComponent<engine::SphereCollider>();
    otherBody->AddComponent<FoodSlime>()->mySlime = other;

    // Contacts list food whether or not the slime is playing; the pull runs only while it is.
    slime->Disable();
    Frames(1, 0.02);
    EXPECT_TRUE(Listed(crumb));
    EXPECT_TRUE(Listed(tower)) << "static food in play is listed whatever its size";
    EXPECT_TRUE(Listed(kid));
    EXPECT_FALSE(Listed(giant)) << "a pedestrian the slime cannot eat is never listed";
    EXPECT_TRUE(Listed(cab));
    // The four are crumb, tower, kid and cab, so the count also proves that the other slime's
    // touch volume, only 2 units away, was left out.
    EXPECT_EQ(magnet->magnetedFood.size(), 4u);
    slime->Enable();
    Frames(1, 0.02);
    EXPECT_FALSE(Listed(tower)) << "dropped after the pass: too big to eat";
    EXPECT_EQ(magnet->magnetedFood.size(), 3u);

    // Each frame a listed food covers the fraction frame time of its gap to the magnet.
    const Vector3 centre = magnet->transform().position();
    const Vector3 kidBefore = kid->transform().position();
    Frames(1, 0.02);
    // With a frame of 0.02 s a gap of 2 units shrinks by 0.04. Sixty such frames leave 0.98^60,
    // about 30 percent, so the cab's 2.14 units fall to roughly 0.64, under the limit of 1 checked
    // below.
    EXPECT_NEAR((kid->transform().position() - (kidBefore + (centre - kidBefore) * 0.02f)).magnitude(), 0.0f, 1e-5f);
    Frames(60, 0.02);
    EXPECT_LT((cab->transform().position() - centre).magnitude(), 1.0f);
    EXPECT_LT((crumb->transform().position() - centre).magnitude(), 1.5f);

    // A listed food that leaves play is dropped; one that merely leaves the volume is kept.
    cab->gameObject().SetActive(false);
    Frames(1, 0.02);
    EXPECT_FALSE(Listed(cab));
    kid->transform().SetPosition(Vector3(20, 0.2f, 0));
    Frames(1, 0.02);
    EXPECT_TRUE(Listed(kid));
}

TEST(SceneHelpers, RotateObjectSpinsAboutTheWorldAxes) {
    engine::Engine e;
    engine::GameObject* parent = engine::GameObject::Create("Tilted");
    parent->transform().SetRotation(engine::Quaternion::Euler(0, 0, 90));
    engine::GameObject* o = engine::GameObject::Create("Spinner", &parent->transform());
    auto* spin = o->AddComponent<RotateObject>();
    spin->Speed = 90;
    // Sixty steps of 1/60 s at a speed of 90 add up to 90 degrees.
    for (int i = 0; i < 60; ++i) e.Step(1.0 / 60);
    // A quarter turn about world up, whatever the parent's tilt.
    const engine::Quaternion expected = engine::Quaternion::Euler(0, 90, 0) * engine::Quaternion::Euler(0, 0, 90);
    EXPECT_TRUE(engine::Quaternion::Approximately(o->transform().rotation(), expected));
}

TEST(SceneHelpers, TestSlimeBendWritesTheTurnAndTheOffset) {
    engine::Engine e;
    engine::GameObject* o = engine::GameObject::Create("Bend");
    auto* renderer = o->AddComponent<engine::MeshRenderer>();
    renderer->SetSharedMaterial(std::make_shared<engine::Material>("SlimeBend"));
    auto* bend = o->AddComponent<TestSlimeBend>();
    bend->meshRenderer = renderer;
    const float rad = 0.017453292f;
    // Both signs are needed because the offset has a separate form for negative angles.
    for (float degree : {30.0f, -30.0f}) {
        bend->degree = degree;
        e.Step(1.0 / 60);
        const engine::Material& m = *renderer->material();
        const float c = std::cos(degree * rad), s = std::sin(degree * rad);
        EXPECT_EQ(m.GetVector("_M0"), Vector4(c, 0, s, 0));
        EXPECT_EQ(m.GetVector("_M2"), Vector4(std::cos((degree + 90) * rad), 0, std::sin((degree + 90) * rad), 0));
        // At 30 degrees c is 0.866 and s is 0.5, giving an offset of (0.134, 0, -0.5, 0); at -30
        // it is (-0.134, 0, -0.5, 0). Only x changes sign, and zero degrees belongs to the first
        // form.
        EXPECT_EQ(m.GetVector("_Add"), degree >= 0 ? Vector4(1 - c, 0, -s, 0) : Vector4(c - 1, 0, s, 0));
    }
}

}  // namespace
