/*
 * Keeps colliders and bodies in numbered slots, moves dynamic bodies through Bullet, finds trigger
 * pairs itself with two spatial grids and answers ray casts from the same grids. Calls between
 * steps mostly leave marks, such as dirty lists and transform change counts, which Step works off
 * in a fixed order: moves, shapes, body changes, waking, Bullet, pairs, events. Bullet's world
 * holds just the awake bodies and, as guests, their close neighbours. Slots are reused, so
 * whatever refers to one across calls to handlers carries its serial as well.
 */
#include "engine/physics/PhysicsWorld.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/backend/bullet/BulletDynamics.h"
#include "engine/core/Debug.h"
#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/physics/Collider.h"
#include "engine/physics/LayerMatrix.h"
#include "engine/physics/Physics.h"
#include "engine/physics/Rigidbody.h"
#include "engine/physics/Shapes.h"
#include "engine/physics/SpatialGrid.h"

namespace engine {

using physics::Aabb;
using physics::SpatialGrid;
using physics::WorldShape;

namespace {

// Stands for "no slot" in body, watch and pair indices. PairMap::Find returns it for a key that is
// absent.
constexpr uint32_t kNone = 0xffffffffu;
// Grid cell on the ground plane, in world units: about a building, a few slimes.
constexpr float kCellSize = 8.0f;
// A moving kinematic body or static collider wakes resting bodies this close to it.
constexpr float kWakeMargin = 0.02f;
// Neighbours of awake bodies stay in Bullet this many steps after they were last needed, so a
// body rolling along a row of others does not add and remove them every step.
constexpr uint32_t kGuestSteps = 10;
constexpr Vector3 kGravity(0.0f, -9.81f, 0.0f);

// Body changes besides the public ones (BodyChange): the transform was set from outside.
constexpr unsigned kTeleport = 8;

// Grid tags: what a query needs to know of an item before it looks at the item itself.
constexpr uint32_t kTagLayer = 31;         // bits 0-4: the layer
// TagOf sets exactly one of static, kinematic, awake and asleep beside the layer bits. A static
// collider on layer 3 has the tag 3 | 32 = 35.
constexpr uint32_t kTagStatic = 1u << 5;   // no body
constexpr uint32_t kTagKinematic = 1u << 6;
constexpr uint32_t kTagAwake = 1u << 7;    // dynamic body, awake
constexpr uint32_t kTagAsleep = 1u << 8;   // dynamic body, asleep
bool LayerIn(uint32_t row, uint32_t tag) { return (row >> (tag & kTagLayer)) & 1u; }
constexpr uint32_t kTagMoving = SpatialGrid::kMoving;  // kinematic and awake: bounds in liveBoxes

// Sorts the two slot ids, so both orders give the same key: PairKey(7, 3) and PairKey(3, 7) are
// both 0x0000000300000007.
uint64_t PairKey(uint32_t a, uint32_t b) {
    if (a > b) std::swap(a, b);
    return (static_cast<uint64_t>(a) << 32) | b;
}

// Open-addressing map from a pair key to the pair's index (linear probing, backward-shift
// deletion): no allocation once it has grown to the scene's number of pairs.
class PairMap {
public:
    // The size must stay a power of two, since size - 1 serves as the bit mask that wraps
    // positions. Grow doubles it and so keeps the rule.
    PairMap() : keys(64, kEmpty), values(64, 0) {}

    uint32_t Find(uint64_t key) const {
        // Probing ends at the first empty place. There is one, because Insert keeps the table at
        // most half full.
        const size_t mask = keys.size() - 1;
        for (size_t i = Hash(key) & mask;; i = (i + 1) & mask) {
            if (keys[i] == kEmpty) return kNone;
            if (keys[i] == key) return values[i];
        }
    }
    void Insert(uint64_t key, uint32_t value) {
        // Grows before the table passes half full: with 64 places the 33rd key makes 33 * 2 = 66 >
        // 64 and doubles it to 128. The key must not be present yet, as no duplicate is looked
        // for; SeePair calls Find first.
        if ((count + 1) * 2 > keys.size()) Grow();
        const size_t mask = keys.size() - 1;
        size_t i = Hash(key) & mask;
        while (keys[i] != kEmpty) i = (i + 1) & mask;
        keys[i] = key;
        values[i] = value;
        ++count;
    }
    void Erase(uint64_t key) {
        const size_t mask = keys.size() - 1;
        size_t i = Hash(key) & mask;
        // A key that is not in the table leaves it unchanged.
        while (keys[i] != key) {
            if (keys[i] == kEmpty) return;
            i = (i + 1) & mask;
        }
        // Emptying the place alone would cut the probe run, and Find would stop there before later
        // keys. So the rest of the run is scanned and each key that may move is shifted back into
        // the hole, which then moves to where that key was.
        for (size_t j = i;;) {
            j = (j + 1) & mask;
            if (keys[j] == kEmpty) break;
            size_t home = Hash(keys[j]) & mask;
            // A key stays if its home lies after the hole and not past its own place, counted
            // around the end of the table. With the hole at 5, a key at 7 stays if its home is 6
            // and moves if it is 4. With the hole at 62 and a key at 1, home 63 stays and home 60
            // moves.
            bool stays = i < j ? (i < home && home <= j) : (i < home || home <= j);
            if (!stays) {
                keys[i] = keys[j];
                values[i] = values[j];
                i = j;
            }
        }
        keys[i] = kEmpty;
        --count;
    }
    size_t Size() const { return count; }

private:
    static constexpr uint64_t kEmpty = ~0ull;  // a < b, so no real key has both halves all ones
    // Mixes the upper half of the key, the smaller id, into the low bits, which are the ones the
    // mask keeps. Without it, pairs that share their larger id would start probing at the same
    // place.
    static size_t Hash(uint64_t k) {
        k ^= k >> 33;
        k *= 0xff51afd7ed558ccdULL;
        k ^= k >> 33;
        return static_cast<size_t>(k);
    }
    void Grow() {
        std::vector<uint64_t> oldKeys(keys.size() * 2, kEmpty);
        std::vector<uint32_t> oldValues(values.size() * 2, 0);
        oldKeys.swap(keys);
        oldValues.swap(values);
        // Insert counts the keys again. It cannot call Grow from here, as the new table is twice
        // the size and at most about a quarter full.
        count = 0;
        for (size_t i = 0; i < oldKeys.size(); ++i)
            if (oldKeys[i] != kEmpty) Insert(oldKeys[i], oldValues[i]);
    }
    std::vector<uint64_t> keys;
    std::vector<uint32_t> values;
    size_t count = 0;
};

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

// Compares with tolerances, so rounding in the transforms does not rebuild the body's shape each
// time its colliders are refreshed. Positions may differ by less than 0.0001 units. The dot
// product is taken without its sign because q and -q are the same rotation.
bool SamePart(const bullet::ShapePart& a, const bullet::ShapePart& b) {
    auto close = [](float x, float y) { return std::abs(x - y) <= 1e-5f * (1.0f + std::abs(x)); };
    return a.type == b.type && a.axis == b.axis && (a.position - b.position).sqrMagnitude() < 1e-8f &&
           std::abs(Quaternion::Dot(a.rotation, b.rotation)) > 1.0f - 1e-7f && close(a.radius, b.radius) &&
           close(a.halfHeight, b.halfHeight) && close(a.halfExtents.x, b.halfExtents.x) &&
           close(a.halfExtents.y, b.halfExtents.y) && close(a.halfExtents.z, b.halfExtents.z);
}

bullet::ShapePart PartOf(const WorldShape& s) {
    bullet::ShapePart p;
    switch (s.kind) {
        case physics::ShapeKind::Sphere: p.type = bullet::ShapeType::Sphere; break;
        case physics::ShapeKind::Box: p.type = bullet::ShapeType::Box; break;
        case physics::ShapeKind::Capsule: p.type = bullet::ShapeType::Capsule; break;
    }
    p.halfExtents = s.halfExtents;
    p.radius = s.radius;
    p.halfHeight = s.halfHeight;
    p.axis = s.axis;
    return p;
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

// Handlers may destroy objects: every call checks that both ends are still alive and that the
// pair still stands.
template <class Valid>
void DeliverSide(GameObject& object, Collider& other, bool enter, const Valid& valid) {
    // The tokens are held by shared pointers, so they can still be asked after a handler has
    // destroyed the object or the collider.
    std::shared_ptr<LifeToken> objectLife = object.Life();
    std::shared_ptr<LifeToken> otherLife = other.Life();
    const auto& components = object.Components();
    // Goes by index and reads the size anew each time, because a handler may change the component
    // list. The life of the object is tested before the size, since the list belongs to it.
    for (size_t i = 0; objectLife->alive && otherLife->alive && i < components.size() && valid(); ++i) {
        Component* c = components[i].get();
        if (!c->isActiveAndEnabled()) continue;
        if (enter) c->OnTriggerEnter(other);
        else c->OnTriggerExit(other);
    }
}

}  // namespace

// The state behind PhysicsWorld. Colliders and bodies are named by their index in the slot
// vectors, which a Collider or Rigidbody keeps in its own slot field. Registering can grow those
// vectors, so a reference to a slot must not be kept across a handler call. Serials come from one
// counter that starts at 1, which leaves 0 for a free slot or no body.
struct PhysicsWorld::Impl {
    struct ColliderSlot {
        Collider* collider = nullptr;
        Transform* transform = nullptr;
        GameObject* object = nullptr;
        uint64_t serial = 0;
        // Index into bodies, or kNone for a static collider.
        uint32_t body = kNone;
        // Index of this collider's entry in watches. UnregisterCollider corrects it when it moves
        // another entry into a gap.
        uint32_t watch = kNone;
        int layer = 0;
        bool trigger = false;
        bool partValid = false;  // `part` describes this collider as a solid part of its body
        bool guest = false;      // static collider whose stand-in is in Bullet
        uint32_t gridTag = 0;    // the tag its grid entries carry
        WorldShape shape;
        Quaternion rotation;
        Aabb box;
        SpatialGrid::Range cells;
        // The step in which the collider was last put into movers. It prevents double entries and
        // tells Detect whether a partner moves too.
        uint32_t moverStep = 0;
        uint32_t rayStamp = 0;
        uint32_t lastNeeded = 0;
        float volume = 0;
        // Indices into the shared pairs vector. Both partners list the pair, and DropPair takes it
        // out of both.
        std::vector<uint32_t> pairs;
        bullet::ShapePart part;         // in the body's frame, before the centre-of-mass shift
        bullet::Body* proxy = nullptr;  // static colliders: Bullet stand-in, made when first needed
        bool proxyStale = true;
    };

