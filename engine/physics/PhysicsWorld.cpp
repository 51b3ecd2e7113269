/*
 * Keeps records of colliders and bodies in line with the scene's transforms, runs the Bullet
 * simulation, reports trigger pairs and answers raycasts. Colliders and bodies live in reusable
 * slots; a serial tells a slot's present occupant from an earlier one. Setting changes between
 * steps refresh a shape or queue a dirty mark. Step then collects what moved, refreshes shapes,
 * applies body changes, simulates, and detects trigger pairs, with their handlers called last
 * because these may add or remove colliders. The public methods reach Impl through the slot number
 * stored in the component.
 */
#include "engine/physics/PhysicsWorld.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/core/Debug.h"
#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/physics/Collider.h"
#include "engine/physics/LayerMatrix.h"
#include "engine/physics/Physics.h"
#include "engine/physics/RestingBodies.h"
#include "engine/physics/Rigidbody.h"
#include "engine/physics/Shapes.h"
#include "engine/physics/SpatialGrid.h"
#include "engine/physics/TriggerPairs.h"
#include "engine/physics/WorldSlots.h"

namespace engine {

using namespace physics;

namespace {

// Serves as the weight of a part in the centre of mass. A capsule is a cylinder plus one sphere
// made of its two caps: radius 0.5 and half height 0.5 give pi * 0.25 * (1 + 0.667), about 1.31.
float Volume(const WorldShape& s) {
    constexpr float kPi = 3.14159265f;
    switch (s.kind) {
        case physics::ShapeKind::Sphere: return 4.0f / 3.0f * kPi * s.radius * s.radius * s.radius;
        case physics::ShapeKind::Box: return 8.0f * s.halfExtents.x * s.halfExtents.y * s.halfExtents.z;
        case physics::ShapeKind::Capsule:
            return kPi * s.radius * s.radius * (2.0f * s.halfHeight + 4.0f / 3.0f * s.radius);
    }
    return 0;
}

// Equality with tolerance: a part computed through world space picks up rounding whenever its body
// moves, and an exact test would rebuild the body's shape each time. Sizes are compared relative
// to their magnitude, so at 100 the limit is about 0.001. The dot product is taken absolute
// because q and -q are the same rotation.
bool SamePart(const bullet::ShapePart& a, const bullet::ShapePart& b) {
    auto close = [](float x, float y) { return std::abs(x - y) <= 1e-5f * (1.0f + std::abs(x)); };
    return a.type == b.type && a.axis == b.axis && (a.position - b.position).sqrMagnitude() < 1e-8f &&
           std::abs(Quaternion::Dot(a.rotation, b.rotation)) > 1.0f - 1e-7f && close(a.radius, b.radius) &&
           close(a.halfHeight, b.halfHeight) && close(a.halfExtents.x, b.halfExtents.x) &&
           close(a.halfExtents.y, b.halfExtents.y) && close(a.halfExtents.z, b.halfExtents.z);
}

// Every collider on the object and below it, inactive ones included, in the order
// GetComponentsInChildren lists them, without building that list. `f` must not change the
// hierarchy or the components.
template <class F>
void ForCollidersBelow(GameObject& object, const F& f) {
    for (const auto& component : object.Components())
        if (auto* c = dynamic_cast<Collider*>(component.get())) f(*c);
    for (Transform* child : object.transform().children()) ForCollidersBelow(child->gameObject(), f);
}

}  // namespace

// Registration, shapes, dirty tracking and the step; the trigger pairs and the bodies the backend
// holds are kept by their own parts.
struct PhysicsWorld::Impl final : WorldSlots, TriggerPairs::Host, RestingBodies::Hooks {
    // One small row per collider, scanned at the start of a step. `last` is the transform's change
    // count when last looked at; the collider's slot holds the row's index, and UnregisterCollider
    // updates it when a row moves.
    struct Watch {
        Transform* transform;
        uint64_t last;
        uint32_t collider;
    };

    // A queued collider with the serial it had at that time. The slot may be freed and reused
    // before the next step, and SlotIs then rejects the ticket.
    struct Ticket {
        uint32_t id;
        uint64_t serial;
    };

    PhysicsWorld& owner;
    std::vector<uint32_t> freeColliders;
    std::vector<uint32_t> freeBodies;
    std::vector<Watch> watches;
    std::vector<uint32_t> bareBodies;  // bodies without colliders: their transforms are watched here
    // The colliders this step has to look at, without duplicates; MarkMoved sees to that.
    std::vector<uint32_t> movers;
    std::vector<Ticket> dirtyColliders;
    std::vector<uint32_t> dirtyBodies;
    std::vector<TriggerPairs::Exit> exitScratch;  // UnregisterCollider's exits, nested calls after their callers'
    std::vector<bullet::ShapePart> partScratch;
    TriggerPairs triggers;
    RestingBodies resting{*this};

