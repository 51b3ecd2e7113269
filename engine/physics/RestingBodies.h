#pragma once
// Which bodies the dynamics backend holds. Only awake dynamic bodies are stepped; a body at rest
// leaves the step and lives in the grid, costing nothing. What lies next to an awake body (resting
// bodies, kinematic bodies, stand-ins of static colliders) is invited into the backend as a guest
// for the step and dismissed kGuestSteps after it was last needed, so a body rolling along a row
// of others does not add and remove them every step. A guest the backend wakes, or a resting
// body that a moving kinematic body or static collider touches, joins the step again.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/physics/WorldSlots.h"

namespace engine::physics {

class RestingBodies {
public:
    // Neighbours of awake bodies stay in the backend this many steps after they were last needed.
    static constexpr uint32_t kGuestSteps = 10;
    // A moving kinematic body or static collider wakes resting bodies this close to it.
    static constexpr float kWakeMargin = 0.02f;

    class Hooks {
    public:
        // The backend moved an awake body and its transform was written: its colliders follow.
        virtual void BodyMoved(uint32_t body) = 0;

    protected:
        ~Hooks() = default;
    };

    explicit RestingBodies(WorldSlots& slots) : w(slots) {}

    void Wake(uint32_t body);
    // The body leaves the backend (it is being removed or rebuilt).
    void TakeOutOfWorld(uint32_t body);
    // Resting bodies the moving static collider or kinematic body `cid` touches wake.
    void WakeTouched(uint32_t cid);
    // Invites the neighbours of every awake body, steps the backend, writes the poses back and
    // puts bodies at rest to sleep, then dismisses the guests no longer needed.
    void Step(float dt, Hooks& hooks);

    // Static colliders: the stand-in's shape, filter or pose changed (proxyStale is set).
    void UpdateStandIn(uint32_t cid);
    // The static collider `cid` stops blocking at once (it became a trigger or joined a body).
    void WithdrawStandIn(uint32_t cid);
    // The collider `cid` is being removed: its stand-in goes.
    void ForgetCollider(uint32_t cid);

    const std::vector<uint32_t>& Awake() const { return awake; }

private:
    struct Guest {
        bool body;
        uint32_t id;
    };

    void RemoveGuest(bool body, uint32_t id);
    void EnsureStaticGuest(uint32_t cid);
    void EnsureBodyGuest(uint32_t body);
    void InviteNeighbours(uint32_t body, float dt);
    void PoseKinematicGuests();
    void WriteBack(Hooks& hooks);
    void DismissGuests();

    WorldSlots& w;
    std::vector<uint32_t> awake;
    std::vector<Guest> guests;
};

}  // namespace engine::physics
