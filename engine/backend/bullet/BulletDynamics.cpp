#include "engine/backend/bullet/BulletDynamics.h"

#include <btBulletDynamicsCommon.h>

#include <algorithm>
#include <cmath>
#include <new>
#include <vector>

namespace engine::bullet {

namespace {

btVector3 ToBt(const Vector3& v) { return {v.x, v.y, v.z}; }
btQuaternion ToBt(const Quaternion& q) { return {q.x, q.y, q.z, q.w}; }
Vector3 FromBt(const btVector3& v) {
    return {static_cast<float>(v.x()), static_cast<float>(v.y()), static_cast<float>(v.z())};
}
Quaternion FromBt(const btQuaternion& q) {
    return {static_cast<float>(q.x()), static_cast<float>(q.y()), static_cast<float>(q.z()),
            static_cast<float>(q.w())};
}
btTransform MakeTransform(const Vector3& p, const Quaternion& q) { return btTransform(ToBt(q), ToBt(p)); }

// Default friction of the engine's bodies (no physics materials in this game).
constexpr btScalar kFriction = 0.6;
// Smallest half size of a part: Bullet needs a positive size and a margin inside it.
constexpr btScalar kMinHalfSize = 0.001;

// Masses as Bullet sees them. Bullet works in single precision with two absolute thresholds
// that bound the masses it handles. Its solver skips a contact whose bodies both look static to
// it, and a dynamic body looks static once its inverse mass is below FLT_EPSILON / sqrt(3): any
// body heavier than about 1.45e7 then falls through a static floor untouched. At the light end,
// its implicit gyroscopic step skips the inverse of an inertia tensor whose determinant is below
// FLT_EPSILON. So Bullet gets every mass in the unit kMassScale of ours, which puts the city's
// food (box volume × 5000: about 40 to 1.3e7, 1e8 for a box of 20,000) well inside both limits,
// and every force and impulse scaled alike. The scale is a power of two: every product and
// quotient Bullet forms then scales exactly, so the motion is the same to the last bit as it
// would be in our unit without the limits. A body still heavier than kMaxSolverMass is given its
// mass halved as often as needed (powers of two again, with its forces and impulses scaled
// alike), so it moves against the static world and kinematic bodies exactly as its real mass
// would; only its weight against other dynamic bodies is then understated.
constexpr btScalar kMassScale = 1.0 / 8;
constexpr btScalar kMaxSolverMass = 8 * 1024 * 1024;

// Layers first, then Bullet's own rule that static and kinematic bodies never pair up.
struct LayerFilter : btOverlapFilterCallback {
    bool needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const override {
        if (!(p0->m_collisionFilterGroup & p1->m_collisionFilterMask)) return false;
        if (!(p1->m_collisionFilterGroup & p0->m_collisionFilterMask)) return false;
        auto* a = static_cast<const btCollisionObject*>(p0->m_clientObject);
        auto* b = static_cast<const btCollisionObject*>(p1->m_clientObject);
        return !(a->isStaticOrKinematicObject() && b->isStaticOrKinematicObject());
    }
};

std::unique_ptr<btCollisionShape> MakePartShape(const ShapePart& p) {
    switch (p.type) {
        case ShapeType::Sphere:
            return std::make_unique<btSphereShape>(std::max<btScalar>(p.radius, kMinHalfSize));
        case ShapeType::Box: {
            btVector3 he(std::max<btScalar>(p.halfExtents.x, kMinHalfSize),
                         std::max<btScalar>(p.halfExtents.y, kMinHalfSize),
                         std::max<btScalar>(p.halfExtents.z, kMinHalfSize));
            auto box = std::make_unique<btBoxShape>(he);
            box->setMargin(std::min<btScalar>(CONVEX_DISTANCE_MARGIN, he[he.minAxis()] * 0.5));
            return box;
        }
        case ShapeType::Capsule: {
            btScalar r = std::max<btScalar>(p.radius, kMinHalfSize);
            if (p.halfHeight <= 0) return std::make_unique<btSphereShape>(r);
            btScalar h = 2 * static_cast<btScalar>(p.halfHeight);
            if (p.axis == 0) return std::make_unique<btCapsuleShapeX>(r, h);
            if (p.axis == 2) return std::make_unique<btCapsuleShapeZ>(r, h);
            return std::make_unique<btCapsuleShape>(r, h);
        }
    }
    return std::make_unique<btSphereShape>(kMinHalfSize);
}

bool IsIdentity(const ShapePart& p) {
    return p.position.sqrMagnitude() < 1e-12f && std::abs(std::abs(p.rotation.w) - 1.0f) < 1e-6f;
}

// Gives a box or sphere made by MakePartShape the size of `p` (of the same type), leaving it
// exactly as MakePartShape would make it: the same steps from a fresh shape's margin. A body
// being eaten shrinks every step, and this spares it a new shape each time.
bool ResizePartShape(btCollisionShape& shape, const ShapePart& p) {
    if (p.type == ShapeType::Box && shape.getShapeType() == BOX_SHAPE_PROXYTYPE) {
        auto& box = static_cast<btBoxShape&>(shape);
        btVector3 he(std::max<btScalar>(p.halfExtents.x, kMinHalfSize), std::max<btScalar>(p.halfExtents.y, kMinHalfSize),
                     std::max<btScalar>(p.halfExtents.z, kMinHalfSize));
        box.btConvexInternalShape::setMargin(CONVEX_DISTANCE_MARGIN);
        const btScalar m = box.getMargin();
        box.setImplicitShapeDimensions(he * box.getLocalScaling() - btVector3(m, m, m));
        box.setSafeMargin(he);
        box.setMargin(std::min<btScalar>(CONVEX_DISTANCE_MARGIN, he[he.minAxis()] * 0.5));
        return true;
    }
    if (p.type == ShapeType::Sphere && shape.getShapeType() == SPHERE_SHAPE_PROXYTYPE) {
        static_cast<btSphereShape&>(shape).setUnscaledRadius(std::max<btScalar>(p.radius, kMinHalfSize));
        return true;
    }
    return false;
}

}  // namespace

class Body {
public:
    BodyType type = BodyType::Dynamic;
    std::unique_ptr<btRigidBody> rb;
    std::unique_ptr<btCompoundShape> compound;
    std::vector<std::unique_ptr<btCollisionShape>> parts;
    btEmptyShape empty;
    btScalar mass = 1;        // in our unit
    btScalar solverMass = kMassScale;  // what Bullet is given
    btScalar forceScale = kMassScale;  // solverMass / mass: applied forces and impulses
    int group = 0;
    int mask = 0;
    bool inWorld = false;
    bool hasParts = false;
};

struct Dynamics::Impl {
    btDefaultCollisionConfiguration config;
    btCollisionDispatcher dispatcher{&config};
    btDbvtBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    btDiscreteDynamicsWorld world{&dispatcher, &broadphase, &solver, &config};
    LayerFilter filter;
    btVector3 gravity;
    size_t inWorld = 0;
    // Destroyed bodies' shells, made fresh again for the next CreateBody (bodies come and go
    // with every slime that dies and comes back).
    std::vector<Body*> spareBodies;
    static constexpr size_t kMaxSpareBodies = 64;