    // Shared by colliders and bodies. It starts at 1, so that 0 can mean "no body" in
    // BodySerialOf.
    uint64_t nextSerial = 1;
    uint32_t rayStamp = 0;
    // Drag is handed to the backend together with the step length, so Step marks the bodies for
    // kMass when this changes.
    float lastDt = 0.02f;
    size_t lastMoved = 0;

    // Room for the exits of a burst of removals (a slime's death) without growing mid-play.
    explicit Impl(PhysicsWorld& w) : owner(w) { exitScratch.reserve(256); }

    ~Impl() {
        for (auto& c : colliders)
            if (c.proxy) dynamics.DestroyBody(c.proxy);
        for (auto& b : bodies)
            if (b.handle) dynamics.DestroyBody(b.handle);
    }

    Rigidbody* BodyOf(const ColliderSlot& s) const { return s.body == kNone ? nullptr : bodies[s.body].rb; }
    uint64_t BodySerialOf(const ColliderSlot& s) const { return s.body == kNone ? 0 : bodies[s.body].serial; }
    // The body in a slot if it is still the one that was there (handlers may remove bodies).
    Rigidbody* BodyAt(uint32_t id, uint64_t serial) const {
        return id < bodies.size() && bodies[id].rb && bodies[id].serial == serial ? bodies[id].rb : nullptr;
    }

    // ------------------------------------------------------------ bodies

    uint32_t FindBody(const Collider& c, const Rigidbody* excluding) const {
        // Finds the nearest registered body, starting on the collider's own object. A body that is
        // not registered here is passed over, so the collider goes to one further up. `excluding`
        // is a body that is just leaving.
        for (const Transform* t = &c.transform(); t; t = t->parent()) {
            Rigidbody* r = t->gameObject().GetComponent<Rigidbody>();
            if (r && r != excluding && r->world == &owner) return r->slot;
        }
        return kNone;
    }

    // Several changes between two steps merge into one queue entry whose bits ApplyBody handles
    // together.
    void MarkBodyDirty(uint32_t id, unsigned what) {
        BodySlot& b = bodies[id];
        b.dirty |= what;
        if (!b.dirtyQueued) {
            b.dirtyQueued = true;
            dirtyBodies.push_back(id);
        }
    }

    void SetBare(uint32_t id, bool bare) {
        auto it = std::find(bareBodies.begin(), bareBodies.end(), id);
        if (bare && it == bareBodies.end()) bareBodies.push_back(id);
        if (!bare && it != bareBodies.end()) bareBodies.erase(it);
    }

    // Moves a collider to a body, leaving its former one first. The order matters: `body` must be
    // set and `partValid` cleared before RefreshCollider, which then computes the part relative to
    // the new body. The ticket at the end has the next step look at its trigger pairs again.
    void Attach(uint32_t cid, uint32_t bid) {
        ColliderSlot& s = colliders[cid];
        if (s.body == bid) return;
        if (s.body != kNone) Detach(cid);
        if (s.guest) resting.WithdrawStandIn(cid);  // it was static: its stand-in goes
        s.body = bid;
        s.partValid = false;
        bodies[bid].colliders.push_back(cid);
        SetBare(bid, false);
        RefreshCollider(cid);
        MarkBodyDirty(bid, kShape);
        MarkMovedLater(cid);
    }

    void Detach(uint32_t cid) {
        ColliderSlot& s = colliders[cid];
        if (s.body == kNone) return;
        BodySlot& b = bodies[s.body];
        b.colliders.erase(std::find(b.colliders.begin(), b.colliders.end(), cid));
        if (b.colliders.empty()) SetBare(s.body, true);
        // A trigger adds no part to the body, so its leaving needs no rebuild.
        if (s.partValid) MarkBodyDirty(s.body, kShape);
        s.body = kNone;
        s.partValid = false;
        s.proxyStale = true;
        Retag(cid);
    }

