#include <gtest/gtest.h>

#include <random>

#include "tests/engine/physics/PhysicsTestSupport.h"

using namespace engine;
using physicstest::PhysicsTest;
using physicstest::TriggerLog;
using Log = std::vector<std::string>;

namespace {

struct RowCase {
    const char* name;
    bool sphereIsTrigger;  // otherwise the boxes are the triggers
    bool kinematicBody;    // the sphere carries a kinematic body (else it is a static collider moved by hand)
};

class PhysicsTriggerRow : public PhysicsTest, public ::testing::WithParamInterface<RowCase> {};

}  // namespace

TEST_P(PhysicsTriggerRow, OneEnterAndOneExitPerBoxInOrder) {
    const RowCase& c = GetParam();
    for (int i = 0; i < 5; ++i) {
        GameObject* box = Make("B" + std::to_string(i), {3.0f * i, 0, 0});
        AddBox(box, {1, 1, 1}, !c.sphereIsTrigger);
        Listen(box);
    }
    GameObject* sphere = Make("S", {-3, 0, 0});
    AddSphere(sphere, 0.5f, c.sphereIsTrigger);
    if (c.kinematicBody) AddBody(sphere, true);
    Listen(sphere);

    for (int i = 1; i <= 180; ++i) {
        sphere->transform().SetPosition({-3 + 0.1f * i, 0, 0});
        Steps(1);
    }
    Log expected;
    for (int i = 0; i < 5; ++i) {
        std::string b = "B" + std::to_string(i);
        // Boxes were enabled first, so their side hears each event first.
        expected.insert(expected.end(), {b + " enter S", "S enter " + b, b + " exit S", "S exit " + b});
    }
    EXPECT_EQ(log, expected);
}

INSTANTIATE_TEST_SUITE_P(Variants, PhysicsTriggerRow,
                         ::testing::Values(RowCase{"StaticTriggerSphere", true, false},
                                           RowCase{"KinematicTriggerSphere", true, true},
                                           RowCase{"SolidSphereThroughTriggerBoxes", false, false},
                                           RowCase{"KinematicSolidSphereThroughTriggerBoxes", false, true}),
                         [](const ::testing::TestParamInfo<RowCase>& info) { return std::string(info.param.name); });

TEST_F(PhysicsTest, TriggerThatGrowsWithItsScaleReachesFarther) {
    GameObject* root = Make("Root", {0, 0, 0});
    GameObject* eye = Make("Eye", {0, 0, 0}, 0, &root->transform());
    AddSphere(eye, 0.5f, true);
    Listen(eye);
    AddBox(Make("B", {2, 0, 0}), {1, 1, 1});  // spans x 1.5 .. 2.5

    Steps(2);
    EXPECT_TRUE(log.empty());
    eye->transform().SetLocalScale({2.5f, 1, 1});  // radius 1.25: not yet
    Steps(1);
    EXPECT_TRUE(log.empty());
    root->transform().SetLocalScale({1.2f, 1.2f, 1.2f});  // lossy 3 on x: radius 1.5 touches the face
    Steps(1);
    EXPECT_EQ(log, (Log{"Eye enter B"}));
    eye->transform().SetLocalScale({1, 1, 1});
    Steps(1);
    EXPECT_EQ(log, (Log{"Eye enter B", "Eye exit B"}));
}

namespace {

enum class Ending { DeactivatePartner, DisablePartnerCollider, DestroyPartner, DestroyPartnerNow, DeactivateTrigger,
                    DisableTriggerCollider };

struct EndCase {
    const char* name;
    Ending ending;
    bool immediate;  // the exit is there as soon as the call returns (else: by the end of the frame)
    Log expected;
};

class PhysicsTriggerEnd : public PhysicsTest, public ::testing::WithParamInterface<EndCase> {};

}  // namespace