    struct BodySlot {
        Rigidbody* rb = nullptr;
        Transform* transform = nullptr;
        uint64_t serial = 0;
        // Owned by this Impl. ApplyBody replaces it when the body changes between kinematic and
        // dynamic, so copies must not outlive that.
        bullet::Body* handle = nullptr;
        bool kinematic = false;
        // True exactly while the id is in the awake list. A kinematic body is not put there, and
        // an awake body is not a guest.
        bool awake = false;
        bool guest = false;
        bool hasSolids = false;
        bool dirtyQueued = false;
        unsigned dirty = 0;
        uint32_t lastNeeded = 0;
        // The step in which a kinematic body last changed its pose. PoseKinematicGuests compares
        // it with the current step.
        uint32_t movedStep = 0;
        uint64_t lastChange = 0;
        std::vector<uint32_t> colliders;
        Vector3 pos;  // transform pose as the world last saw or wrote it
        Quaternion rot;
        Vector3 prevPos;  // kinematic: the pose at the step before it last moved
        Quaternion prevRot;
        // Centre of mass in the body's frame. Bullet's body has its origin there, so poses are
        // converted by pos + rot * com on the way in and by the reverse in WriteBack.
        Vector3 com;
        uint32_t group = 0, mask = 0;
    };

    struct Watch {
        Transform* transform;
        uint64_t last;
        uint32_t collider;
    };

    struct Pair {
        uint32_t a = 0, b = 0;  // a < b
        uint64_t serialA = 0, serialB = 0;
        uint32_t lastSeen = 0;
        bool alive = false;
        bool sentA = false, sentB = false;  // which sides heard OnTriggerEnter
    };

    // A notification queued by Detect or EndUnseenPairs until the end of the step. An enter finds
    // its colliders through the pair at delivery; an exit must carry them, because its pair has
    // been dropped by then. UnregisterCollider marks the events of a leaving collider as done,
    // which keeps the pointers of the others valid.
    struct Event {
        bool enter;
        bool done;
        bool toA, toB;
        uint32_t a, b;
        uint64_t serialA, serialB;
        uint32_t pair;
        Collider* colliderA;  // exits: the colliders (alive while the event is not done)
        Collider* colliderB;
        uint32_t bodyA, bodyB;  // body slots at the time, checked by serial
        uint64_t bodySerialA, bodySerialB;
    };

    // Something kept in Bullet's world only as a neighbour. The id counts in bodies when body is
    // true and in colliders otherwise, so both fields are needed to compare two guests.
    struct Guest {
        bool body;
        uint32_t id;
    };

    // A collider to be treated as moved in the next step. The serial exposes a ticket whose
    // collider has left, even if the slot has a new owner.
    struct Ticket {
        uint32_t id;
        uint64_t serial;
    };

    struct Exit {
        Collider* other;
        std::shared_ptr<LifeToken> otherLife;
        uint64_t otherSerial;
        uint32_t otherBody;
        uint64_t otherBodySerial;
        bool toSelf, toOther;
    };

    PhysicsWorld& owner;
    bullet::Dynamics dynamics{kGravity};
    physics::LayerMatrix matrix;
    SpatialGrid solidGrid{kCellSize};
    SpatialGrid triggerGrid{kCellSize};

    std::vector<ColliderSlot> colliders;
    std::vector<Aabb> liveBoxes;  // by collider: current bounds, read for kTagMoving entries
    std::vector<uint32_t> freeColliders;
    std::vector<BodySlot> bodies;
    std::vector<uint32_t> freeBodies;
    std::vector<Watch> watches;
    std::vector<uint32_t> bareBodies;  // bodies without colliders: their transforms are watched here
    std::vector<uint32_t> awake;
    std::vector<Guest> guests;
    std::vector<uint32_t> movers;
    std::vector<Ticket> dirtyColliders;
    std::vector<uint32_t> dirtyBodies;
    std::vector<Pair> pairs;
    std::vector<uint32_t> freePairs;
    PairMap pairMap;
    std::vector<Event> events;
    std::vector<Exit> exitScratch;  // UnregisterCollider's exits, nested calls after their callers'
    std::vector<bullet::ShapePart> partScratch;

    // Starts above the zero in fresh slots, so a new collider does not pass for one already listed
    // in movers.
    uint32_t step = 1;
    uint64_t nextSerial = 1;
    uint32_t rayStamp = 0;
    float lastDt = 0.02f;
    size_t lastMoved = 0;
    // True while DeliverEvents calls handlers. UnregisterCollider then also has to look through
    // the queued events.
    bool delivering = false;

    explicit Impl(PhysicsWorld& w) : owner(w), matrix(physics::LayerMatrix::LoadDefault()) {}

    ~Impl() {
        for (auto& c : colliders)
            if (c.proxy) dynamics.DestroyBody(c.proxy);
        for (auto& b : bodies)
            if (b.handle) dynamics.DestroyBody(b.handle);
    }

    SpatialGrid& GridOf(const ColliderSlot& s) { return s.trigger ? triggerGrid : solidGrid; }

