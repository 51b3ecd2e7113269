#pragma once
// Helpers for the physics tests: objects with colliders and bodies, and a component that writes
// down every trigger event its object hears.
#include <string>
#include <vector>

#include "engine/core/Core.h"
#include "engine/physics/Physics.h"
#include "engine/physics/PhysicsWorld.h"
#include "tests/support/Fixtures.h"

namespace physicstest {

// Writes "<own object> enter|exit <other object>"; "DEAD" when the partner is already gone.
class TriggerLog : public engine::Component {
public:
    std::vector<std::string>* log = nullptr;
    void OnTriggerEnter(engine::Collider& other) override { Write("enter", other); }
    void OnTriggerExit(engine::Collider& other) override { Write("exit", other); }

private:
    void Write(const char* what, engine::Collider& other) {
        if (!log) return;
        bool alive = other.Life()->alive && other.gameObject().Life()->alive;
        log->push_back(gameObject().name + " " + what + " " + (alive ? other.gameObject().name : "DEAD"));
    }
};

class PhysicsTest : public testsupport::EngineTest {
protected:
    static constexpr double kStep = 0.02;  // one physics step per frame
    std::vector<std::string> log;

    // The engine (a base member) outlives `log`, and tearing it down still ends trigger pairs.
    ~PhysicsTest() override {
        engine.ForEachObject([](engine::GameObject& o) {
            for (TriggerLog* l : o.GetComponents<TriggerLog>()) l->log = nullptr;
        });
    }

    void Steps(int n) { Frames(n, kStep); }

    engine::GameObject* Make(const std::string& name, const engine::Vector3& position, int layer = 0,
                             engine::Transform* parent = nullptr) {
        engine::GameObject* o = engine.CreateGameObject(name, parent);
        o->layer = layer;
        o->transform().SetPosition(position);
        return o;
    }
    engine::BoxCollider* AddBox(engine::GameObject* o, const engine::Vector3& size, bool trigger = false) {
        auto* c = o->AddComponent<engine::BoxCollider>();
        c->SetSize(size);
        c->SetIsTrigger(trigger);
        return c;
    }
    engine::SphereCollider* AddSphere(engine::GameObject* o, float radius, bool trigger = false) {
        auto* c = o->AddComponent<engine::SphereCollider>();
        c->SetRadius(radius);
        c->SetIsTrigger(trigger);
        return c;
    }
    engine::Rigidbody* AddBody(engine::GameObject* o, bool kinematic = false) {
        auto* rb = o->AddComponent<engine::Rigidbody>();
        rb->SetIsKinematic(kinematic);
        return rb;
    }
    TriggerLog* Listen(engine::GameObject* o) {
        auto* l = o->AddComponent<TriggerLog>();
        l->log = &log;
        return l;
    }
    // A wide floor whose top is at y = 0, on layer "Ground" (6).
    engine::GameObject* Floor(float half = 100) {
        engine::GameObject* f = Make("Floor", {0, -0.5f, 0}, 6);
        AddBox(f, {2 * half, 1, 2 * half});
        return f;
    }
    engine::PhysicsWorld::Stats Stats() const {
        engine::PhysicsWorld* w = engine.FindService<engine::PhysicsWorld>();
        return w ? w->GetStats() : engine::PhysicsWorld::Stats{};
    }
    // Steps until every dynamic body sleeps (at most `limit` steps); the number of steps taken.
    int SettleAll(int limit = 500) {
        for (int i = 0; i < limit; ++i) {
            if (Stats().awakeBodies == 0) return i;
            Steps(1);
        }
        return limit;
    }
};

}  // namespace physicstest