    // Applies the queued changes of one body in a fixed order: type, mass, shape, pose. A later
    // stage depends on the earlier ones, as a new type needs a new handle and a new shape shifts
    // the centre of mass that the pose is built from. If a reused slot is queued twice, the second
    // call finds `dirty` at 0 and changes nothing.
    void ApplyBody(uint32_t id) {
        BodySlot& b = bodies[id];
        Rigidbody& rb = *b.rb;
        unsigned dirty = b.dirty;
        b.dirty = 0;
        b.dirtyQueued = false;
        // Compared with the type the handle was made for, so switching to kinematic and back
        // between two steps costs nothing.
        if ((dirty & kType) && rb.kinematic != b.kinematic) {
            resting.TakeOutOfWorld(id);
            dynamics.DestroyBody(b.handle);
            b.kinematic = rb.kinematic;
            b.handle = dynamics.CreateBody(b.kinematic ? bullet::BodyType::Kinematic : bullet::BodyType::Dynamic);
            // The new handle starts out without mass, shape or pose, so these stages have to run
            // as well.
            dirty |= kMass | kShape | kTeleport;
            RetagBody(id);
        }
        if ((dirty & kMass) && !b.kinematic) {
            // A shape change below works the new mass in with the new shape.
            dynamics.SetMass(b.handle, rb.massValue, (dirty & kShape) != 0);
            dynamics.SetDrag(b.handle, rb.dragValue, rb.angularDragValue, lastDt);
            dynamics.SetGravityEnabled(b.handle, rb.gravity);
        }
        if (dirty & kShape) {
            // Shape and filter are exchanged while the body is out of the world; it goes back if
            // it was in before or counts as awake.
            bool inWorld = dynamics.InWorld(b.handle);
            if (inWorld) dynamics.RemoveFromWorld(b.handle);
            RebuildShape(id);
            if (inWorld || b.awake) dynamics.AddToWorld(b.handle);
        }
        if (dirty & (kShape | kTeleport)) {
            // The backend places a body by its centre of mass, the scene by its transform. With
            // position (0, 2, 0) and centre of mass (0, 1, 0) the frame is (0, 3, 0); turned by
            // 180 degrees about x it is (0, 1, 0).
            Vector3 frame = b.pos + b.rot * b.com;
            if (b.kinematic) {
                // Start and end pose are the same, so the body is set down without any motion.
                // Ordinary kinematic moves do not pass here: NoticeBodyPose records them in
                // prevPos and pos.
                dynamics.SetKinematicPoses(b.handle, frame, b.rot, frame, b.rot);
            } else {
                dynamics.SetPose(b.handle, frame, b.rot);
                // Something about the body changed from outside: let physics look at it again.
                resting.Wake(id);
            }
        }
    }

    // Collects the solid parts of a body and derives its centre of mass, layer filter and compound
    // shape from them. The centre is the volume-weighted mean of the part positions: volume 1 at x
    // = 0 and volume 3 at x = 4 give 12 / 4 = 3.
    void RebuildShape(uint32_t id) {
        BodySlot& b = bodies[id];
        const Rigidbody& rb = *b.rb;
        partScratch.clear();
        float total = 0;
        Vector3 weighted = Vector3::zero();
        uint32_t group = 0, mask = 0;
        for (uint32_t cid : b.colliders) {
            ColliderSlot& s = colliders[cid];
            if (!s.partValid) continue;
            partScratch.push_back(s.part);
            // The floor keeps `total` above zero for parts of zero size, so the division below
            // stays defined.
            float v = std::max(s.volume, 1e-9f);
            weighted += s.part.position * v;
            total += v;
            // The filter applies to the body as a whole, so it is the union of its colliders'
            // layers and of their matrix rows.
            group |= 1u << (s.layer & 31);
            mask |= matrix.Row(s.layer);
        }
        b.com = rb.explicitCenterOfMass ? rb.centerOfMassValue : (total > 0 ? weighted / total : Vector3::zero());
        // Shifts the scratch copies only. The parts in the slots stay relative to the body's
        // origin, so they remain valid when the centre of mass changes.
        for (auto& p : partScratch) p.position -= b.com;
        b.hasSolids = !partScratch.empty();
        b.group = group;
        b.mask = mask;
        dynamics.SetShape(b.handle, partScratch.data(), partScratch.size());
        dynamics.SetFilter(b.handle, group, mask);
    }

    // The same weighting as in RebuildShape, and the two must stay alike. It ignores an explicit
    // centre of mass and reads the parts as they are now, so it can differ from the `com` in the
    // slot.
    Vector3 ComputeAutoCom(uint32_t id) const {
        const BodySlot& b = bodies[id];
        float total = 0;
        Vector3 weighted = Vector3::zero();
        for (uint32_t cid : b.colliders) {
            const ColliderSlot& s = colliders[cid];
            if (!s.partValid) continue;
            float v = std::max(s.volume, 1e-9f);
            weighted += s.part.position * v;
            total += v;
        }
        return total > 0 ? weighted / total : Vector3::zero();
    }

    // ------------------------------------------------------------ colliders

    void MarkMoved(uint32_t cid) {
        ColliderSlot& s = colliders[cid];
        // The stamp makes a second call in the same step harmless, for example when a collider
        // both moved and has a ticket.
        if (s.moverStep == step) return;
        s.moverStep = step;
        movers.push_back(cid);
    }

    // For changes made between steps: `movers` is emptied when a step begins, while these tickets
    // are carried into it. Duplicates are fine, as MarkMoved filters them.
    void MarkMovedLater(uint32_t cid) { dirtyColliders.push_back({cid, colliders[cid].serial}); }