    // Kinematic and awake bodies also carry kTagMoving, which sends readers of their grid entries
    // to liveBoxes. The tag depends on layer, body and sleep state, so a change of any of these
    // has to be followed by Retag, RetagBody or RefreshCollider.
    uint32_t TagOf(const ColliderSlot& s) const {
        uint32_t tag = static_cast<uint32_t>(s.layer) & kTagLayer;
        if (s.body == kNone) return tag | kTagStatic;
        const BodySlot& b = bodies[s.body];
        return tag | (b.kinematic ? kTagKinematic | kTagMoving : b.awake ? kTagAwake | kTagMoving : kTagAsleep);
    }
    // Bounds of a grid entry, wherever they are kept.
    const Aabb& BoxOf(const SpatialGrid::Entry& e) const { return (e.tag & kTagMoving) ? liveBoxes[e.id] : e.box; }
    void Retag(uint32_t cid) {
        ColliderSlot& s = colliders[cid];
        uint32_t tag = TagOf(s);
        if (tag == s.gridTag) return;
        // An entry that stops moving takes its bounds along.
        GridOf(s).Place(cid, s.box, tag, s.cells, true);
        s.gridTag = tag;
    }
    void RetagBody(uint32_t id) {
        for (uint32_t cid : bodies[id].colliders) Retag(cid);
    }
    Rigidbody* BodyOf(const ColliderSlot& s) const { return s.body == kNone ? nullptr : bodies[s.body].rb; }
    // Serials start at 1, so 0 clearly means that there was no body.
    uint64_t BodySerialOf(const ColliderSlot& s) const { return s.body == kNone ? 0 : bodies[s.body].serial; }
    // The body in a slot if it is still the one that was there (handlers may remove bodies).
    Rigidbody* BodyAt(uint32_t id, uint64_t serial) const {
        return id < bodies.size() && bodies[id].rb && bodies[id].serial == serial ? bodies[id].rb : nullptr;
    }

    // ------------------------------------------------------------ bodies

    uint32_t FindBody(const Collider& c, const Rigidbody* excluding) const {
        // Searches from the collider's own object up to the root and takes the nearest body
        // registered in this world. Others are passed over, and so is the excluded one, which
        // UnregisterBody names while the component may still be on its object.
        for (const Transform* t = &c.transform(); t; t = t->parent()) {
            Rigidbody* r = t->gameObject().GetComponent<Rigidbody>();
            if (r && r != excluding && r->world == &owner) return r->slot;
        }
        return kNone;
    }

    void MarkBodyDirty(uint32_t id, unsigned what) {
        BodySlot& b = bodies[id];
        // Collects the changes until the next step. However many calls come before it, the body is
        // queued once and ApplyBody sees the combined bits.
        b.dirty |= what;
        if (!b.dirtyQueued) {
            b.dirtyQueued = true;
            dirtyBodies.push_back(id);
        }
    }

    void RemoveGuest(bool body, uint32_t id) {
        // Removes only the list entry. The guest flag, and where needed the place in Bullet's
        // world, are up to the caller.
        auto it = std::find_if(guests.begin(), guests.end(), [&](const Guest& g) { return g.body == body && g.id == id; });
        if (it != guests.end()) guests.erase(it);
    }

    void Wake(uint32_t id) {
        BodySlot& b = bodies[id];
        // Kinematic bodies have no sleep state here, so for them this does nothing, as for a body
        // already awake.
        if (b.kinematic || b.awake) return;
        if (b.guest) {
            b.guest = false;
            RemoveGuest(true, id);
        }
        b.awake = true;
        awake.push_back(id);
        // A body whose shape is still to be built goes in once it is (ApplyBody): changing the
        // shape of a body in Bullet's world means taking it out and back in.
        if (!(b.dirty & kShape)) dynamics.AddToWorld(b.handle);
        dynamics.Wake(b.handle);
        // The grid entries must change along with the flag, since queries tell awake from resting
        // bodies by the tag alone.
        RetagBody(id);
    }

    // Ends either state, awake or guest, and leaves the Bullet body in existence. Callers use it
    // while the handle is still valid, just before they destroy that handle.
    void TakeOutOfWorld(uint32_t id) {
        BodySlot& b = bodies[id];
        if (b.awake) {
            b.awake = false;
            awake.erase(std::find(awake.begin(), awake.end(), id));
        }
        if (b.guest) {
            b.guest = false;
            RemoveGuest(true, id);
        }
        dynamics.RemoveFromWorld(b.handle);
        RetagBody(id);
    }

    void SetBare(uint32_t id, bool bare) {
        // A body without colliders has no entry in watches, so Step would miss its moves if it
        // were not listed here. Repeated calls with the same value change nothing.
        auto it = std::find(bareBodies.begin(), bareBodies.end(), id);
        if (bare && it == bareBodies.end()) bareBodies.push_back(id);
        if (!bare && it != bareBodies.end()) bareBodies.erase(it);
    }

    void Attach(uint32_t cid, uint32_t bid) {
        ColliderSlot& s = colliders[cid];
        if (s.body == bid) return;
        // A collider belongs to at most one body. Leaving the old one also marks that body for a
        // new shape if the collider was a solid part of it.
        if (s.body != kNone) Detach(cid);
        if (s.guest) {  // it was static: its stand-in goes
            s.guest = false;
            RemoveGuest(false, cid);
            dynamics.RemoveFromWorld(s.proxy);
        }
        // Has to be set before RefreshCollider, which then works out the collider's part in the
        // body's frame. Clearing partValid makes it store that part even if it equals an old one.
        s.body = bid;
        s.partValid = false;
        bodies[bid].colliders.push_back(cid);
        SetBare(bid, false);
        RefreshCollider(cid);
        MarkBodyDirty(bid, kShape);
        // Its pairs are judged again in the next step, because colliders of one body do not form
        // pairs with each other.
        MarkMovedLater(cid);
    }

    void Detach(uint32_t cid) {
        ColliderSlot& s = colliders[cid];
        if (s.body == kNone) return;
        BodySlot& b = bodies[s.body];
        b.colliders.erase(std::find(b.colliders.begin(), b.colliders.end(), cid));
        if (b.colliders.empty()) SetBare(s.body, true);
        // A trigger is no part of the solid shape, so its leaving costs the body no rebuild.
        if (s.partValid) MarkBodyDirty(s.body, kShape);
        s.body = kNone;
        s.partValid = false;
        s.proxyStale = true;
        // Comes after body is cleared, as TagOf reads that field to call the collider static.
        Retag(cid);
    }

    // Brings the Bullet body in line with the marks collected since the last step. The order
    // matters: a change of type makes a new handle, which needs mass, shape and pose again, and
    // the pose depends on the centre of mass that RebuildShape computes.
    void ApplyBody(uint32_t id) {
        BodySlot& b = bodies[id];
        Rigidbody& rb = *b.rb;
        unsigned dirty = b.dirty;
        // Cleared before the work, because Wake below reads the bits and would hold the body back
        // from Bullet's world while kShape is set. A body queued twice after its slot was reused
        // finds no bits the second time and nothing happens.
        b.dirty = 0;
        b.dirtyQueued = false;
        if ((dirty & kType) && rb.kinematic != b.kinematic) {
            TakeOutOfWorld(id);
            dynamics.DestroyBody(b.handle);
            b.kinematic = rb.kinematic;
            b.handle = dynamics.CreateBody(b.kinematic ? bullet::BodyType::Kinematic : bullet::BodyType::Dynamic);
            dirty |= kMass | kShape | kTeleport;
            RetagBody(id);
        }
        if ((dirty & kMass) && !b.kinematic) {
            dynamics.SetMass(b.handle, rb.massValue);
            dynamics.SetDrag(b.handle, rb.dragValue, rb.angularDragValue, lastDt);
            dynamics.SetGravityEnabled(b.handle, rb.gravity);
        }
        if (dirty & kShape) {
            bool inWorld = dynamics.InWorld(b.handle);
            if (inWorld) dynamics.RemoveFromWorld(b.handle);
            RebuildShape(id);
            // An awake body may not be in the world yet: Wake puts the entry off while the shape
            // is outstanding, and it is made up for here.
            if (inWorld || b.awake) dynamics.AddToWorld(b.handle);
        }
        if (dirty & (kShape | kTeleport)) {
            // The pose of Bullet's origin, the centre of mass: a body at (0, 1, 0) without
            // rotation and with com (0, 0.5, 0) goes to (0, 1.5, 0).
            Vector3 frame = b.pos + b.rot * b.com;
            if (b.kinematic) {
                // Start and end are the same pose, so a kinematic body that was just placed does
                // not count as having travelled there.
                dynamics.SetKinematicPoses(b.handle, frame, b.rot, frame, b.rot);
            } else {
                dynamics.SetPose(b.handle, frame, b.rot);
                // Something about the body changed from outside: let physics look at it again.
                Wake(id);
            }
        }
    }

