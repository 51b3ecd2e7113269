// Random scenes checked against brute force over every collider: what the grid, the incremental
// pair tracking and the early-out ray walk find must be exactly what testing everything finds.
#include <gtest/gtest.h>

#include <map>
#include <random>
#include <set>

#include "tests/engine/physics/PhysicsTestSupport.h"

using namespace engine;
using physicstest::PhysicsTest;

namespace {

// Holds the colliders that the brute-force loops walk. A collider missing from the list would be
// found by the engine and not by the check, so whatever is added to a scene has to go in here too.
class PhysicsRandomScene : public PhysicsTest {
protected:
    // The fixed seed repeats the same scene on each run, so a reported ray or step number can be
    // looked at again.
    std::mt19937 rng{12345};
    std::vector<Collider*> all;

    float Uniform(float a, float b) { return std::uniform_real_distribution<float>(a, b)(rng); }

    Collider* AddRandom(GameObject* o, bool trigger) {
        Collider* c = nullptr;
        switch (rng() % 3) {
            case 0: c = AddSphere(o, Uniform(0.2f, 2), trigger); break;
            case 1: c = AddBox(o, {Uniform(0.2f, 4), Uniform(0.2f, 4), Uniform(0.2f, 4)}, trigger); break;
            default: {
                auto* cap = o->AddComponent<CapsuleCollider>();
                cap->SetRadius(Uniform(0.2f, 1));
                cap->SetHeight(Uniform(0.5f, 5));
                cap->SetDirection(static_cast<int>(rng() % 3));
                cap->SetIsTrigger(trigger);
                c = cap;
            }
        }
        all.push_back(c);
        return c;
    }
    // Positions spread over the extent sideways but only 3 up and down, which keeps the scene
    // crowded enough for hits and overlaps. Uneven scales and full rotations make the shapes
    // differ from their plain local sizes.
    GameObject* Place(const std::string& name, float extent) {
        GameObject* o = Make(name, {Uniform(-extent, extent), Uniform(-3, 3), Uniform(-extent, extent)});
        o->transform().SetRotation(Quaternion::Euler(Uniform(0, 360), Uniform(0, 360), Uniform(0, 360)));
        o->transform().SetLocalScale({Uniform(0.5f, 2), Uniform(0.5f, 2), Uniform(0.5f, 2)});
        return o;
    }
    // Gets the world shape from the collider itself, without going through a scene query. The
    // rotation that comes with it is dropped.
    static physics::WorldShape ShapeOf(const Collider& c) {
        physics::WorldShape s;
        Quaternion q;
        c.ComputeShape(s, q);
        return s;
    }
};

}  // namespace

TEST_F(PhysicsRandomScene, RaycastFindsWhatTestingEveryColliderFinds) {
    for (int i = 0; i < 300; ++i) AddRandom(Place("C" + std::to_string(i), 60), i % 10 == 0);
    // A few huge ones that go to the grid's list of big items.
    for (int i = 0; i < 3; ++i) {
        GameObject* o = Make("Big" + std::to_string(i), {Uniform(-50, 50), -10.0f - 3 * i, Uniform(-50, 50)});
        // Added to the list by hand because AddRandom does not make these.
        all.push_back(AddBox(o, {300, 1, 300}));
    }
    int hits = 0;
    for (int r = 0; r < 400; ++r) {
        Vector3 origin(Uniform(-80, 80), Uniform(-5, 5), Uniform(-80, 80));
        Vector3 dir(Uniform(-1, 1), Uniform(-0.3f, 0.3f), Uniform(-1, 1));
        // Rays straight along an axis have two zero components, a case the random directions
        // hardly ever give. Where both conditions hold, as at ray 77, the second wins.
        if (r % 7 == 0) dir = Vector3(0, -1, 0);
        if (r % 11 == 0) dir = Vector3(1, 0, 0);
        // Normalised twice, as the query does: grazing hits are sensitive to the last bit.
        dir = dir.normalized().normalized();
        float length = r % 3 == 0 ? Mathf::Infinity : Uniform(1, 150);
        bool triggers = r % 2 == 0;

        // Starts as the ray's length and shrinks with each nearer hit, so it is also the limit
        // passed to the next shape test.
        float best = length;
        const Collider* expected = nullptr;
        for (const Collider* c : all) {
            if (c->isTrigger() && !triggers) continue;
            float t;
            Vector3 n;
            // The first hit is taken even when it lies exactly at the limit, where t < best would
            // be false. After that only a strictly nearer one replaces it.
            if (physics::Raycast(ShapeOf(*c), origin, dir, best, t, n) && (!expected || t < best)) {
                best = t;
                expected = c;
            }
        }
        RaycastHit hit;
        bool got = Physics::Raycast(origin, dir, length, Physics::AllLayers, hit,
                                    triggers ? QueryTriggerInteraction::Collide : QueryTriggerInteraction::Ignore);
        ASSERT_EQ(got, expected != nullptr) << "ray " << r;
        if (!got) continue;
        ++hits;
        EXPECT_NEAR(hit.distance, best, 1e-4f) << "ray " << r;
        if (std::abs(hit.distance - best) > 1e-5f) {
            EXPECT_EQ(hit.collider, expected) << "ray " << r;
        }
    }
    // Guards against a scene so sparse that the comparisons above prove little.
    EXPECT_GT(hits, 100);
}