    // Recomputes the world shape from the transform and files it where it now belongs.
    void RefreshCollider(uint32_t cid) {
        ColliderSlot& s = colliders[cid];
        s.layer = s.object->layer;
        bool trigger = s.collider->isTrigger();
        s.collider->ComputeShape(s.shape, s.rotation);
        s.box = s.shape.Bounds();
        s.volume = Volume(s.shape);
        // Has to come before `trigger` is updated, because that flag decides which of the two
        // grids holds the collider.
        if (trigger != s.trigger && s.cells.inserted) GridOf(s).Remove(cid, s.cells);
        s.trigger = trigger;
        liveBoxes[cid] = s.box;
        uint32_t tag = TagOf(s);
        GridOf(s).Place(cid, s.box, tag, s.cells, tag != s.gridTag || !(tag & kTagMoving));
        s.gridTag = tag;

        if (s.body != kNone) {
            BodySlot& b = bodies[s.body];
            // A trigger inside a body has no solid part. If it was solid until now, the body must
            // be rebuilt without it.
            if (s.trigger) {
                if (s.partValid) {
                    s.partValid = false;
                    MarkBodyDirty(s.body, kShape);
                }
                return;
            }
            bullet::ShapePart p = PartOf(s.shape);
            if (s.transform == b.transform) {
                // Exact for the usual case: no drift from going through world space.
                p.position = Vector3::Scale(s.collider->center(), b.transform->lossyScale());
            } else {
                Quaternion inv = Quaternion::Inverse(b.transform->rotation());
                // World space back to the body's frame: for an unrotated body at (5, 0, 0), a
                // shape centred at (6, 1, 0) gets the part position (1, 1, 0).
                p.position = inv * (s.shape.center - b.transform->position());
                p.rotation = (inv * s.rotation).normalized();
            }
            int layerBit = s.layer;
            // A body that moves as a whole yields the same part again and is not rebuilt. The last
            // test catches a layer that the body's filter does not contain yet.
            if (!s.partValid || !SamePart(p, s.part) || (b.group & (1u << (layerBit & 31))) == 0) {
                s.part = p;
                s.partValid = true;
                MarkBodyDirty(s.body, kShape);
            }
        } else if (s.proxy) {
            s.proxyStale = true;
            if (s.guest && s.trigger) resting.WithdrawStandIn(cid);  // became a trigger: it stops blocking at once
            else if (s.guest) resting.UpdateStandIn(cid);
        }
    }

    // ------------------------------------------------------------ trigger pairs

    void Detect(uint32_t m) {
        // Finds the trigger partners of one mover. See only records a pair as present in this
        // step; the handlers run later, from Deliver.
        ColliderSlot& ms = colliders[m];
        const uint32_t row = matrix.Row(ms.layer);
        auto visit = [&](const SpatialGrid::Entry& e) {
            const uint32_t c = e.id;
            // The cheap tests on layer tag and box come first, before the other collider's slot is
            // read.
            if (c == m || !LayerIn(row, e.tag) || !ms.box.Overlaps(BoxOf(e))) return;
            const ColliderSlot& cs = colliders[c];
            // A pair of two movers is handled once, from the one with the smaller id.
            if (cs.moverStep == step && c < m) return;
            if (!ms.trigger && !cs.trigger) return;
            // Colliders of one object or one body form no pairs with each other.
            if (cs.object == ms.object || (ms.body != kNone && ms.body == cs.body)) return;
            if (!physics::Overlap(ms.shape, cs.shape)) return;
            triggers.See(m, ms.serial, c, cs.serial, step);
        };
        triggerGrid.Query(ms.box, visit);
        // Two solids never make a trigger pair, so a solid mover can skip this grid.
        if (ms.trigger) solidGrid.Query(ms.box, visit);
    }

    bool SlotIs(uint32_t id, uint64_t serial) const {
        return id < colliders.size() && colliders[id].serial == serial && colliders[id].collider;
    }

    TriggerPairs::End EndOf(uint32_t id) const override {
        // The body's serial goes along with its slot, so BodyAt can later tell whether that body
        // is still there.
        const ColliderSlot& s = colliders[id];
        return {s.collider, s.body, BodySerialOf(s)};
    }
    void Enter(const TriggerPairs::Event& e) override {
        triggers.DeliverEnter(e, *colliders[e.a].collider, BodyOf(colliders[e.a]), *colliders[e.b].collider,
                              BodyOf(colliders[e.b]));
    }
    void Exit(const TriggerPairs::Event& e) override {
        // Uses the ends stored in the event instead of the current slots; a body that has left
        // since is passed as null.
        TriggerPairs::DeliverExit(*e.endA.collider, BodyAt(e.endA.body, e.endA.bodySerial), e.toA, *e.endB.collider,
                                  BodyAt(e.endB.body, e.endB.bodySerial), e.toB);
    }

    // Called back during the simulation stage. Storing the change count now keeps the next step
    // from taking this move for one made from outside. The shape is refreshed here because the
    // step's own refresh loop has already run, and joining `movers` lets Detect see the new place
    // in the same step.
    void BodyMoved(uint32_t id) override {
        for (uint32_t cid : bodies[id].colliders) {
            ColliderSlot& s = colliders[cid];
            watches[s.watch].last = s.transform->changeCount();
            MarkMoved(cid);
            RefreshCollider(cid);
        }
    }

    // ------------------------------------------------------------ the step