    void RebuildShape(uint32_t id) {
        // Builds the compound from the solid colliders and takes their volume-weighted mean as the
        // centre of mass, unless the Rigidbody sets its own. Parts of volume 1 at x = 0 and 3 at x
        // = 4 give (0 * 1 + 4 * 3) / 4 = 3.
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
            // The floor gives a flat box some weight, so total is above zero as soon as there is
            // one part.
            float v = std::max(s.volume, 1e-9f);
            weighted += s.part.position * v;
            total += v;
            // The filter belongs to the whole body, so the layers of its parts are merged: solids
            // on layers 3 and 8 give the group 0x108, and the mask is the union of both rows.
            group |= 1u << (s.layer & 31);
            mask |= matrix.Row(s.layer);
        }
        b.com = rb.explicitCenterOfMass ? rb.centerOfMassValue : (total > 0 ? weighted / total : Vector3::zero());
        // Moves the parts so that the centre of mass becomes the origin Bullet turns the body
        // about.
        for (auto& p : partScratch) p.position -= b.com;
        b.hasSolids = !partScratch.empty();
        b.group = group;
        b.mask = mask;
        dynamics.SetShape(b.handle, partScratch.data(), partScratch.size());
        dynamics.SetFilter(b.handle, group, mask);
    }

    Vector3 ComputeAutoCom(uint32_t id) const {
        // Repeats the weighting of RebuildShape without touching the body. The stored com cannot
        // be used, because it may be the explicit one or await a rebuild; the two computations
        // have to stay alike.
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
        // A collider can be reported by its transform, a ticket and WriteBack in one step, but is
        // listed once.
        if (s.moverStep == step) return;
        s.moverStep = step;
        movers.push_back(cid);
    }

    // For changes made between steps: movers is cleared when a step begins, so an entry made there
    // directly would be lost.
    void MarkMovedLater(uint32_t cid) { dirtyColliders.push_back({cid, colliders[cid].serial}); }

    // Recomputes the world shape from the transform and files it where it now belongs.
    void RefreshCollider(uint32_t cid) {
        ColliderSlot& s = colliders[cid];
        s.layer = s.object->layer;
        bool trigger = s.collider->isTrigger();
        s.collider->ComputeShape(s.shape, s.rotation);
        s.box = s.shape.Bounds();
        s.volume = Volume(s.shape);
        // Must come before the flag changes, since GridOf picks the grid by s.trigger and would
        // look for the old entry in the wrong one.
        if (trigger != s.trigger && s.cells.inserted) GridOf(s).Remove(cid, s.cells);
        s.trigger = trigger;
        liveBoxes[cid] = s.box;
        uint32_t tag = TagOf(s);
        // The last argument is true when the entry's own copy matters: its tag changed, or its
        // bounds are read from the entry and not from liveBoxes.
        GridOf(s).Place(cid, s.box, tag, s.cells, tag != s.gridTag || !(tag & kTagMoving));
        s.gridTag = tag;

        if (s.body != kNone) {
            BodySlot& b = bodies[s.body];
            if (s.trigger) {
                // A solid part that became a trigger has to leave the body's shape. The function
                // ends here because triggers have no part to compute.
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
                // A collider on another object is brought from world space into the body's frame,
                // so a child moved relative to its body changes the compound.
                Quaternion inv = Quaternion::Inverse(b.transform->rotation());
                p.position = inv * (s.shape.center - b.transform->position());
                p.rotation = (inv * s.rotation).normalized();
            }
            int layerBit = s.layer;
            // The group is tested too, because a new layer leaves the part's shape the same and
            // still needs a new filter. If nothing differs, the body keeps its shape and stays at
            // rest.
            if (!s.partValid || !SamePart(p, s.part) || (b.group & (1u << (layerBit & 31))) == 0) {
                s.part = p;
                s.partValid = true;
                MarkBodyDirty(s.body, kShape);
            }
        } else if (s.proxy) {
            s.proxyStale = true;
            if (s.guest && s.trigger) {  // became a trigger: it stops blocking at once
                s.guest = false;
                RemoveGuest(false, cid);
                dynamics.RemoveFromWorld(s.proxy);
            } else if (s.guest) {
                UpdateProxy(cid);
            }
        }
    }

    void UpdateProxy(uint32_t cid) {
        ColliderSlot& s = colliders[cid];
        if (!s.proxyStale) return;
        bullet::ShapePart p = PartOf(s.shape);
        dynamics.SetShape(s.proxy, &p, 1);
        dynamics.SetFilter(s.proxy, 1u << (s.layer & 31), matrix.Row(s.layer));
        dynamics.SetPose(s.proxy, s.shape.center, s.rotation);
        s.proxyStale = false;
    }

    void EnsureStaticGuest(uint32_t cid) {
        ColliderSlot& s = colliders[cid];
        if (s.trigger) return;
        if (!s.proxy) s.proxy = dynamics.CreateBody(bullet::BodyType::Static);
        UpdateProxy(cid);
        if (!s.guest) {
            s.guest = true;
            dynamics.AddToWorld(s.proxy);
            guests.push_back({false, cid});
        }
        // Renewed on each call, so DismissGuests counts its delay from the last step in which a
        // body was near.
        s.lastNeeded = step;
    }

    void EnsureBodyGuest(uint32_t id) {
        BodySlot& b = bodies[id];
        // Awake bodies are in Bullet in their own right, and a body without solid parts has
        // nothing to collide with.
        if (b.awake || !b.hasSolids) return;
        if (!b.guest) {
            b.guest = true;
            dynamics.AddToWorld(b.handle);
            guests.push_back({true, id});
        }
        b.lastNeeded = step;
    }

    // ------------------------------------------------------------ pairs and events

    void AddPairTo(uint32_t cid, uint32_t pairIndex) { colliders[cid].pairs.push_back(pairIndex); }
    void RemovePairFrom(uint32_t cid, uint32_t pairIndex) {
        auto& list = colliders[cid].pairs;
        list.erase(std::find(list.begin(), list.end(), pairIndex));
    }

    void SeePair(uint32_t m, uint32_t c) {
        uint64_t key = PairKey(m, c);
        uint32_t index = pairMap.Find(key);
        if (index != kNone) {
            // A known pair only gets its stamp, which protects it from EndUnseenPairs. No event is
            // queued, so a lasting overlap is announced once.
            pairs[index].lastSeen = step;
            return;
        }
        if (freePairs.empty()) {
            index = static_cast<uint32_t>(pairs.size());
            pairs.emplace_back();
        } else {
            index = freePairs.back();
            freePairs.pop_back();
        }
        Pair& p = pairs[index];
        // The side enabled first comes first, in the event order and in delivery.
        bool mFirst = colliders[m].serial < colliders[c].serial;
        p.a = mFirst ? m : c;
        p.b = mFirst ? c : m;
        p.serialA = colliders[p.a].serial;
        p.serialB = colliders[p.b].serial;
        p.lastSeen = step;
        p.alive = true;
        // Cleared explicitly, because a pair taken from the free list still has the flags of its
        // former use.
        p.sentA = p.sentB = false;
        pairMap.Insert(key, index);
        AddPairTo(p.a, index);
        AddPairTo(p.b, index);
        events.push_back({true, false, true, true, p.a, p.b, p.serialA, p.serialB, index, nullptr, nullptr, kNone,
                          kNone, 0, 0});
    }

    void DropPair(uint32_t index) {
        // Leaves the serials in place and clears alive; the index may be handed out again. Those
        // fields are how DeliverEnter tells that the pair an event refers to is gone.
        Pair& p = pairs[index];
        pairMap.Erase(PairKey(p.a, p.b));
        RemovePairFrom(p.a, index);
        RemovePairFrom(p.b, index);
        p.alive = false;
        freePairs.push_back(index);
    }