    void UpdateMassProps(Body& b) {
        if (b.type != BodyType::Dynamic) return;
        btScalar scale = kMassScale;
        // Bounded: a float mass needs fewer than 128 halvings (the body's mass is finite).
        for (int i = 0; i < 128 && b.mass * scale > kMaxSolverMass; ++i) scale *= 0.5f;
        b.solverMass = b.mass * scale;
        if (scale != b.forceScale) {
            // Forces already added this step were scaled for the old mass.
            const btVector3 force = b.rb->getTotalForce() * (scale / b.forceScale);
            b.rb->clearForces();
            b.rb->applyCentralForce(force);
            b.forceScale = scale;
        }
        btVector3 inertia(0, 0, 0);
        if (b.hasParts) {
            b.rb->getCollisionShape()->calculateLocalInertia(b.solverMass, inertia);
        } else {
            // A body without solid parts turns like a small ball.
            inertia.setValue(b.solverMass * 0.1f, b.solverMass * 0.1f, b.solverMass * 0.1f);
        }
        b.rb->setMassProps(b.solverMass, inertia);
        b.rb->updateInertiaTensor();
    }

    // Changes what the broadphase knows of a body: out of the world, change, back in.
    template <class F>
    void Readd(Body& b, F&& change) {
        bool was = b.inWorld;
        if (was) world.removeRigidBody(b.rb.get());
        change();
        if (was) world.addRigidBody(b.rb.get(), b.group, b.mask);
    }
};

Dynamics::Dynamics(const Vector3& gravity) : impl(std::make_unique<Impl>()) {
    impl->gravity = ToBt(gravity);
    impl->world.setGravity(impl->gravity);
    // Only active objects need their bounds refreshed; resting ones are not in this world.
    impl->world.setForceUpdateAllAabbs(false);
    impl->world.getPairCache()->setOverlapFilterCallback(&impl->filter);
    gDeactivationTime = kRestTime;
}

Dynamics::~Dynamics() {
    // Bodies are owned by the physics world and destroyed before this; take any strays out.
    auto& objects = impl->world.getCollisionObjectArray();
    for (int i = objects.size() - 1; i >= 0; --i) impl->world.removeCollisionObject(objects[i]);
    for (Body* b : impl->spareBodies) delete b;
}

Body* Dynamics::CreateBody(BodyType type) {
    Body* b;
    if (impl->spareBodies.empty()) {
        b = new Body();
    } else {
        b = impl->spareBodies.back();
        impl->spareBodies.pop_back();
        // A fresh body in the old storage; only the part list keeps its capacity.
        std::vector<std::unique_ptr<btCollisionShape>> parts = std::move(b->parts);
        b->~Body();
        new (b) Body();
        parts.clear();
        b->parts = std::move(parts);
    }
    b->type = type;
    btRigidBody::btRigidBodyConstructionInfo info(type == BodyType::Dynamic ? b->solverMass : 0, nullptr, &b->empty);
    info.m_friction = kFriction;
    b->rb = std::make_unique<btRigidBody>(info);
    b->rb->setUserPointer(b);
    b->rb->setFlags(b->rb->getFlags() | BT_DISABLE_WORLD_GRAVITY);
    b->rb->setSleepingThresholds(kSleepLinearSpeed, kSleepAngularSpeed);
    if (type == BodyType::Kinematic) {
        b->rb->setCollisionFlags((b->rb->getCollisionFlags() & ~btCollisionObject::CF_STATIC_OBJECT) |
                                 btCollisionObject::CF_KINEMATIC_OBJECT);
    }
    if (type == BodyType::Dynamic) {
        b->rb->setGravity(impl->gravity);
        impl->UpdateMassProps(*b);
    }
    return b;
}

void Dynamics::DestroyBody(Body* body) {
    if (!body) return;
    RemoveFromWorld(body);
    if (impl->spareBodies.size() >= Impl::kMaxSpareBodies) {
        delete body;
        return;
    }
    // Its Bullet objects go now, as they would with the body.
    body->rb.reset();
    body->compound.reset();
    body->parts.clear();
    impl->spareBodies.push_back(body);
}

void Dynamics::SetShape(Body* body, const ShapePart* parts, size_t count) {
    Body& b = *body;
    impl->Readd(b, [&] {
        b.hasParts = count > 0;
        // One part of the same kind as before: resized in place.
        const bool reuse = count == 1 && b.parts.size() == 1 && (b.compound != nullptr) != IsIdentity(parts[0]) &&
                           (!b.compound || b.compound->getNumChildShapes() == 1) && ResizePartShape(*b.parts[0], parts[0]);
        if (reuse) {
            if (b.compound) {
                // Out and in again, as a new compound would get it.
                b.compound->removeChildShapeByIndex(0);
                b.compound->recalculateLocalAabb();
                b.compound->addChildShape(MakeTransform(parts[0].position, parts[0].rotation), b.parts[0].get());
                b.rb->setCollisionShape(b.compound.get());
            } else {
                b.rb->setCollisionShape(b.parts[0].get());
            }
            impl->UpdateMassProps(b);
            return;
        }
        b.parts.clear();
        b.compound.reset();
        if (count == 0) {
            b.rb->setCollisionShape(&b.empty);
        } else if (count == 1 && IsIdentity(parts[0])) {
            b.parts.push_back(MakePartShape(parts[0]));
            b.rb->setCollisionShape(b.parts.back().get());
        } else {
            b.compound = std::make_unique<btCompoundShape>(true, static_cast<int>(count));
            for (size_t i = 0; i < count; ++i) {
                b.parts.push_back(MakePartShape(parts[i]));
                b.compound->addChildShape(MakeTransform(parts[i].position, parts[i].rotation), b.parts.back().get());
            }
            b.rb->setCollisionShape(b.compound.get());
        }
        impl->UpdateMassProps(b);
    });
}

void Dynamics::SetMass(Body* body, float mass, bool shapeFollows) {
    body->mass = mass;
    if (!shapeFollows) impl->UpdateMassProps(*body);
}

void Dynamics::SetFilter(Body* body, uint32_t group, uint32_t mask) {
    int g = static_cast<int>(group), m = static_cast<int>(mask);
    if (body->group == g && body->mask == m) return;
    impl->Readd(*body, [&] {
        body->group = g;
        body->mask = m;
    });
}

void Dynamics::SetDrag(Body* body, float linear, float angular, float dt) {
    // Bullet scales velocity by (1 - d)^dt per step; pick d so that this is 1 / (1 + drag * dt).
    auto factor = [dt](float drag) -> btScalar {
        if (drag <= 0 || dt <= 0) return 0;
        return 1 - std::pow(1.0 / (1.0 + static_cast<double>(drag) * dt), 1.0 / dt);
    };
    body->rb->setDamping(factor(linear), factor(angular));
}

void Dynamics::SetGravityEnabled(Body* body, bool enabled) {
    body->rb->setGravity(enabled ? impl->gravity : btVector3(0, 0, 0));
}

void Dynamics::SetPose(Body* body, const Vector3& position, const Quaternion& rotation) {
    btTransform t = MakeTransform(position, rotation);
    if (body->type == BodyType::Dynamic) {
        body->rb->setCenterOfMassTransform(t);
    } else {
        body->rb->setWorldTransform(t);
        body->rb->setInterpolationWorldTransform(t);
    }
    if (body->inWorld) impl->world.updateSingleAabb(body->rb.get());
}

void Dynamics::GetPose(const Body* body, Vector3& position, Quaternion& rotation) const {
    const btTransform& t = body->rb->getWorldTransform();
    position = FromBt(t.getOrigin());
    rotation = FromBt(t.getRotation());
}

void Dynamics::SetKinematicPoses(Body* body, const Vector3& fromPosition, const Quaternion& fromRotation,
                                 const Vector3& toPosition, const Quaternion& toRotation) {
    body->rb->setInterpolationWorldTransform(MakeTransform(fromPosition, fromRotation));
    body->rb->setWorldTransform(MakeTransform(toPosition, toRotation));
    if (body->inWorld) impl->world.updateSingleAabb(body->rb.get());
}

Vector3 Dynamics::LinearVelocity(const Body* body) const { return FromBt(body->rb->getLinearVelocity()); }
void Dynamics::SetLinearVelocity(Body* body, const Vector3& v) { body->rb->setLinearVelocity(ToBt(v)); }
Vector3 Dynamics::AngularVelocity(const Body* body) const { return FromBt(body->rb->getAngularVelocity()); }
void Dynamics::ApplyCentralForce(Body* body, const Vector3& force) {
    body->rb->applyCentralForce(ToBt(force) * body->forceScale);
}
void Dynamics::ApplyCentralImpulse(Body* body, const Vector3& impulse) {
    body->rb->applyCentralImpulse(ToBt(impulse) * body->forceScale);
}

void Dynamics::AddToWorld(Body* body) {
    if (body->inWorld) return;
    impl->world.addRigidBody(body->rb.get(), body->group, body->mask);
    body->inWorld = true;
    ++impl->inWorld;
}

void Dynamics::RemoveFromWorld(Body* body) {
    if (!body->inWorld) return;
    impl->world.removeRigidBody(body->rb.get());
    body->inWorld = false;
    --impl->inWorld;
}

bool Dynamics::InWorld(const Body* body) const { return body->inWorld; }

bool Dynamics::IsActive(const Body* body) const { return body->rb->isActive(); }

void Dynamics::Wake(Body* body) { body->rb->activate(true); }

void Dynamics::PutToSleep(Body* body) {
    body->rb->forceActivationState(ISLAND_SLEEPING);
    body->rb->setLinearVelocity(btVector3(0, 0, 0));
    body->rb->setAngularVelocity(btVector3(0, 0, 0));
}

void Dynamics::SetKinematicMoving(Body* body, bool moving) {
    if (moving) {
        body->rb->forceActivationState(ACTIVE_TAG);
        body->rb->setDeactivationTime(0);
    } else if (body->rb->getActivationState() != ISLAND_SLEEPING) {
        // A kinematic body that stands still is sleeping in Bullet's eyes: it then neither
        // wakes its neighbours nor keeps the speed of its last move.
        PutToSleep(body);
    }
}

void Dynamics::Step(float dt) { impl->world.stepSimulation(dt, 0); }

size_t Dynamics::BodiesInWorld() const { return impl->inWorld; }

}  // namespace engine::bullet