    void Step(float dt) {
        // Advancing the counter outdates the moverStep and movedStep stamps of earlier steps
        // without touching the slots.
        ++step;
        movers.clear();
        if (dt != lastDt && dt > 0) {
            lastDt = dt;
            for (uint32_t id = 0; id < bodies.size(); ++id)
                if (bodies[id].rb) MarkBodyDirty(id, kMass);
        }

        // 1. What moved or changed since the last step: one load per collider, the only cost
        // of a resting one.
        for (Watch& w : watches) {
            uint64_t now = w.transform->changeCount();
            if (now != w.last) {
                w.last = now;
                MarkMoved(w.collider);
            }
        }
        for (const Ticket& t : dirtyColliders)
            if (SlotIs(t.id, t.serial)) MarkMoved(t.id);
        dirtyColliders.clear();
        for (uint32_t id : bareBodies) NoticeBodyPose(id);

        // 2. Their shapes, and the poses of their bodies.
        for (size_t i = 0; i < movers.size(); ++i) {
            uint32_t cid = movers[i];
            RefreshCollider(cid);
            // Several colliders may share a body; after the first call the change count matches
            // and the others return at once.
            if (colliders[cid].body != kNone) NoticeBodyPose(colliders[cid].body);
        }

        // 3. Body changes: mass, shape, teleports, kinematic moves.
        for (size_t i = 0; i < dirtyBodies.size(); ++i)
            if (bodies[dirtyBodies[i]].rb) ApplyBody(dirtyBodies[i]);
        dirtyBodies.clear();

        // 4. Moving static colliders and kinematic bodies wake the resting bodies they touch.
        for (size_t i = 0; i < movers.size(); ++i) resting.WakeTouched(movers[i]);

        // 5. Bullet gets the neighbours of every awake body, then steps.
        resting.Step(dt, *this);

        // 6. Trigger pairs of everything that moved.
        for (size_t i = 0; i < movers.size(); ++i) Detect(movers[i]);
        // Needs its own loop after all Detect calls: a pair of two movers is recorded from one
        // side only, so ending pairs earlier could drop one that is still to be seen.
        for (size_t i = 0; i < movers.size(); ++i) triggers.EndUnseen(movers[i], step, *this);
        lastMoved = movers.size();
        // Comes last because handlers may register or remove colliders, and by now no loop runs
        // over the movers.
        triggers.Deliver(*this);
    }

    // Takes over a pose that was changed in the scene. For a kinematic body this is motion, kept
    // as a start and an end pose; for a dynamic one it is a teleport that ApplyBody carries out.
    void NoticeBodyPose(uint32_t id) {
        BodySlot& b = bodies[id];
        uint64_t now = b.transform->changeCount();
        if (now == b.lastChange) return;
        b.lastChange = now;
        Vector3 p = b.transform->position();
        Quaternion r = b.transform->rotation();
        if (b.kinematic) {
            // The start pose is saved once per step, so a second change noticed in the same step
            // extends the motion instead of shortening it.
            if (b.movedStep != step) {
                b.prevPos = b.pos;
                b.prevRot = b.rot;
            }
            b.movedStep = step;
            b.pos = p;
            b.rot = r;
        } else {
            b.pos = p;
            b.rot = r;
            MarkBodyDirty(id, kTeleport);
        }
    }

    // ------------------------------------------------------------ registration

    void RegisterCollider(Collider& c) {
        // Fills a slot, reusing the one freed last if there is one. The collider is first filed as
        // static; if a body is found above it, Attach refreshes it once more relative to that
        // body.
        uint32_t id;
        if (freeColliders.empty()) {
            id = static_cast<uint32_t>(colliders.size());
            colliders.emplace_back();
            liveBoxes.emplace_back();
            // The free list never holds more than every slot: room for that now, not mid-play.
            if (freeColliders.capacity() < colliders.capacity()) freeColliders.reserve(colliders.capacity());
        } else {
            id = freeColliders.back();
            freeColliders.pop_back();
        }
        ColliderSlot& s = colliders[id];
        // Room for a few trigger pairs now, so steps do not allocate when they come.
        triggers.Track(id);
        s.collider = &c;
        s.transform = &c.transform();
        s.object = &c.gameObject();
        // A new serial per registration, so tickets and pairs of an earlier occupant do not match
        // this one.
        s.serial = nextSerial++;
        s.trigger = c.isTrigger();
        s.watch = static_cast<uint32_t>(watches.size());
        watches.push_back({s.transform, s.transform->changeCount(), id});
        c.world = &owner;
        c.slot = id;
        RefreshCollider(id);
        uint32_t body = FindBody(c, nullptr);
        if (body != kNone) Attach(id, body);
        // The watch row starts with the current change count and would report nothing, so this
        // ticket is what gets the new collider checked for overlaps in the next step.
        MarkMovedLater(id);
    }