    void Detect(uint32_t m) {
        // Looks for the trigger partners of one mover. The cheap tests on tag and bounds come
        // first and the exact overlap last.
        ColliderSlot& ms = colliders[m];
        const uint32_t row = matrix.Row(ms.layer);
        auto visit = [&](const SpatialGrid::Entry& e) {
            const uint32_t c = e.id;
            if (c == m || !LayerIn(row, e.tag) || !ms.box.Overlaps(BoxOf(e))) return;
            const ColliderSlot& cs = colliders[c];
            // A pair of two movers is handled once, from the one with the smaller id.
            if (cs.moverStep == step && c < m) return;
            if (!ms.trigger && !cs.trigger) return;
            // Colliders of one object or one body do not trigger each other. The test for kNone is
            // needed, or two static colliders would count as sharing a body.
            if (cs.object == ms.object || (ms.body != kNone && ms.body == cs.body)) return;
            if (!physics::Overlap(ms.shape, cs.shape)) return;
            SeePair(m, c);
        };
        // A pair needs at least one trigger, so a solid mover searches only the triggers, while a
        // trigger searches both grids.
        triggerGrid.Query(ms.box, visit);
        if (ms.trigger) solidGrid.Query(ms.box, visit);
    }

    void EndUnseenPairs(uint32_t m) {
        // Looks only at pairs of movers, since nothing has changed between two resting colliders.
        // It has to run after Detect is through with every mover: a pair of two movers is stamped
        // from the smaller id, perhaps after the larger one had its turn.
        auto& list = colliders[m].pairs;
        // Runs backwards because DropPair removes the entry from this very list.
        for (size_t i = list.size(); i-- > 0;) {
            uint32_t index = list[i];
            Pair& p = pairs[index];
            if (p.lastSeen == step) continue;
            const ColliderSlot& sa = colliders[p.a];
            const ColliderSlot& sb = colliders[p.b];
            // Filled before DropPair, which makes the pair's index free for reuse. Only the sides
            // that heard the enter are to hear the exit.
            Event e{false,    false,   p.sentA,          p.sentB,          p.a,    p.b, p.serialA, p.serialB, kNone,
                    sa.collider, sb.collider, sa.body, sb.body, BodySerialOf(sa), BodySerialOf(sb)};
            DropPair(index);
            if (e.toA || e.toB) events.push_back(e);
        }
    }

    bool SlotIs(uint32_t id, uint64_t serial) const {
        return id < colliders.size() && colliders[id].serial == serial && colliders[id].collider;
    }

    void DeliverExit(Collider& a, Rigidbody* ra, bool toA, Collider& b, Rigidbody* rb, bool toB) {
        // The pair is already dropped when an exit goes out, so there is no validity left to
        // check. Only the lives of the objects can stop the delivery.
        auto always = [] { return true; };
        std::shared_ptr<LifeToken> aLife = a.Life(), bLife = b.Life();
        GameObject& ga = a.gameObject();
        // The body's object hears the event as well when it is not the collider's own. If they are
        // the same, the null pointer keeps it from hearing it twice.
        GameObject* gra = ra && &ra->gameObject() != &ga ? &ra->gameObject() : nullptr;
        GameObject& gb = b.gameObject();
        GameObject* grb = rb && &rb->gameObject() != &gb ? &rb->gameObject() : nullptr;
        std::shared_ptr<LifeToken> graLife = gra ? gra->Life() : nullptr, grbLife = grb ? grb->Life() : nullptr;
        if (toA) {
            DeliverSide(ga, b, false, always);
            if (gra && graLife->alive && aLife->alive) DeliverSide(*gra, b, false, always);
        }
        if (toB && aLife->alive && bLife->alive) {
            DeliverSide(gb, a, false, always);
            if (grb && grbLife->alive && aLife->alive) DeliverSide(*grb, a, false, always);
        }
    }

    void DeliverEnter(Event& e) {
        // An earlier handler may have disabled or destroyed one side, which drops the pair. The
        // serials also catch an index that now belongs to a different pair.
        if (!pairs[e.pair].alive || pairs[e.pair].serialA != e.serialA || pairs[e.pair].serialB != e.serialB) return;
        uint32_t pairIndex = e.pair;
        uint64_t sa = e.serialA, sb = e.serialB;
        // Captures the index and looks the pair up on each call, since a reference would not
        // survive growth of the vector.
        auto valid = [this, pairIndex, sa, sb] {
            const Pair& p = pairs[pairIndex];
            return p.alive && p.serialA == sa && p.serialB == sb;
        };
        Collider& a = *colliders[e.a].collider;
        Collider& b = *colliders[e.b].collider;
        Rigidbody* ra = BodyOf(colliders[e.a]);
        Rigidbody* rb = BodyOf(colliders[e.b]);
        std::shared_ptr<LifeToken> aLife = a.Life(), bLife = b.Life();
        GameObject& ga = a.gameObject();
        GameObject& gb = b.gameObject();
        GameObject* gra = ra && &ra->gameObject() != &ga ? &ra->gameObject() : nullptr;
        GameObject* grb = rb && &rb->gameObject() != &gb ? &rb->gameObject() : nullptr;
        std::shared_ptr<LifeToken> graLife = gra ? gra->Life() : nullptr, grbLife = grb ? grb->Life() : nullptr;
        // Set before the handlers run: if one of them removes the other collider,
        // UnregisterCollider sees that this side heard the enter and sends it the exit.
        pairs[pairIndex].sentA = true;
        DeliverSide(ga, b, true, valid);
        if (gra && graLife->alive && valid()) DeliverSide(*gra, b, true, valid);
        if (!valid() || !aLife->alive || !bLife->alive) return;
        pairs[pairIndex].sentB = true;
        DeliverSide(gb, a, true, valid);
        if (grb && grbLife->alive && valid()) DeliverSide(*grb, a, true, valid);
    }

    void DeliverEvents() {
        if (events.empty()) return;
        // Exits first, then enters; each by the order in which the colliders were enabled.
        std::sort(events.begin(), events.end(), [](const Event& x, const Event& y) {
            if (x.enter != y.enter) return !x.enter;
            if (x.serialA != y.serialA) return x.serialA < y.serialA;
            return x.serialB < y.serialB;
        });
        delivering = true;
        for (size_t i = 0; i < events.size(); ++i) {
            if (events[i].done) continue;
            // Marked before the call, so a handler that unregisters one of the two colliders does
            // not have this event delivered again from UnregisterCollider.
            events[i].done = true;
            Event e = events[i];
            if (e.enter) {
                DeliverEnter(e);
            } else {
                // The bodies are looked up by slot and serial, because a handler or a change since
                // detection may have removed them. A null body merely leaves out its object.
                DeliverExit(*e.colliderA, BodyAt(e.bodyA, e.bodySerialA), e.toA, *e.colliderB,
                            BodyAt(e.bodyB, e.bodySerialB), e.toB);
            }
        }
        delivering = false;
        events.clear();
    }

    // ------------------------------------------------------------ the step

    void Step(float dt) {
        // Advancing the number makes the stamps of the last step stale together, so none of the
        // slots has to be reset.
        ++step;
        movers.clear();
        // Bullet's drag is set for a given step length, so a new dt sends every body through the
        // mass part of ApplyBody.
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
            // RefreshCollider may mark the body's shape and this may mark a teleport, so both have
            // to be done before the dirty bodies are applied.
            if (colliders[cid].body != kNone) NoticeBodyPose(colliders[cid].body);
        }

        // 3. Body changes: mass, shape, teleports, kinematic moves.
        for (size_t i = 0; i < dirtyBodies.size(); ++i)
            if (bodies[dirtyBodies[i]].rb) ApplyBody(dirtyBodies[i]);
        dirtyBodies.clear();

        // 4. Moving static colliders and kinematic bodies wake the resting bodies they touch.
        for (size_t i = 0; i < movers.size(); ++i) WakeTouched(movers[i]);

        // 5. Bullet gets the neighbours of every awake body, then steps.
        for (size_t i = 0; i < awake.size(); ++i) InviteNeighbours(awake[i], dt);
        // With every dynamic body at rest Bullet is not stepped at all. Otherwise kinematic guests
        // get their motion first, and WriteBack adds the colliders of awake bodies to movers for
        // the trigger search below.
        if (!awake.empty()) {
            PoseKinematicGuests();
            dynamics.Step(dt);
            WriteBack();
        }
        DismissGuests();

