#pragma once
// What the parts of the physics world share, inside this folder only: the slots of the enabled
// colliders and bodies, the two grids they are filed in, the dynamics backend and the step count.
// PhysicsWorld.cpp owns one and keeps registration, shapes, dirty tracking and the step;
// RestingBodies decides which bodies the backend holds; TriggerPairs keeps the pairs.
#include <cstdint>
#include <vector>

#include "engine/backend/bullet/BulletDynamics.h"
#include "engine/math/Quaternion.h"
#include "engine/math/Vector3.h"
#include "engine/physics/LayerMatrix.h"
#include "engine/physics/Shapes.h"
#include "engine/physics/SpatialGrid.h"

namespace engine {

class Collider;
class GameObject;
class Rigidbody;
class Transform;

namespace physics {

constexpr uint32_t kNone = 0xffffffffu;
// Grid cell on the ground plane, in world units: about a building, a few slimes.
constexpr float kCellSize = 8.0f;
constexpr Vector3 kGravity(0.0f, -9.81f, 0.0f);

// Body changes besides the public ones (PhysicsWorld::BodyChange): the transform was set from
// outside.
constexpr unsigned kTeleport = 8;

// Grid tags: what a query needs to know of an item before it looks at the item itself.
constexpr uint32_t kTagLayer = 31;         // bits 0-4: the layer
constexpr uint32_t kTagStatic = 1u << 5;   // no body
constexpr uint32_t kTagKinematic = 1u << 6;
constexpr uint32_t kTagAwake = 1u << 7;    // dynamic body, awake
constexpr uint32_t kTagAsleep = 1u << 8;   // dynamic body, asleep
constexpr uint32_t kTagMoving = SpatialGrid::kMoving;  // kinematic and awake: bounds in liveBoxes
inline bool LayerIn(uint32_t row, uint32_t tag) { return (row >> (tag & kTagLayer)) & 1u; }

// The backend's description of a shape, without its place in the body.
inline bullet::ShapePart PartOf(const WorldShape& s) {
    bullet::ShapePart p;
    switch (s.kind) {
        case ShapeKind::Sphere: p.type = bullet::ShapeType::Sphere; break;
        case ShapeKind::Box: p.type = bullet::ShapeType::Box; break;
        case ShapeKind::Capsule: p.type = bullet::ShapeType::Capsule; break;
    }
    p.halfExtents = s.halfExtents;
    p.radius = s.radius;
    p.halfHeight = s.halfHeight;
    p.axis = s.axis;
    return p;
}

struct ColliderSlot {
    Collider* collider = nullptr;
    Transform* transform = nullptr;
    GameObject* object = nullptr;
    uint64_t serial = 0;
    uint32_t body = kNone;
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
    uint32_t moverStep = 0;
    uint32_t rayStamp = 0;
    uint32_t lastNeeded = 0;
    float volume = 0;
    bullet::ShapePart part;         // in the body's frame, before the centre-of-mass shift
    bullet::Body* proxy = nullptr;  // static colliders: Bullet stand-in, made when first needed
    bool proxyStale = true;
};

struct BodySlot {
    Rigidbody* rb = nullptr;
    Transform* transform = nullptr;
    uint64_t serial = 0;
    bullet::Body* handle = nullptr;
    bool kinematic = false;
    bool awake = false;
    bool guest = false;
    bool hasSolids = false;
    bool dirtyQueued = false;
    unsigned dirty = 0;
    uint32_t lastNeeded = 0;
    uint32_t movedStep = 0;
    uint64_t lastChange = 0;
    std::vector<uint32_t> colliders;
    Vector3 pos;  // transform pose as the world last saw or wrote it
    Quaternion rot;
    Vector3 prevPos;  // kinematic: the pose at the step before it last moved
    Quaternion prevRot;
    Vector3 com;
    uint32_t group = 0, mask = 0;
};

struct WorldSlots {
    bullet::Dynamics dynamics{kGravity};
    LayerMatrix matrix;
    SpatialGrid solidGrid{kCellSize};
    SpatialGrid triggerGrid{kCellSize};
    std::vector<ColliderSlot> colliders;
    std::vector<Aabb> liveBoxes;  // by collider: current bounds, read for kTagMoving entries
    std::vector<BodySlot> bodies;
    uint32_t step = 1;

    WorldSlots() : matrix(LayerMatrix::LoadDefault()) {}

    SpatialGrid& GridOf(const ColliderSlot& s) { return s.trigger ? triggerGrid : solidGrid; }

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
};

}  // namespace physics
}  // namespace engine