    void UnregisterCollider(Collider& c, bool deliverExits) {
        // Works in three stages: collect the exits, take the collider out of all structures, then
        // call the handlers. What the handlers' calls need is copied up front, because the slot is
        // wiped before they run.
        uint32_t id = c.slot;
        ColliderSlot& s = colliders[id];
        const uint32_t selfBody = s.body;
        const uint64_t selfBodySerial = BodySerialOf(s);
        std::shared_ptr<LifeToken> selfLife = c.Life();
        const uint64_t selfSerial = s.serial;

        // Exits to deliver now: pairs that heard their enter, and exits already queued. They go
        // at the end of the shared scratch list: a handler below may unregister another collider,
        // whose exits then go after these and are gone again when that call returns.
        const size_t first = exitScratch.size();
        // Shortens the shared list on all ways out, including the early return without deliveries.
        struct Truncate {
            std::vector<TriggerPairs::Exit>& list;
            size_t size;
            ~Truncate() { list.resize(size); }
        } truncate{exitScratch, first};
        std::vector<TriggerPairs::Exit>& exits = exitScratch;
        triggers.Leave(id, s.serial, *this, exits);
        // The partners' life tokens are taken before any handler runs, since a handler may destroy
        // a partner of a later exit.
        for (size_t i = first; i < exits.size(); ++i) exits[i].otherLife = exits[i].other.collider->Life();
        // Fixed here, because nested calls append their own exits behind this point.
        const size_t last = exits.size();

        ColliderSlot& slot = colliders[id];
        if (slot.body != kNone) {
            uint32_t body = slot.body;
            Detach(id);
            if (!bodies[body].kinematic) resting.Wake(body);
        }
        if (slot.cells.inserted) GridOf(slot).Remove(id, slot.cells);
        resting.ForgetCollider(id);
        Watch& w = watches[slot.watch];
        // Fills the gap with the last row and corrects the index of that row's collider. This also
        // works when the removed row is the last one, and must happen before the slot is wiped, as
        // it reads `slot.watch`.
        w = watches.back();
        colliders[w.collider].watch = slot.watch;
        watches.pop_back();
        slot = ColliderSlot{};
        freeColliders.push_back(id);
        // Cleared before the handlers run, so one that disables this collider again finds it
        // already unregistered.
        c.world = nullptr;

        if (!deliverExits) return;
        for (size_t i = first; i < last; ++i) {
            // A copy: handlers may add to the list (and so move it).
            const TriggerPairs::Exit x = exits[i];
            // An earlier handler may have destroyed either collider; such an exit is dropped.
            if (!selfLife->alive || !x.otherLife->alive) continue;
            Rigidbody* own = BodyAt(selfBody, selfBodySerial);
            Rigidbody* theirs = BodyAt(x.other.body, x.other.bodySerial);
            Collider& other = *x.other.collider;
            // The collider registered first is passed first, whichever of the two is leaving, so
            // the order does not depend on who left.
            if (selfSerial < x.otherSerial) TriggerPairs::DeliverExit(c, own, x.toSelf, other, theirs, x.toOther);
            else TriggerPairs::DeliverExit(other, theirs, x.toOther, c, own, x.toSelf);
        }
    }

    void RegisterBody(Rigidbody& rb) {
        uint32_t id;
        if (freeBodies.empty()) {
            id = static_cast<uint32_t>(bodies.size());
            bodies.emplace_back();
            if (freeBodies.capacity() < bodies.capacity()) freeBodies.reserve(bodies.capacity());
        } else {
            id = freeBodies.back();
            freeBodies.pop_back();
        }
        BodySlot& b = bodies[id];
        b.rb = &rb;
        b.transform = &rb.transform();
        b.serial = nextSerial++;
        b.kinematic = rb.kinematic;
        b.handle = dynamics.CreateBody(b.kinematic ? bullet::BodyType::Kinematic : bullet::BodyType::Dynamic);
        // Start and current pose are equal, so a new kinematic body begins without motion.
        b.pos = b.prevPos = b.transform->position();
        b.rot = b.prevRot = b.transform->rotation();
        b.lastChange = b.transform->changeCount();
        rb.world = &owner;
        rb.slot = id;
        SetBare(id, true);
        // The handle gets its mass, shape and pose in the next step, when ApplyBody sees these
        // bits.
        MarkBodyDirty(id, kMass | kShape | kTeleport);
        // Colliders already enabled below this body move with it from now on.
        ForCollidersBelow(rb.gameObject(), [&](Collider& c) {
            // Asking FindBody leaves colliders with a nearer body of their own alone, while those
            // held by a body further up change over to this one.
            if (c.world == &owner && FindBody(c, nullptr) == id) Attach(c.slot, id);
        });
        if (!bodies[id].kinematic) resting.Wake(id);
    }