        // 6. Trigger pairs of everything that moved.
        for (size_t i = 0; i < movers.size(); ++i) Detect(movers[i]);
        for (size_t i = 0; i < movers.size(); ++i) EndUnseenPairs(movers[i]);
        lastMoved = movers.size();
        // Comes last because handlers may register, move or destroy things, and the lists of this
        // step have been worked through by now.
        DeliverEvents();
    }

    void NoticeBodyPose(uint32_t id) {
        BodySlot& b = bodies[id];
        uint64_t now = b.transform->changeCount();
        // Several colliders may report the same body, and only the first call after a change does
        // the work.
        if (now == b.lastChange) return;
        b.lastChange = now;
        Vector3 p = b.transform->position();
        Quaternion r = b.transform->rotation();
        if (b.kinematic) {
            // The start pose is kept once per step, so a second change noticed in the same step
            // would still lead from the old pose to the newest.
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
            // WriteBack records its own writes, so a change seen here came from outside and Bullet
            // has to take over the new pose.
            MarkBodyDirty(id, kTeleport);
        }
    }

    void WakeTouched(uint32_t m) {
        const ColliderSlot& ms = colliders[m];
        if (ms.trigger) return;
        // Colliders of dynamic bodies are left to Bullet, which wakes what they run into. Static
        // and kinematic ones are handled here, because a resting body may not even be in its
        // world.
        if (ms.body != kNone && !bodies[ms.body].kinematic) return;
        Aabb reach = ms.box.Expanded(kWakeMargin);
        uint32_t row = matrix.Row(ms.layer);
        solidGrid.Query(reach, [&](const SpatialGrid::Entry& e) {
            if (!(e.tag & kTagAsleep) || !LayerIn(row, e.tag) || !reach.Overlaps(e.box)) return;
            const ColliderSlot& cs = colliders[e.id];
            if (!physics::Overlap(ms.shape, cs.shape, kWakeMargin)) return;
            Wake(cs.body);
        });
    }

    void InviteNeighbours(uint32_t id, float dt) {
        const BodySlot& b = bodies[id];
        if (!b.hasSolids) return;
        // Encloses the solid colliders of an awake body, widens the box by how far it may travel
        // and makes guests of whatever solid lies inside.
        Aabb region;
        bool first = true;
        for (uint32_t cid : b.colliders) {
            const ColliderSlot& s = colliders[cid];
            if (s.trigger) continue;
            if (first) region = s.box;
            else region = {Vector3::Min(region.min, s.box.min), Vector3::Max(region.max, s.box.max)};
            first = false;
        }
        Vector3 half = (region.max - region.min) * 0.5f;
        // The turning speed times the half diagonal bounds how fast a corner can swing about the
        // middle of the box.
        float reach = dynamics.LinearVelocity(b.handle).magnitude() +
                      dynamics.AngularVelocity(b.handle).magnitude() * half.magnitude();
        // Allows for two steps of travel plus a fixed border. At speed 5, angular speed 2 and half
        // diagonal 0.87, reach is about 6.7, and with dt 0.02 the box grows by 0.1 + 2 * 6.7 *
        // 0.02, about 0.37 on each side.
        region = region.Expanded(0.1f + 2.0f * reach * dt);
        const uint32_t mask = b.mask;
        solidGrid.Query(region, [&](const SpatialGrid::Entry& e) {
            // Awake bodies are in Bullet's world already and need no invitation.
            if ((e.tag & kTagAwake) || !LayerIn(mask, e.tag) || !region.Overlaps(BoxOf(e))) return;
            if (e.tag & kTagStatic) EnsureStaticGuest(e.id);
            else EnsureBodyGuest(colliders[e.id].body);
        });
    }

    void PoseKinematicGuests() {
        for (const Guest& g : guests) {
            if (!g.body) continue;
            BodySlot& b = bodies[g.id];
            if (!b.kinematic) continue;
            bool moved = b.movedStep == step;
            Vector3 to = b.pos + b.rot * b.com;
            // A body that did not move in this step gets equal start and end poses, so it does not
            // go on pushing with the motion of an earlier step.
            Vector3 from = moved ? b.prevPos + b.prevRot * b.com : to;
            dynamics.SetKinematicPoses(b.handle, from, moved ? b.prevRot : b.rot, to, b.rot);
            dynamics.SetKinematicMoving(b.handle, moved);
        }
    }

    void WriteBack() {
        // Bullet may have woken sleeping neighbours.
        for (const Guest& g : guests)
            if (g.body && !bodies[g.id].kinematic && dynamics.IsActive(bodies[g.id].handle)) {
                BodySlot& b = bodies[g.id];
                b.guest = false;
                b.awake = true;
                awake.push_back(g.id);
                RetagBody(g.id);
            }
        // Done after the loop, since erasing during it would upset its iterators. The new awake
        // bodies have joined the list, so their poses are written back below as well.
        std::erase_if(guests, [&](const Guest& g) { return g.body && bodies[g.id].awake; });

        size_t keep = 0;
        for (size_t i = 0; i < awake.size(); ++i) {
            uint32_t id = awake[i];
            BodySlot& b = bodies[id];
            Vector3 framePos;
            Quaternion rot;
            dynamics.GetPose(b.handle, framePos, rot);
            // Undoes the shift of ApplyBody: Bullet reports the centre of mass, while the
            // transform needs the body's own origin.
            Vector3 pos = framePos - rot * b.com;
            // An unchanged pose is not written, which leaves the transform's change count alone.
            if (pos != b.pos || rot != b.rot) {
                b.transform->SetPositionAndRotation(pos, rot);
                b.pos = pos;
                b.rot = rot;
            }
            // Takes note of the write just made. Otherwise the next step would take it for a
            // teleport and set the body's pose from outside.
            b.lastChange = b.transform->changeCount();
            for (uint32_t cid : b.colliders) {
                ColliderSlot& s = colliders[cid];
                // Absorbed here for the same reason. The collider is put into movers directly,
                // because its trigger pairs are due in this step.
                watches[s.watch].last = s.transform->changeCount();
                MarkMoved(cid);
                RefreshCollider(cid);
            }
            if (dynamics.IsActive(b.handle)) {
                // Compacts the list in place: keep does not run ahead of i, so an id is not
                // overwritten before it has been read.
                awake[keep++] = id;
            } else {
                // At rest: out of the step, kept in Bullet a little while as a neighbour.
                b.awake = false;
                dynamics.PutToSleep(b.handle);
                b.guest = true;
                b.lastNeeded = step;
                guests.push_back({true, id});
                RetagBody(id);
            }
        }
        awake.resize(keep);
    }

    void DismissGuests() {
        std::erase_if(guests, [&](const Guest& g) {
            if (g.body) {
                BodySlot& b = bodies[g.id];
                // A guest last needed in step 100 stays through step 110 and leaves in step 111.
                if (b.lastNeeded + kGuestSteps >= step) return false;
                b.guest = false;
                dynamics.RemoveFromWorld(b.handle);
                return true;
            }
            ColliderSlot& s = colliders[g.id];
            if (s.lastNeeded + kGuestSteps >= step) return false;
            s.guest = false;
            dynamics.RemoveFromWorld(s.proxy);
            return true;
        });
    }

    // ------------------------------------------------------------ registration

    void RegisterCollider(Collider& c) {
        // Fills a slot and files the collider as static first, then attaches it if a body is found
        // above it. Ray casts can find it as soon as this returns; trigger pairs wait for the next
        // step.
        uint32_t id;
        if (freeColliders.empty()) {
            id = static_cast<uint32_t>(colliders.size());
            colliders.emplace_back();
            liveBoxes.emplace_back();
        } else {
            id = freeColliders.back();
            freeColliders.pop_back();
        }
        ColliderSlot& s = colliders[id];
        // Room for a few trigger pairs now, so steps do not allocate when they come.
        s.pairs.reserve(4);
        s.collider = &c;
        s.transform = &c.transform();
        s.object = &c.gameObject();
        s.serial = nextSerial++;
        s.trigger = c.isTrigger();
        s.watch = static_cast<uint32_t>(watches.size());
        // Starts from the current change count, so the transform does not report a move. The
        // ticket at the end is what gets the collider its first trigger search.
        watches.push_back({s.transform, s.transform->changeCount(), id});
        c.world = &owner;
        c.slot = id;
        RefreshCollider(id);
        uint32_t body = FindBody(c, nullptr);
        if (body != kNone) Attach(id, body);
        MarkMovedLater(id);
    }