TEST_P(PhysicsTriggerEnd, EndingAColliderRaisesItsExitsOnceBeforeThePartnerIsGone) {
    const EndCase& c = GetParam();
    GameObject* t = Make("T", {0, 0, 0});
    SphereCollider* trigger = AddSphere(t, 1, true);
    Listen(t);
    GameObject* b = Make("B", {0.5f, 0, 0});
    BoxCollider* box = AddBox(b, {1, 1, 1});
    Listen(b);
    Steps(1);
    ASSERT_EQ(log, (Log{"T enter B", "B enter T"}));
    log.clear();

    switch (c.ending) {
        case Ending::DeactivatePartner: b->SetActive(false); break;
        case Ending::DisablePartnerCollider: box->SetEnabled(false); break;
        case Ending::DestroyPartner: Destroy(b); break;
        case Ending::DestroyPartnerNow: DestroyImmediate(b); break;
        case Ending::DeactivateTrigger: t->SetActive(false); break;
        case Ending::DisableTriggerCollider: trigger->SetEnabled(false); break;
    }
    if (c.immediate) {
        EXPECT_EQ(log, c.expected);
    }
    Steps(3);
    EXPECT_EQ(log, c.expected);
    EXPECT_EQ(Stats().triggerPairs, 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Ways, PhysicsTriggerEnd,
    ::testing::Values(EndCase{"DeactivatePartner", Ending::DeactivatePartner, true, {"T exit B"}},
                      // The partner's object stays active: its other components hear the exit too.
                      EndCase{"DisablePartnerCollider", Ending::DisablePartnerCollider, true, {"T exit B", "B exit T"}},
                      // Deferred to the end of the frame; the partner is still whole when the exit comes.
                      EndCase{"DestroyPartner", Ending::DestroyPartner, false, {"T exit B", "B exit T"}},
                      EndCase{"DestroyPartnerNow", Ending::DestroyPartnerNow, true, {"T exit B", "B exit T"}},
                      EndCase{"DeactivateTrigger", Ending::DeactivateTrigger, true, {"B exit T"}},
                      EndCase{"DisableTriggerCollider", Ending::DisableTriggerCollider, true, {"T exit B", "B exit T"}}),
    [](const ::testing::TestParamInfo<EndCase>& info) { return std::string(info.param.name); });

TEST_F(PhysicsTest, ReEnabledColliderEntersAgain) {
    GameObject* t = Make("T", {0, 0, 0});
    AddSphere(t, 1, true);
    Listen(t);
    GameObject* b = Make("B", {0.5f, 0, 0});
    AddBox(b, {1, 1, 1});
    Steps(1);
    b->SetActive(false);
    b->SetActive(true);
    Steps(1);
    EXPECT_EQ(log, (Log{"T enter B", "T exit B", "T enter B"}));
}

TEST_F(PhysicsTest, HandlerThatEndsItsPartnerMidEventLeavesNoHalfPairs) {
    // T hears the enter first (enabled first) and disables B's collider: B must hear neither the
    // enter nor an exit for it; T hears its exit at once.
    struct Disabler : Component {
        void OnTriggerEnter(Collider& other) override { other.SetEnabled(false); }
    };
    GameObject* t = Make("T", {0, 0, 0});
    AddSphere(t, 1, true);
    Listen(t);
    t->AddComponent<Disabler>();
    GameObject* b = Make("B", {0.5f, 0, 0});
    AddBox(b, {1, 1, 1});
    Listen(b);
    Steps(3);
    EXPECT_EQ(log, (Log{"T enter B", "T exit B"}));
    EXPECT_EQ(Stats().triggerPairs, 0u);
}

TEST_F(PhysicsTest, ExitsComeBeforeEntersInOneStep) {
    AddBox(Make("A", {0, 0, 0}), {1, 1, 1});
    AddBox(Make("B", {5, 0, 0}), {1, 1, 1});
    GameObject* s = Make("S", {0, 0, 0});
    AddSphere(s, 0.5f, true);
    Listen(s);
    Steps(1);
    s->transform().SetPosition({5, 0, 0});
    Steps(1);
    EXPECT_EQ(log, (Log{"S enter A", "S exit A", "S enter B"}));
}

TEST_F(PhysicsTest, EventsReachTheBodyObjectButNeverPairTheBodyWithItself) {
    GameObject* root = Make("Root", {0, 0, 0});
    AddBody(root, true);
    AddBox(root, {1, 1, 1});  // a solid part of the same body: never paired with its own trigger
    Listen(root);
    GameObject* eye = Make("Eye", {0, 0, 0}, 0, &root->transform());
    AddSphere(eye, 1, true);
    Listen(eye);
    GameObject* b = Make("B", {3, 0, 0});
    AddBox(b, {1, 1, 1});
    Steps(2);
    EXPECT_TRUE(log.empty());
    root->transform().SetPosition({2, 0, 0});
    Steps(1);
    // Eye's sphere enters B; Root's own box overlaps B too, but two solids raise nothing.
    EXPECT_EQ(log, (Log{"Eye enter B", "Root enter B"}));
}

TEST_F(PhysicsTest, LayersThatDoNotCollideRaiseNoTriggers) {
    GameObject* s = Make("S", {0, 0, 0}, 9);
    AddSphere(s, 1, true);
    Listen(s);
    AddBox(Make("Food", {0.5f, 0, 0}, 8), {1, 1, 1});
    Physics::IgnoreLayerCollision(8, 9);
    EXPECT_TRUE(Physics::GetIgnoreLayerCollision(9, 8));
    Steps(2);
    EXPECT_TRUE(log.empty());
    // Changing the matrix takes effect for pairs that already overlap.
    Physics::IgnoreLayerCollision(8, 9, false);
    Steps(1);
    EXPECT_EQ(log, (Log{"S enter Food"}));
    Physics::IgnoreLayerCollision(8, 9);
    Steps(1);
    EXPECT_EQ(log, (Log{"S enter Food", "S exit Food"}));
}

TEST_F(PhysicsTest, MatrixFromDataIgnoresSlimesAgainstTheGround) {
    // data/layers.json: Slime (9) and Ground (6) do not collide; Slime and Food (8) do.
    EXPECT_TRUE(Physics::GetIgnoreLayerCollision(9, 6));
    EXPECT_FALSE(Physics::GetIgnoreLayerCollision(9, 8));
    EXPECT_FALSE(Physics::GetIgnoreLayerCollision(8, 6));
}

TEST_F(PhysicsTest, RestingBodiesHearTriggersWithoutWaking) {
    Floor();
    std::vector<Rigidbody*> boxes;
    for (int i = 0; i < 4; ++i) {
        GameObject* b = Make("F" + std::to_string(i), {3.0f * i, 0.5f, 0}, 8);
        AddBox(b, {1, 1, 1});
        boxes.push_back(AddBody(b));
        Listen(b);
    }
    ASSERT_LT(SettleAll(), 500);
    Steps(20);  // let the floor leave Bullet too
    EXPECT_EQ(Stats().bulletBodies, 0u);

    GameObject* slime = Make("Slime", {-3, 1, 0}, 9);
    AddSphere(slime, 1, true);
    AddBody(slime, true);
    for (int i = 1; i <= 150; ++i) {
        slime->transform().SetPosition({-3 + 0.1f * i, 1, 0});
        Steps(1);
        ASSERT_EQ(Stats().awakeBodies, 0u) << "step " << i;
    }
    for (Rigidbody* rb : boxes) EXPECT_TRUE(rb->IsSleeping());
    EXPECT_EQ(Stats().bulletBodies, 0u);
    size_t enters = std::count_if(log.begin(), log.end(), [](auto& l) { return l.find(" enter Slime") != std::string::npos; });
    size_t exits = std::count_if(log.begin(), log.end(), [](auto& l) { return l.find(" exit Slime") != std::string::npos; });
    EXPECT_EQ(enters, 4u);
    EXPECT_EQ(exits, 4u);
}

namespace {
// A sweep through a random field of boxes, in its own engine.
Log RunField(unsigned seed) {
    Engine engine;
    Log log;
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> pos(-10, 10), size(0.5f, 3);
    for (int i = 0; i < 40; ++i) {
        GameObject* b = engine.CreateGameObject("B" + std::to_string(i));
        b->transform().SetPosition({pos(rng), 0, pos(rng)});
        b->transform().SetRotation(Quaternion::Euler(0, pos(rng) * 18, 0));
        b->AddComponent<BoxCollider>()->SetSize({size(rng), 1, size(rng)});
    }
    GameObject* s = engine.CreateGameObject("S");
    s->AddComponent<SphereCollider>()->SetIsTrigger(true);
    s->AddComponent<TriggerLog>()->log = &log;
    for (int i = 0; i < 400; ++i) {
        float a = i * 0.05f;
        s->transform().SetPosition({8 * std::cos(a), 0, 8 * std::sin(a) * std::cos(a * 0.3f)});
        s->transform().SetLocalScale(Vector3::one() * (1 + 2 * std::abs(std::sin(a * 0.7f))));
        engine.Step(0.02);
    }
    return log;
}
}  // namespace

TEST(PhysicsTriggerOrder, SameSeedSameEventsInTheSameOrder) {
    Log first = RunField(7);
    EXPECT_GT(first.size(), 40u);
    EXPECT_EQ(first, RunField(7));
    // Every enter is matched by an exit or still open at the end: never two enters in a row.
    std::map<std::string, int> open;
    for (const auto& line : first) {
        bool enter = line.find(" enter ") != std::string::npos;
        std::string other = line.substr(line.rfind(' ') + 1);
        open[other] += enter ? 1 : -1;
        ASSERT_TRUE(open[other] == 0 || open[other] == 1) << line;
    }
}
