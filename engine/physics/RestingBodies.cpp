#include "engine/physics/RestingBodies.h"

#include <algorithm>

#include "engine/core/Transform.h"
#include "engine/physics/PhysicsWorld.h"

namespace engine::physics {

// Body ids and collider ids index different tables, so an entry matches only if the kind agrees
// too. A missing entry is ignored.
void RestingBodies::RemoveGuest(bool body, uint32_t id) {
    auto it = std::find_if(guests.begin(), guests.end(), [&](const Guest& g) { return g.body == body && g.id == id; });
    if (it != guests.end()) guests.erase(it);
}

void RestingBodies::Wake(uint32_t id) {
    BodySlot& b = w.bodies[id];
    if (b.kinematic || b.awake) return;
    if (b.guest) {
        b.guest = false;
        RemoveGuest(true, id);
    }
    b.awake = true;
    awake.push_back(id);
    // A body whose shape is still to be built goes in once it is: changing the shape of a body
    // in the backend's world means taking it out and back in.
    if (!(b.dirty & PhysicsWorld::kShape)) w.dynamics.AddToWorld(b.handle);
    w.dynamics.Wake(b.handle);
    w.RetagBody(id);
}

// Clears both roles, so the body afterwards counts as resting outside the backend until Wake or
// EnsureBodyGuest brings it back.
void RestingBodies::TakeOutOfWorld(uint32_t id) {
    BodySlot& b = w.bodies[id];
    if (b.awake) {
        b.awake = false;
        awake.erase(std::find(awake.begin(), awake.end(), id));
    }
    if (b.guest) {
        b.guest = false;
        RemoveGuest(true, id);
    }
    w.dynamics.RemoveFromWorld(b.handle);
    w.RetagBody(id);
}

void RestingBodies::UpdateStandIn(uint32_t cid) {
    ColliderSlot& s = w.colliders[cid];
    if (!s.proxyStale) return;
    bullet::ShapePart p = PartOf(s.shape);
    w.dynamics.SetShape(s.proxy, &p, 1);
    // The filter takes the layer as a single bit: layer 3 gives 1 << 3 = 8.
    w.dynamics.SetFilter(s.proxy, 1u << (s.layer & 31), w.matrix.Row(s.layer));
    w.dynamics.SetPose(s.proxy, s.shape.center, s.rotation);
    s.proxyStale = false;
}

void RestingBodies::WithdrawStandIn(uint32_t cid) {
    ColliderSlot& s = w.colliders[cid];
    s.guest = false;
    RemoveGuest(false, cid);
    w.dynamics.RemoveFromWorld(s.proxy);
}

void RestingBodies::ForgetCollider(uint32_t cid) {
    ColliderSlot& s = w.colliders[cid];
    if (s.guest) RemoveGuest(false, cid);
    if (s.proxy) w.dynamics.DestroyBody(s.proxy);
}

void RestingBodies::EnsureStaticGuest(uint32_t cid) {
    ColliderSlot& s = w.colliders[cid];
    if (s.trigger) return;
    if (!s.proxy) s.proxy = w.dynamics.CreateBody(bullet::BodyType::Static);
    UpdateStandIn(cid);
    if (!s.guest) {
        s.guest = true;
        w.dynamics.AddToWorld(s.proxy);
        guests.push_back({false, cid});
    }
    // Renewed on every call, also for a collider that is already a guest, since DismissGuests
    // counts from the last step of need.
    s.lastNeeded = w.step;
}

void RestingBodies::EnsureBodyGuest(uint32_t id) {
    BodySlot& b = w.bodies[id];
    if (b.awake || !b.hasSolids) return;
    if (!b.guest) {
        b.guest = true;
        w.dynamics.AddToWorld(b.handle);
        guests.push_back({true, id});
    }
    b.lastNeeded = w.step;
}

void RestingBodies::WakeTouched(uint32_t m) {
    const ColliderSlot& ms = w.colliders[m];
    if (ms.trigger) return;
    // Only a collider without a body or on a kinematic body goes on from here.
    if (ms.body != kNone && !w.bodies[ms.body].kinematic) return;
    Aabb reach = ms.box.Expanded(kWakeMargin);
    uint32_t row = w.matrix.Row(ms.layer);
    w.solidGrid.Query(reach, [&](const SpatialGrid::Entry& e) {
        if (!(e.tag & kTagAsleep) || !LayerIn(row, e.tag) || !reach.Overlaps(e.box)) return;
        const ColliderSlot& cs = w.colliders[e.id];
        // Cheap tag and box tests come first, the exact shape test last. A body with several
        // touched colliders may come up again, and Wake then returns at once.
        if (!Overlap(ms.shape, cs.shape, kWakeMargin)) return;
        Wake(cs.body);
    });
}

void RestingBodies::Step(float dt, Hooks& hooks) {
    for (size_t i = 0; i < awake.size(); ++i) InviteNeighbours(awake[i], dt);
    if (!awake.empty()) {
        PoseKinematicGuests();
        w.dynamics.Step(dt);
        WriteBack(hooks);
    }
    // Runs even when nothing is awake, so leftover guests still expire.
    DismissGuests();
}

// Needs hasSolids to be accurate: the region starts from the first solid collider's box and has no
// other source.
void RestingBodies::InviteNeighbours(uint32_t id, float dt) {
    const BodySlot& b = w.bodies[id];
    if (!b.hasSolids) return;
    Aabb region;
    bool first = true;
    for (uint32_t cid : b.colliders) {
        const ColliderSlot& s = w.colliders[cid];
        if (s.trigger) continue;
        if (first) region = s.box;
        else region = {Vector3::Min(region.min, s.box.min), Vector3::Max(region.max, s.box.max)};
        first = false;
    }
    Vector3 half = (region.max - region.min) * 0.5f;
    float reach = w.dynamics.LinearVelocity(b.handle).magnitude() +
                  w.dynamics.AngularVelocity(b.handle).magnitude() * half.magnitude();
    // Spin counts as speed at the box's half diagonal. At 10 units per second without spin and dt
    // 0.02, the margin is 0.1 + 2 * 10 * 0.02 = 0.5.
    region = region.Expanded(0.1f + 2.0f * reach * dt);
    const uint32_t mask = b.mask;
    w.solidGrid.Query(region, [&](const SpatialGrid::Entry& e) {
        if ((e.tag & kTagAwake) || !LayerIn(mask, e.tag) || !region.Overlaps(w.BoxOf(e))) return;
        if (e.tag & kTagStatic) EnsureStaticGuest(e.id);
        else EnsureBodyGuest(w.colliders[e.id].body);
    });
}

void RestingBodies::PoseKinematicGuests() {
    for (const Guest& g : guests) {
        if (!g.body) continue;
        BodySlot& b = w.bodies[g.id];
        if (!b.kinematic) continue;
        bool moved = b.movedStep == w.step;
        // The backend's pose sits at the centre of mass: pos (5,0,0) with com (0,1,0) and no
        // rotation gives (5,1,0). WriteBack subtracts the same offset.
        Vector3 to = b.pos + b.rot * b.com;
        Vector3 from = moved ? b.prevPos + b.prevRot * b.com : to;
        w.dynamics.SetKinematicPoses(b.handle, from, moved ? b.prevRot : b.rot, to, b.rot);
        w.dynamics.SetKinematicMoving(b.handle, moved);
    }
}

void RestingBodies::WriteBack(Hooks& hooks) {
    // The backend may have woken sleeping neighbours.
    for (const Guest& g : guests)
        if (g.body && !w.bodies[g.id].kinematic && w.dynamics.IsActive(w.bodies[g.id].handle)) {
            BodySlot& b = w.bodies[g.id];
            b.guest = false;
            b.awake = true;
            awake.push_back(g.id);
            w.RetagBody(g.id);
        }
    // Done after the loop because erasing inside it would invalidate the iteration over guests.
    std::erase_if(guests, [&](const Guest& g) { return g.body && w.bodies[g.id].awake; });

    size_t keep = 0;
    for (size_t i = 0; i < awake.size(); ++i) {
        uint32_t id = awake[i];
        BodySlot& b = w.bodies[id];
        Vector3 framePos;
        Quaternion rot;
        w.dynamics.GetPose(b.handle, framePos, rot);
        Vector3 pos = framePos - rot * b.com;
        if (pos != b.pos || rot != b.rot) {
            b.transform->SetPositionAndRotation(pos, rot);
            b.pos = pos;
            b.rot = rot;
        }
        // Read after the write above, so the world's own pose update is not taken for a move made
        // from outside.
        b.lastChange = b.transform->changeCount();
        // Called even if the pose did not change. The hook must not take bodies out, as that would
        // shift the awake list under this loop.
        hooks.BodyMoved(id);
        if (w.dynamics.IsActive(b.handle)) {
            // Packs the list in place, keeping its order: if 7 falls asleep in 4, 7, 9, the list
            // becomes 4, 9 and keep ends at 2.
            awake[keep++] = id;
        } else {
            // At rest: out of the step, kept in the backend a little while as a neighbour.
            b.awake = false;
            w.dynamics.PutToSleep(b.handle);
            b.guest = true;
            b.lastNeeded = w.step;
            guests.push_back({true, id});
            w.RetagBody(id);
        }
    }
    awake.resize(keep);
}

void RestingBodies::DismissGuests() {
    std::erase_if(guests, [&](const Guest& g) {
        if (g.body) {
            BodySlot& b = w.bodies[g.id];
            // With kGuestSteps at 10, say, a guest last needed in step 100 stays through step 110
            // and leaves in 111.
            if (b.lastNeeded + kGuestSteps >= w.step) return false;
            b.guest = false;
            w.dynamics.RemoveFromWorld(b.handle);
            return true;
        }
        ColliderSlot& s = w.colliders[g.id];
        if (s.lastNeeded + kGuestSteps >= w.step) return false;
        s.guest = false;
        w.dynamics.RemoveFromWorld(s.proxy);
        return true;
    });
}

}  // namespace engine::physics