    // Removes a body and hands its colliders on to the next registered body above, or makes them
    // static.
    void UnregisterBody(Rigidbody& rb) {
        uint32_t id = rb.slot;
        resting.TakeOutOfWorld(id);
        SetBare(id, false);
        BodySlot& b = bodies[id];
        dynamics.DestroyBody(b.handle);
        // Moved out before the slot is reset, which would otherwise discard the list the loop
        // below needs.
        std::vector<uint32_t> attached = std::move(b.colliders);
        b = BodySlot{};
        freeBodies.push_back(id);
        rb.world = nullptr;
        // The list goes back to the free slot afterwards, so the slot's next body does not allocate.
        struct GiveBack {
            std::vector<uint32_t>& list;
            std::vector<BodySlot>& slots;
            uint32_t id;
            // Runs after the loop and hands back only the list's capacity, and only if the slot is
            // still free and has less room itself.
            ~GiveBack() {
                list.clear();
                BodySlot& slot = slots[id];
                if (!slot.rb && slot.colliders.capacity() < list.capacity()) slot.colliders.swap(list);
            }
        } giveBack{attached, bodies, id};
        for (uint32_t cid : attached) {
            ColliderSlot& s = colliders[cid];
            // Reset by hand instead of through Detach, since the body's slot is already empty. It
            // also keeps Attach below from trying to detach from it.
            s.body = kNone;
            s.partValid = false;
            s.proxyStale = true;
            uint32_t next = FindBody(*s.collider, &rb);
            if (next != kNone) {
                Attach(cid, next);
            } else {
                Retag(cid);
                MarkMovedLater(cid);
            }
        }
    }

    // ------------------------------------------------------------ queries