    void UnregisterCollider(Collider& c, bool deliverExits) {
        // Works in three stages: gather the exits that are due, remove the collider from every
        // structure, then call the handlers. They thus meet a world the collider has already left
        // and may register or unregister others.
        uint32_t id = c.slot;
        ColliderSlot& s = colliders[id];
        // Saved because the slot is emptied before the exits are delivered, when its body and
        // serial are still needed.
        const uint32_t selfBody = s.body;
        const uint64_t selfBodySerial = BodySerialOf(s);
        std::shared_ptr<LifeToken> selfLife = c.Life();
        const uint64_t selfSerial = s.serial;

        // Exits to deliver now: pairs that heard their enter, and exits already queued. They go
        // at the end of the shared scratch list: a handler below may unregister another collider,
        // whose exits then go after these and are gone again when that call returns.
        const size_t first = exitScratch.size();
        struct Truncate {
            std::vector<Exit>& list;
            size_t size;
            ~Truncate() { list.resize(size); }
        } truncate{exitScratch, first};
        std::vector<Exit>& exits = exitScratch;
        if (delivering) {
            for (Event& e : events) {
                if (e.done || (e.a != id && e.b != id)) continue;
                // The slot may have changed hands since the event was queued, and then the event
                // concerns its former collider.
                if ((e.a == id && e.serialA != s.serial) || (e.b == id && e.serialB != s.serial)) continue;
                e.done = true;
                if (e.enter) continue;  // its pair is dropped below, unheard
                bool self = e.a == id;
                Collider* other = self ? e.colliderB : e.colliderA;
                exits.push_back({other, other->Life(), self ? e.serialB : e.serialA, self ? e.bodyB : e.bodyA,
                                 self ? e.bodySerialB : e.bodySerialA, self ? e.toA : e.toB, self ? e.toB : e.toA});
            }
        }
        // DropPair takes the pair off this list, so the loop ends when it is empty.
        while (!colliders[id].pairs.empty()) {
            uint32_t index = colliders[id].pairs.back();
            Pair& p = pairs[index];
            bool self = p.a == id;
            uint32_t other = self ? p.b : p.a;
            bool toSelf = self ? p.sentA : p.sentB, toOther = self ? p.sentB : p.sentA;
            ColliderSlot& os = colliders[other];
            // If neither side heard the enter, the pair ends without a word.
            if (toSelf || toOther)
                exits.push_back({os.collider, os.collider->Life(), os.serial, os.body, BodySerialOf(os), toSelf, toOther});
            DropPair(index);
        }
        // Partners in the order they were enabled.
        std::sort(exits.begin() + static_cast<std::ptrdiff_t>(first), exits.end(),
                  [](const Exit& x, const Exit& y) { return x.otherSerial < y.otherSerial; });
        const size_t last = exits.size();

        ColliderSlot& slot = colliders[id];
        if (slot.body != kNone) {
            uint32_t body = slot.body;
            Detach(id);
            // The body has lost a collider and may no longer rest as it did. When the collider was
            // solid, Detach has marked the shape, so Bullet gets the body once it is rebuilt.
            if (!bodies[body].kinematic) Wake(body);
        }
        if (slot.cells.inserted) GridOf(slot).Remove(id, slot.cells);
        if (slot.guest) RemoveGuest(false, id);
        if (slot.proxy) dynamics.DestroyBody(slot.proxy);
        // Fills the gap with the last watch and corrects the index in that collider's slot, which
        // keeps the array that Step scans dense.
        Watch& w = watches[slot.watch];
        w = watches.back();
        colliders[w.collider].watch = slot.watch;
        watches.pop_back();
        // Rescues the list's storage from the reset, so the next collider in this slot need not
        // allocate it again.
        std::vector<uint32_t> keepPairs = std::move(slot.pairs);
        slot = ColliderSlot{};
        keepPairs.clear();
        slot.pairs = std::move(keepPairs);
        freeColliders.push_back(id);
        c.world = nullptr;

        if (!deliverExits) return;
        for (size_t i = first; i < last; ++i) {
            // A copy: handlers may add to the list (and so move it).
            const Exit x = exits[i];
            // Handlers called for earlier exits may have destroyed either collider, which makes
            // the remaining exits between them void.
            if (!selfLife->alive || !x.otherLife->alive) continue;
            Rigidbody* own = BodyAt(selfBody, selfBodySerial);
            Rigidbody* theirs = BodyAt(x.otherBody, x.otherBodySerial);
            // The collider enabled first is told first, as in DeliverEvents.
            if (selfSerial < x.otherSerial) DeliverExit(c, own, x.toSelf, *x.other, theirs, x.toOther);
            else DeliverExit(*x.other, theirs, x.toOther, c, own, x.toSelf);
        }
    }