TEST_F(PhysicsRandomScene, OpenTriggerPairsAlwaysEqualTheOverlapsOfTheMoment) {
    // Keeps one entry per listener and partner, so two colliders that overlap give two entries,
    // one from each side. The expected set is built the same way, by looping over ordered pairs.
    struct PairLog : Component {
        // Null switches the logging off, which is also the state between adding the component and
        // setting its fields.
        std::set<std::pair<const Collider*, const Collider*>>* open = nullptr;
        Collider* self = nullptr;
        void OnTriggerEnter(Collider& other) override {
            if (open) {
                EXPECT_TRUE(open->insert({self, &other}).second) << "second enter";
            }
        }
        void OnTriggerExit(Collider& other) override {
            if (open) {
                EXPECT_EQ(open->erase({self, &other}), 1u) << "exit without enter";
            }
        }
        // Like a game component, it forgets what it heard when its object goes inactive.
        void OnDisable() override {
            // Removes just this collider's own entries. Those that partners hold about it must go
            // through their own exit calls, and an exit that reached this object afterwards would
            // find nothing to erase and fail.
            if (open) std::erase_if(*open, [&](const auto& p) { return p.first == self; });
        }
    };
    std::set<std::pair<const Collider*, const Collider*>> open;
    std::vector<GameObject*> movers;
    for (int i = 0; i < 120; ++i) {
        GameObject* o = Place("C" + std::to_string(i), 15);
        o->layer = 8 + static_cast<int>(rng() % 3);
        Collider* c = AddRandom(o, i % 3 == 0);
        // One collider per object, so each object's log speaks for its collider.
        auto* log = o->AddComponent<PairLog>();
        log->open = &open;
        log->self = c;
        // Every fourth object moves, 30 in all. Half of those also get a kinematic body below, so
        // moving colliders are covered both with and without one.
        if (i % 4 == 0) movers.push_back(o);
        if (i % 8 == 0) AddBody(o, true);
    }
    // Layers are drawn from 8 to 10, so this makes some overlapping pairs count as not touching.
    Physics::IgnoreLayerCollision(9, 10);
    for (int step = 0; step < 150; ++step) {
        for (GameObject* o : movers) {
            Transform& t = o->transform();
            t.SetPosition(t.position() + Vector3(Uniform(-0.6f, 0.6f), Uniform(-0.2f, 0.2f), Uniform(-0.6f, 0.6f)));
            if (step % 10 == 0) t.SetRotation(Quaternion::Euler(Uniform(0, 360), Uniform(0, 360), 0));
            if (step % 25 == 0) t.SetLocalScale(Vector3::one() * Uniform(0.5f, 2));
        }
        if (step == 70) {  // some leave and come back
            // Takes out every third mover, 10 of the 30, for 20 steps. They are still moved
            // meanwhile, so they come back in other places with other partners.
            for (size_t i = 0; i < movers.size(); i += 3) movers[i]->SetActive(false);
        }
        if (step == 90) {
            for (size_t i = 0; i < movers.size(); i += 3) movers[i]->SetActive(true);
        }
        Steps(1);
        std::set<std::pair<const Collider*, const Collider*>> expected;
        for (const Collider* a : all)
            for (const Collider* b : all) {
                if (a == b || !a->isActiveAndEnabled() || !b->isActiveAndEnabled()) continue;
                if (!a->isTrigger() && !b->isTrigger()) continue;
                if (Physics::GetIgnoreLayerCollision(a->gameObject().layer, b->gameObject().layer)) continue;
                if (physics::Overlap(ShapeOf(*a), ShapeOf(*b))) expected.insert({a, b});
            }
        // Compared after each step, so an enter or exit that comes even one step late fails here.
        ASSERT_EQ(open, expected) << "step " << step;
    }
    EXPECT_GT(open.size(), 5u);
    engine.ForEachObject([](GameObject& o) {
        if (auto* l = o.GetComponent<PairLog>()) l->open = nullptr;  // `open` goes before the engine
    });
}