    bool Raycast(const Vector3& origin, const Vector3& dirIn, float maxDistance, int layerMask, RaycastHit& hit,
                 bool hitTriggers) {
        Vector3 dir = dirIn.normalized();
        // The second test is negated so that a NaN distance counts as a miss, like a negative one
        // or a zero direction.
        if (dir == Vector3::zero() || !(maxDistance >= 0)) return false;
        ++rayStamp;
        uint32_t best = kNone;
        float bestT = maxDistance;
        Vector3 bestNormal;
        const uint32_t mask = static_cast<uint32_t>(layerMask);
        auto test = [&](uint32_t id) {
            ColliderSlot& s = colliders[id];
            // A collider can turn up in more than one grid cell; the stamp has it tested once per
            // ray.
            if (s.rayStamp == rayStamp) return;
            s.rayStamp = rayStamp;
            if (!((mask >> (s.layer & 31)) & 1u)) return;
            if (s.trigger && !hitTriggers) return;
            float t;
            Vector3 n;
            if (!physics::Raycast(s.shape, origin, dir, bestT, t, n)) return;
            // At equal distance the older registration wins, so the result does not depend on the
            // order of the cells: of two hits at 2.0 with serials 7 and 3, the one with 3 is kept.
            if (best != kNone && !(t < bestT || (t == bestT && s.serial < colliders[best].serial))) return;
            best = id;
            bestT = t;
            bestNormal = n;
        };
        auto walk = [&](const SpatialGrid& grid) {
            // Tested before the walk, so a near hit among them can end the walk early.
            for (const SpatialGrid::Entry& e : grid.BigItems()) test(e.id);
            // The last callback keeps the walk going while there is no hit or the best one lies
            // beyond the current cell. A hit at 3.2 found in a cell that the ray leaves at 3.0 may
            // still be beaten in the next cell.
            grid.Walk(
                origin, dir, maxDistance,
                [&](const SpatialGrid::Entry& e, float) {
                    if (LayerIn(mask, e.tag)) test(e.id);
                },
                [&](float tExit) { return best == kNone || bestT > tExit; });
        };
        walk(solidGrid);
        // The best hit so far carries over, so a trigger replaces a solid only if it is nearer or
        // wins the tie.
        if (hitTriggers) walk(triggerGrid);
        if (best == kNone) return false;
        hit.collider = colliders[best].collider;
        hit.distance = bestT;
        hit.point = origin + dir * bestT;
        hit.normal = bestNormal;
        return true;
    }
};

// ---------------------------------------------------------------- PhysicsWorld

PhysicsWorld::PhysicsWorld(Engine&) : impl(std::make_unique<Impl>(*this)) {}
PhysicsWorld::~PhysicsWorld() = default;

void PhysicsWorld::OnFixedStep(float dt) {
    if (dt <= 0) return;
    impl->Step(dt);
}

void PhysicsWorld::OnSceneUnloaded() {
    // The scene's colliders and bodies have left with their objects; give back what they used.
    impl->solidGrid.Compact();
    impl->triggerGrid.Compact();
    // Tickets of colliders that left with the scene are dropped; those of colliders still
    // registered wait for the next step.
    std::erase_if(impl->dirtyColliders, [&](const Impl::Ticket& t) { return !impl->SlotIs(t.id, t.serial); });
    impl->movers.clear();
}

bool PhysicsWorld::Raycast(const Vector3& origin, const Vector3& direction, float maxDistance, int layerMask,
                           RaycastHit& hit, bool hitTriggers) {
    return impl->Raycast(origin, direction, maxDistance, layerMask, hit, hitTriggers);
}

const physics::LayerMatrix& PhysicsWorld::Matrix() const { return impl->matrix; }

void PhysicsWorld::SetLayerCollision(int layer1, int layer2, bool collide) {
    // Without a real change nothing is queued, which matters because the work below touches all
    // colliders and bodies.
    if (impl->matrix.Collides(layer1, layer2) == collide) return;
    impl->matrix.Set(layer1, layer2, collide);
    // Every pair and every body filter is looked at again in the next step.
    for (uint32_t id = 0; id < impl->colliders.size(); ++id) {
        auto& s = impl->colliders[id];
        if (!s.collider) continue;
        impl->MarkMovedLater(id);
        s.proxyStale = true;
        if (s.guest) impl->resting.UpdateStandIn(id);
    }
    // The shape bit also renews the body's filter, and ApplyBody wakes dynamic bodies on it, so
    // resting ones react to the new matrix.
    for (uint32_t id = 0; id < impl->bodies.size(); ++id)
        if (impl->bodies[id].rb) impl->MarkBodyDirty(id, kShape);
}

PhysicsWorld::Stats PhysicsWorld::GetStats() const {
    Stats s;
    // Slots are kept for reuse, so the number in use is the total minus the free ones.
    s.colliders = impl->colliders.size() - impl->freeColliders.size();
    s.bodies = impl->bodies.size() - impl->freeBodies.size();
    s.awakeBodies = impl->resting.Awake().size();
    s.bulletBodies = impl->dynamics.BodiesInWorld();
    s.triggerPairs = impl->triggers.Count();
    s.movedColliders = impl->lastMoved;
    return s;
}

void PhysicsWorld::Register(Collider& c) { impl->RegisterCollider(c); }
void PhysicsWorld::Unregister(Collider& c, bool deliverExits) { impl->UnregisterCollider(c, deliverExits); }

// The shape is refreshed at once, so raycasts see it right away; trigger pairs follow in the next
// step.
void PhysicsWorld::ColliderChanged(Collider& c) {
    impl->RefreshCollider(c.slot);
    impl->MarkMovedLater(c.slot);
}

Rigidbody* PhysicsWorld::AttachedBody(const Collider& c) const { return impl->BodyOf(impl->colliders[c.slot]); }

void PhysicsWorld::Register(Rigidbody& rb) { impl->RegisterBody(rb); }
void PhysicsWorld::Unregister(Rigidbody& rb) { impl->UnregisterBody(rb); }
void PhysicsWorld::BodyChanged(Rigidbody& rb, unsigned what) { impl->MarkBodyDirty(rb.slot, what); }

Vector3 PhysicsWorld::Velocity(const Rigidbody& rb) const {
    const auto& b = impl->bodies[rb.slot];
    // A kinematic or resting body reports zero without asking the backend.
    if (b.kinematic || !b.awake) return Vector3::zero();
    return impl->dynamics.LinearVelocity(b.handle);
}

void PhysicsWorld::SetVelocity(Rigidbody& rb, const Vector3& v) {
    auto& b = impl->bodies[rb.slot];
    if (b.kinematic) return;
    // Setting zero on a resting body must not wake it; on an awake body it goes through and stops
    // it.
    if (!b.awake && v == Vector3::zero()) return;
    impl->resting.Wake(rb.slot);
    impl->dynamics.SetLinearVelocity(impl->bodies[rb.slot].handle, v);
}

// With mass 2 and a vector of (4, 0, 0), Force passes 4 on and Acceleration passes 8, both for the
// simulation to work in, while Impulse adds 2 to the velocity at once and VelocityChange adds 4. A
// zero vector does not wake the body.
void PhysicsWorld::AddForce(Rigidbody& rb, const Vector3& force, ForceMode mode) {
    auto& b = impl->bodies[rb.slot];
    if (b.kinematic || force == Vector3::zero()) return;
    impl->resting.Wake(rb.slot);
    bullet::Body* h = impl->bodies[rb.slot].handle;
    switch (mode) {
        case ForceMode::Force: impl->dynamics.ApplyCentralForce(h, force); break;
        case ForceMode::Acceleration: impl->dynamics.ApplyCentralForce(h, force * rb.massValue); break;
        case ForceMode::Impulse:
            impl->dynamics.SetLinearVelocity(h, impl->dynamics.LinearVelocity(h) + force / rb.massValue);
            break;
        case ForceMode::VelocityChange:
            impl->dynamics.SetLinearVelocity(h, impl->dynamics.LinearVelocity(h) + force);
            break;
    }
}

// A kinematic body never counts as sleeping, whatever its awake flag says.
bool PhysicsWorld::IsSleeping(const Rigidbody& rb) const {
    const auto& b = impl->bodies[rb.slot];
    return !b.kinematic && !b.awake;
}

void PhysicsWorld::WakeUp(Rigidbody& rb) { impl->resting.Wake(rb.slot); }

Vector3 PhysicsWorld::AutomaticCenterOfMass(const Rigidbody& rb) const { return impl->ComputeAutoCom(rb.slot); }

}  // namespace engine