    void RegisterBody(Rigidbody& rb) {
        uint32_t id;
        if (freeBodies.empty()) {
            id = static_cast<uint32_t>(bodies.size());
            bodies.emplace_back();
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
        b.pos = b.prevPos = b.transform->position();
        b.rot = b.prevRot = b.transform->rotation();
        b.lastChange = b.transform->changeCount();
        rb.world = &owner;
        rb.slot = id;
        // Listed as bare until a collider is attached; Attach takes it off again.
        SetBare(id, true);
        // Marked before Wake below, which therefore leaves the body out of Bullet's world until
        // ApplyBody has built its shape.
        MarkBodyDirty(id, kMass | kShape | kTeleport);
        // Colliders already enabled below this body move with it from now on.
        ForCollidersBelow(rb.gameObject(), [&](Collider& c) {
            // Takes only colliders whose nearest body is now this one. That includes those that
            // belonged to a body further up, while those under a body in between keep theirs.
            if (c.world == &owner && FindBody(c, nullptr) == id) Attach(c.slot, id);
        });
        if (!bodies[id].kinematic) Wake(id);
    }

    void UnregisterBody(Rigidbody& rb) {
        uint32_t id = rb.slot;
        // Must come first: it retags the body's colliders and needs the slot, its handle and its
        // collider list intact.
        TakeOutOfWorld(id);
        SetBare(id, false);
        BodySlot& b = bodies[id];
        dynamics.DestroyBody(b.handle);
        std::vector<uint32_t> attached = std::move(b.colliders);
        b = BodySlot{};
        freeBodies.push_back(id);
        rb.world = nullptr;
        // The list goes back to the free slot afterwards, so the slot's next body does not allocate.
        struct GiveBack {
            std::vector<uint32_t>& list;
            std::vector<BodySlot>& slots;
            uint32_t id;
            ~GiveBack() {
                list.clear();
                BodySlot& slot = slots[id];
                // Swaps only while the slot is still free and its own storage is smaller, so the
                // list of a new body is not touched.
                if (!slot.rb && slot.colliders.capacity() < list.capacity()) slot.colliders.swap(list);
            }
        } giveBack{attached, bodies, id};
        for (uint32_t cid : attached) {
            ColliderSlot& s = colliders[cid];
            // Cleared by hand because Detach would reach into the body slot that has just been
            // emptied. With body at kNone, Attach skips that call.
            s.body = kNone;
            s.partValid = false;
            s.proxyStale = true;
            // The collider passes to the next body above it, if there is one; otherwise it becomes
            // static and is examined again in the next step.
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
        // A zero direction cannot hit anything. Written with a negation, the test also rejects a
        // distance that is not a number.
        if (dir == Vector3::zero() || !(maxDistance >= 0)) return false;
        ++rayStamp;
        uint32_t best = kNone;
        float bestT = maxDistance;
        Vector3 bestNormal;
        const uint32_t mask = static_cast<uint32_t>(layerMask);
        auto test = [&](uint32_t id) {
            ColliderSlot& s = colliders[id];
            // A collider can lie in several cells, and the stamp has it tested once per ray.
            if (s.rayStamp == rayStamp) return;
            s.rayStamp = rayStamp;
            if (!((mask >> (s.layer & 31)) & 1u)) return;
            if (s.trigger && !hitTriggers) return;
            float t;
            Vector3 n;
            // Limiting the test to the best distance so far rejects farther shapes early.
            if (!physics::Raycast(s.shape, origin, dir, bestT, t, n)) return;
            // At equal distance the collider enabled first wins, so the result does not depend on
            // the order in which the grid is searched.
            if (best != kNone && !(t < bestT || (t == bestT && s.serial < colliders[best].serial))) return;
            best = id;
            bestT = t;
            bestNormal = n;
        };
        auto walk = [&](const SpatialGrid& grid) {
            // The big items are tested outside the walk and without a look at their tags, which is
            // why test checks the layer itself.
            for (const SpatialGrid::Entry& e : grid.BigItems()) test(e.id);
            // The walk goes on while there is no hit or the best one lies beyond the exit of the
            // cells passed, because a nearer shape could still follow.
            grid.Walk(
                origin, dir, maxDistance,
                [&](const SpatialGrid::Entry& e, float) {
                    if (LayerIn(mask, e.tag)) test(e.id);
                },
                [&](float tExit) { return best == kNone || bestT > tExit; });
        };
        walk(solidGrid);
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

PhysicsWorld& PhysicsWorld::Get(Engine& engine) {
    if (PhysicsWorld* w = Find(engine)) return *w;
    auto world = std::make_shared<PhysicsWorld>(engine);
    // The engine takes shared ownership before it gets the plain pointer as a module; the local
    // pointer alone would end with this call.
    engine.Own(world);
    engine.AddModule(world.get());
    return *world;
}

PhysicsWorld* PhysicsWorld::Find(const Engine& engine) { return engine.GetModule<PhysicsWorld>(); }

void PhysicsWorld::OnFixedStep(float dt) {
    if (dt <= 0) return;
    impl->Step(dt);
}

void PhysicsWorld::OnSceneUnloaded() {
    // The scene's colliders and bodies have left with their objects; give back what they used.
    impl->solidGrid.Compact();
    impl->triggerGrid.Compact();
    // Tickets are otherwise cleared only in a step. Those of colliders that have left are dropped
    // here, and those of colliders that remain are kept for the next step.
    std::erase_if(impl->dirtyColliders, [&](const Impl::Ticket& t) { return !impl->SlotIs(t.id, t.serial); });
    impl->movers.clear();
}

bool PhysicsWorld::Raycast(const Vector3& origin, const Vector3& direction, float maxDistance, int layerMask,
                           RaycastHit& hit, bool hitTriggers) {
    return impl->Raycast(origin, direction, maxDistance, layerMask, hit, hitTriggers);
}

const physics::LayerMatrix& PhysicsWorld::Matrix() const { return impl->matrix; }

void PhysicsWorld::SetLayerCollision(int layer1, int layer2, bool collide) {
    // An unchanged setting ends here, which spares the work below for every collider and body.
    if (impl->matrix.Collides(layer1, layer2) == collide) return;
    impl->matrix.Set(layer1, layer2, collide);
    // Every pair and every body filter is looked at again in the next step.
    for (uint32_t id = 0; id < impl->colliders.size(); ++id) {
        auto& s = impl->colliders[id];
        if (!s.collider) continue;
        impl->MarkMovedLater(id);
        s.proxyStale = true;
        if (s.guest) impl->UpdateProxy(id);
    }
    // The mask is computed in RebuildShape, so the shape mark is the way to renew it. ApplyBody
    // then also wakes the dynamic bodies, so they respond to the new rule.
    for (uint32_t id = 0; id < impl->bodies.size(); ++id)
        if (impl->bodies[id].rb) impl->MarkBodyDirty(id, kShape);
}

PhysicsWorld::Stats PhysicsWorld::GetStats() const {
    Stats s;
    // Slots are not given back to the vectors, so those in use are the total less the free ones.
    s.colliders = impl->colliders.size() - impl->freeColliders.size();
    s.bodies = impl->bodies.size() - impl->freeBodies.size();
    s.awakeBodies = impl->awake.size();
    s.bulletBodies = impl->dynamics.BodiesInWorld();
    s.triggerPairs = impl->pairMap.Size();
    s.movedColliders = impl->lastMoved;
    return s;
}

void PhysicsWorld::Register(Collider& c) { impl->RegisterCollider(c); }
void PhysicsWorld::Unregister(Collider& c, bool deliverExits) { impl->UnregisterCollider(c, deliverExits); }

void PhysicsWorld::ColliderChanged(Collider& c) {
    // Refreshed at once, so the next ray cast sees the new shape. The body's compound and the
    // trigger pairs follow in the next step.
    impl->RefreshCollider(c.slot);
    impl->MarkMovedLater(c.slot);
}

Rigidbody* PhysicsWorld::AttachedBody(const Collider& c) const { return impl->BodyOf(impl->colliders[c.slot]); }

void PhysicsWorld::Register(Rigidbody& rb) { impl->RegisterBody(rb); }
void PhysicsWorld::Unregister(Rigidbody& rb) { impl->UnregisterBody(rb); }
void PhysicsWorld::BodyChanged(Rigidbody& rb, unsigned what) { impl->MarkBodyDirty(rb.slot, what); }

Vector3 PhysicsWorld::Velocity(const Rigidbody& rb) const {
    const auto& b = impl->bodies[rb.slot];
    // Bullet is asked only about awake bodies; a resting or kinematic one reports zero.
    if (b.kinematic || !b.awake) return Vector3::zero();
    return impl->dynamics.LinearVelocity(b.handle);
}

void PhysicsWorld::SetVelocity(Rigidbody& rb, const Vector3& v) {
    auto& b = impl->bodies[rb.slot];
    if (b.kinematic) return;
    // Stopping a body that is already at rest must not wake it. Any other velocity does.
    if (!b.awake && v == Vector3::zero()) return;
    impl->Wake(rb.slot);
    impl->dynamics.SetLinearVelocity(impl->bodies[rb.slot].handle, v);
}

// Wakes a dynamic body and applies the push by mode. Impulse divides by the mass and
// VelocityChange does not: 10 on a mass of 2 adds a velocity of 5 or of 10. A zero force leaves a
// resting body asleep.
void PhysicsWorld::AddForce(Rigidbody& rb, const Vector3& force, ForceMode mode) {
    auto& b = impl->bodies[rb.slot];
    if (b.kinematic || force == Vector3::zero()) return;
    impl->Wake(rb.slot);
    bullet::Body* h = impl->bodies[rb.slot].handle;
    switch (mode) {
        case ForceMode::Force: impl->dynamics.ApplyCentralForce(h, force); break;
        // Multiplied by the mass so that it cancels out: 6 on a mass of 2 is a force of 12, which
        // accelerates it by 6.
        case ForceMode::Acceleration: impl->dynamics.ApplyCentralForce(h, force * rb.massValue); break;
        case ForceMode::Impulse:
            impl->dynamics.SetLinearVelocity(h, impl->dynamics.LinearVelocity(h) + force / rb.massValue);
            break;
        case ForceMode::VelocityChange:
            impl->dynamics.SetLinearVelocity(h, impl->dynamics.LinearVelocity(h) + force);
            break;
    }
}

bool PhysicsWorld::IsSleeping(const Rigidbody& rb) const {
    const auto& b = impl->bodies[rb.slot];
    // A kinematic body is not in the awake list either, but does not count as sleeping.
    return !b.kinematic && !b.awake;
}

void PhysicsWorld::WakeUp(Rigidbody& rb) { impl->Wake(rb.slot); }

Vector3 PhysicsWorld::AutomaticCenterOfMass(const Rigidbody& rb) const { return impl->ComputeAutoCom(rb.slot); }

}  // namespace engine
