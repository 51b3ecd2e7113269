/*
 * Reads, controls and simulates particle systems on the CPU. Simulate ages and moves the particles
 * in `live`, then emits by time, distance and bursts through EmitSelf, and finally refreshes the
 * bounds held by the ParticleSystemRenderer on the same object. `emitting` says whether new
 * particles are due, while `playing` can stay true until the last one has died. Play, Stop and
 * Clear act on this system first and then, if asked, on those below it. EmitSelf does not update
 * the bounds, so its callers must do so once they are done.
 */
#include "engine/render/ParticleSystem.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/data/ComponentRegistry.h"
#include "engine/math/Mathf.h"
#include "engine/render/RenderWorld.h"

GLOOPOLIS_COMPONENT(engine::ParticleSystem, "ParticleSystem");
GLOOPOLIS_COMPONENT(engine::ParticleSystemRenderer, "ParticleSystemRenderer");

namespace engine {

namespace {

constexpr float kGravity = -9.81f;
// Applied when data is read and again where maxParticles is used, because `main` is public and
// code can set it to anything.
constexpr int kMaxParticlesLimit = 100000;

template <class T>
void ReadNonNegative(const Json& j, T& v, const ReadContext& c) {
    FieldIO<T>::Read(j, v, c);
    // Written as a negated comparison so that NaN, which compares false with everything, is
    // refused as well. The other range checks here use the same form.
    if (!(v >= 0)) c.Fail("expected a value of 0 or more, found " + j.dump());
}

}  // namespace

// A single number gives min == max, so Draw returns that constant but still takes one number from
// the random sequence.
void FieldIO<MinMaxValue>::Read(const Json& j, MinMaxValue& v, const ReadContext& c) {
    if (j.is_number()) {
        float f = 0;
        FieldIO<float>::Read(j, f, c);
        v = MinMaxValue(f);
        return;
    }
    if (!j.is_array() || j.size() != 2)
        c.Fail(std::string("expected a number or [min, max], found ") + (j.is_array() ? j.dump() : JsonTypeName(j)));
    v = MinMaxValue(ReadFloatAt(j, 0, c), ReadFloatAt(j, 1, c));
    if (!(v.min <= v.max)) c.Fail("expected [min, max] with min <= max, found " + j.dump());
}

void ParticleSystem::MainModule::Describe(FieldSet<MainModule>& f) {
    f.Custom("duration", [](MainModule& m, const Json& j, const ReadContext& c) {
        FieldIO<float>::Read(j, m.duration, c);
        if (!(m.duration > 0)) c.Fail("a duration is more than 0 seconds, found " + j.dump());
    });
    f.Field("loop", &MainModule::loop);
    f.Custom("startLifetime", [](MainModule& m, const Json& j, const ReadContext& c) {
        FieldIO<MinMaxValue>::Read(j, m.startLifetime, c);
        // Testing min is enough: the read above has already made sure that min <= max.
        if (!(m.startLifetime.min > 0)) c.Fail("a lifetime is more than 0 seconds, found " + j.dump());
    });
    // Speed has no sign check, so a negative one is accepted and sends particles against their
    // shape's direction.
    f.Field("startSpeed", &MainModule::startSpeed);
    f.Custom("startSize", [](MainModule& m, const Json& j, const ReadContext& c) {
        FieldIO<MinMaxValue>::Read(j, m.startSize, c);
        if (!(m.startSize.min >= 0)) c.Fail("a size is 0 or more, found " + j.dump());
    });
    f.Field("startColor", &MainModule::startColor);
    f.Field("gravityModifier", &MainModule::gravityModifier);
    f.Field("simulationSpace", &MainModule::simulationSpace);
    f.Custom("maxParticles", [](MainModule& m, const Json& j, const ReadContext& c) {
        FieldIO<int>::Read(j, m.maxParticles, c);
        if (m.maxParticles < 0 || m.maxParticles > kMaxParticlesLimit)
            c.Fail("maxParticles is 0 to " + std::to_string(kMaxParticlesLimit) + ", found " + j.dump());
    });
    f.Field("playOnAwake", &MainModule::playOnAwake);
}

void ParticleSystem::EmissionModule::Describe(FieldSet<EmissionModule>& f) {
    f.Field("enabled", &EmissionModule::enabled);
    f.Custom("rateOverTime", [](EmissionModule& m, const Json& j, const ReadContext& c) { ReadNonNegative(j, m.rateOverTime, c); });
    f.Custom("rateOverDistance",
             [](EmissionModule& m, const Json& j, const ReadContext& c) { ReadNonNegative(j, m.rateOverDistance, c); });
    f.Custom("bursts", [](EmissionModule& m, const Json& j, const ReadContext& c) {
        FieldIO<std::vector<ParticleBurst>>::Read(j, m.bursts, c);
        // The whole list is read first and then checked, so that the error can name the index of
        // the bad burst.
        for (size_t i = 0; i < m.bursts.size(); ++i)
            if (!(m.bursts[i].time >= 0) || m.bursts[i].count < 0)
                c.At(i).Fail("a burst has a time of 0 or more and a count of 0 or more");
    });
}

void ParticleSystem::ShapeModule::Describe(FieldSet<ShapeModule>& f) {
    f.Field("enabled", &ShapeModule::enabled);
    f.Field("shapeType", &ShapeModule::shapeType);
    f.Custom("radius", [](ShapeModule& m, const Json& j, const ReadContext& c) { ReadNonNegative(j, m.radius, c); });
    f.Custom("angle", [](ShapeModule& m, const Json& j, const ReadContext& c) {
        FieldIO<float>::Read(j, m.angle, c);
        if (!(m.angle >= 0 && m.angle <= 90)) c.Fail("a cone angle is 0 to 90 degrees, found " + j.dump());
    });
}

void ParticleSystem::Describe(FieldSet<ParticleSystem>& f) {
    f.Field("main", &ParticleSystem::main);
    f.Field("emission", &ParticleSystem::emission);
    f.Field("shape", &ParticleSystem::shape);
    f.Field("randomSeed", &ParticleSystem::randomSeed);
}

// ---------------------------------------------------------------- control

namespace {
// The active systems of an object's tree, the object's own first (the order of
// GetComponentsInChildren), without gathering them into a list.
template <class F>
void ForEachActiveInTree(GameObject& object, const F& f) {
    // An inactive object ends the walk for its whole subtree. The walk runs over the live
    // component and child lists, so f must not add or remove components or children.
    if (!object.activeInHierarchy()) return;
    for (const auto& c : object.Components())
        if (auto* p = dynamic_cast<ParticleSystem*>(c.get())) f(*p);
    for (Transform* child : object.transform().children()) ForEachActiveInTree(child->gameObject(), f);
}
}  // namespace

void ParticleSystem::Play(bool withChildren) {
    PlaySelf();
    if (!withChildren) return;
    ForEachActiveInTree(gameObject(), [this](ParticleSystem& p) {
        // This system was started above, even if its object is inactive; the test keeps the walk
        // from handling it twice.
        if (&p != this) p.PlaySelf();
    });
}

void ParticleSystem::Stop(bool withChildren, ParticleSystemStopBehavior behavior) {
    StopSelf(behavior);
    if (!withChildren) return;
    ForEachActiveInTree(gameObject(), [this, behavior](ParticleSystem& p) {
        if (&p != this) p.StopSelf(behavior);
    });
}

void ParticleSystem::Clear(bool withChildren) {
    live.clear();
    UpdateRendererBounds();
    if (!withChildren) return;
    // Passing false matters: the list already covers the whole tree, and each child would
    // otherwise walk its own subtree again.
    for (ParticleSystem* p : GetComponentsInChildren<ParticleSystem>())
        if (p != this) p->Clear(false);
}

void ParticleSystem::Emit(int count) {
    EmitSelf(count);
    UpdateRendererBounds();
}

void ParticleSystem::PlaySelf() {
    // Returning early keeps the cycle time and the carried fractions of a system that is already
    // running, so repeated Play calls do not restart its bursts.
    if (emitting) return;
    playing = emitting = true;
    cycleTime = 0;
    emitCarry = distanceCarry = 0;
    // Starts the distance count from here, so that movement made while stopped does not emit a
    // trail all at once.
    lastEmitterPosition = transform().position();
}

void ParticleSystem::StopSelf(ParticleSystemStopBehavior behavior) {
    playing = emitting = false;
    if (behavior == ParticleSystemStopBehavior::StopEmittingAndClear) {
        live.clear();
        UpdateRendererBounds();
    }
}

void ParticleSystem::ReserveStore() {
    const size_t cap = static_cast<size_t>(std::clamp(main.maxParticles, 0, kMaxParticlesLimit));
    // Grows the store but never shrinks it. Reserving up to the cap means that push_back in
    // EmitSelf does not reallocate.
    if (live.capacity() < cap) live.reserve(cap);
}

void ParticleSystem::OnDataLoaded() { ReserveStore(); }

void ParticleSystem::OnEnable() {
    ReserveStore();
    Engine::Current().Service<RenderWorld>().Add(this);
    // Needed besides the same line in PlaySelf: a system disabled while emitting keeps that flag,
    // so PlaySelf returns early. Without this, the distance moved while disabled would be emitted
    // in the next step.
    lastEmitterPosition = transform().position();
    if (main.playOnAwake) PlaySelf();
}

void ParticleSystem::OnDisable() {
    // Particles do not outlive their object's activity: a re-enabled system starts empty (and
    // emits again if it was playing).
    live.clear();
    UpdateRendererBounds();
    if (world) world->Remove(this);
}

// ---------------------------------------------------------------- simulation

float ParticleSystem::Random01() {
    // Seeding waits for the first draw and happens once. Changing randomSeed later has no effect,
    // and playing again continues the sequence and does not repeat it.
    if (!seeded) {
        uint64_t seed = randomSeed != 0 ? randomSeed : GetInstanceID() * 0x9E3779B97F4A7C15ull + 0x632BE59BD9B4E019ull;
        rngState = seed ^ 0xDA3E39CB94B95BDBull;
        seeded = true;
    }
    // PCG32 (XSH-RR); 24 bits make an exact float in [0, 1).
    uint64_t old = rngState;
    rngState = old * 6364136223846793005ull + 1442695040888963407ull;
    uint32_t xorshifted = static_cast<uint32_t>(((old >> 18u) ^ old) >> 27u);
    uint32_t rot = static_cast<uint32_t>(old >> 59u);
    // The & 31 covers rot == 0: the left shift becomes 0, not 32, which would be undefined for a
    // 32-bit value.
    uint32_t r = (xorshifted >> rot) | (xorshifted << ((32u - rot) & 31u));
    return static_cast<float>(r >> 8) * (1.0f / 16777216.0f);
}

void ParticleSystem::EmitSelf(int count) {
    const int cap = std::clamp(main.maxParticles, 0, kMaxParticlesLimit);
    ReserveStore();
    // With a cap of 64 and 60 particles alive, a request for 24 adds 4. If the cap was lowered
    // below the live count the result is negative and nothing is added.
    count = std::min(count, cap - static_cast<int>(live.size()));
    if (count <= 0) return;
    const Transform& t = transform();
    const bool worldSpace = main.simulationSpace == ParticleSystemSimulationSpace::World;
    const Matrix4x4& toWorld = t.localToWorldMatrix();
    const Quaternion rot = t.rotation();
    for (int n = 0; n < count; ++n) {
        Vector3 pos = Vector3::zero(), dir = Vector3::up();
        if (shape.enabled) {
            switch (shape.shapeType) {
                case ParticleSystemShapeType::Sphere:
                case ParticleSystemShapeType::Hemisphere: {
                    // A uniform height y together with a uniform angle phi spreads directions
                    // evenly over the sphere; drawing two angles would crowd them at the poles.
                    // `ring` is the radius of the circle at height y, and the max guards the root
                    // against rounding below zero.
                    float y = 2.0f * Random01() - 1.0f;
                    if (shape.shapeType == ParticleSystemShapeType::Hemisphere) y = std::fabs(y);
                    float phi = 2.0f * Mathf::PI * Random01();
                    float ring = std::sqrt(std::max(0.0f, 1.0f - y * y));
                    dir = Vector3(ring * std::cos(phi), y, ring * std::sin(phi));
                    // The distance is drawn linearly, so particles are denser towards the centre
                    // than at the rim.
                    pos = dir * (shape.radius * Random01());
                    break;
                }
                case ParticleSystemShapeType::Cone: {
                    // Particles further out on the disc lean further out, up to the cone angle.
                    float frac = std::sqrt(Random01());
                    float phi = 2.0f * Mathf::PI * Random01();
                    // At an angle of 25 degrees, a particle at half the radius leans 12.5 degrees.
                    // With radius 0 they all start at one point, so the lean gets its own draw.
                    float theta = shape.angle * Mathf::Deg2Rad * (shape.radius > 0 ? frac : Random01());
                    pos = Vector3(std::cos(phi), 0, std::sin(phi)) * (shape.radius * frac);
                    dir = Vector3(std::sin(theta) * std::cos(phi), std::cos(theta), std::sin(theta) * std::sin(phi));
                    break;
                }
            }
        }
        Particle p;
        const float speed = Draw(main.startSpeed);
        if (worldSpace) {
            p.position = toWorld.MultiplyPoint3x4(pos);
            // Velocity is only rotated, while the position takes the full matrix, so the object's
            // scale moves the starting point but does not change the speed.
            p.velocity = rot * dir * speed;
        } else {
            p.position = pos;
            p.velocity = dir * speed;
        }
        p.age = 0;
        // Data cannot give a lifetime of 0, but code can; the floor keeps it positive.
        p.lifetime = std::max(Draw(main.startLifetime), 1e-4f);
        p.size = std::max(Draw(main.startSize), 0.0f);
        p.color = main.startColor;
        live.push_back(p);
    }
}

void ParticleSystem::EmitBursts(float from, float to) {
    // The interval is half open, so a burst on the border of two steps fires once: at time 0.5 it
    // is skipped by [0.4, 0.5) and fired by [0.5, 0.6). A burst at or after the duration does not
    // fire, since Simulate cuts `to` there.
    for (const ParticleBurst& b : emission.bursts)
        if (b.time >= from && b.time < to) EmitSelf(b.count);
}

void ParticleSystem::Simulate(float dt) {
    if (!(dt > 0)) return;  // paused (time scale 0)
    const Transform& t = transform();
    const bool worldSpace = main.simulationSpace == ParticleSystemSimulationSpace::World;
    Vector3 gravity(0, kGravity * main.gravityModifier, 0);
    // Local particles are stored in the object's axes, so world-down gravity is turned into them.
    // Otherwise a tilted emitter would make its particles fall sideways.
    if (!worldSpace && main.gravityModifier != 0) gravity = Quaternion::Inverse(t.rotation()) * gravity;

    for (size_t i = 0; i < live.size();) {
        Particle& p = live[i];
        p.age += dt;
        if (p.age >= p.lifetime) {
            // The last particle fills the gap, which avoids shifting the rest but does not keep
            // their order. `i` stays put so that the particle moved in gets its own update.
            p = live.back();
            live.pop_back();
            continue;
        }
        // Velocity changes before position, so a particle's move already includes this step's
        // gravity.
        p.velocity += gravity * dt;
        p.position += p.velocity * dt;
        ++i;
    }

    // Emission follows the movement above, so new particles stay at their starting point until the
    // next step.
    if (emitting) {
        const float duration = std::max(main.duration, 1e-3f);
        // A non-looping system emits only for the time left. With a duration of 1, cycleTime 0.9
        // and dt 0.3, it emits for 0.1 seconds.
        const float activeDt = main.loop ? dt : std::clamp(duration - cycleTime, 0.0f, dt);
        const Vector3 here = t.position();
        if (emission.enabled) {
            // Fractions carry over so that low rates still emit. At 10 per second and steps of
            // 0.04 the carry goes 0.4, 0.8, 1.2: the third step emits one particle and keeps 0.2.
            emitCarry += emission.rateOverTime * activeDt;
            distanceCarry += emission.rateOverDistance * Vector3::Distance(here, lastEmitterPosition);
            int n = static_cast<int>(emitCarry) + static_cast<int>(distanceCarry);
            // The whole part is dropped even if the cap let fewer particles in, so a full system
            // does not store up a backlog to release later.
            emitCarry -= std::floor(emitCarry);
            distanceCarry -= std::floor(distanceCarry);
            EmitSelf(n);
        }
        // Updated with emission disabled too, so enabling it later does not count the distance
        // moved in between.
        lastEmitterPosition = here;

        float from = cycleTime, to = cycleTime + dt;
        // Each pass covers one cycle's share of the step. With a duration of 1, cycleTime 0.9 and
        // dt 0.3, a looping system fires bursts in [0.9, 1.0), wraps, fires those in [0, 0.2) and
        // ends at 0.2.
        for (int cycles = 0;; ++cycles) {
            if (emission.enabled) EmitBursts(from, std::min(to, duration));
            if (to < duration) {
                cycleTime = to;
                break;
            }
            if (!main.loop) {
                cycleTime = duration;
                // Only emission ends here; `playing` stays true until the test below finds no live
                // particles.
                emitting = false;
                break;
            }
            to -= duration;
            from = 0;
            if (cycles >= 8) {  // a step many cycles long: skip the bursts of the cycles between
                // The remainder is below the duration, so the next pass is the last. This bounds
                // the loop when a step is huge compared with the cycle.
                to = std::fmod(to, duration);
            }
        }
    }
    if (!emitting && live.empty()) playing = false;
    UpdateRendererBounds();
}

void ParticleSystem::UpdateRendererBounds() {
    ParticleSystemRenderer* r = renderer.get();
    // The lookup is repeated until a renderer is found, so one added after the system is still
    // picked up. Without one there are no bounds to keep.
    if (!r) {
        r = GetComponent<ParticleSystemRenderer>();
        renderer = r;
        if (!r) return;
    }
    if (live.empty()) {
        r->particleContent = false;
        // An empty system gets a zero-size box at the object, which replaces the bounds of
        // particles that are gone.
        r->particleBounds = Bounds(transform().position(), Vector3::zero());
        return;
    }
    Vector3 mn = live[0].position, mx = mn;
    float maxSize = 0;
    for (const Particle& p : live) {
        mn = Vector3::Min(mn, p.position);
        mx = Vector3::Max(mx, p.position);
        maxSize = std::max(maxSize, p.size);
    }
    Bounds b;
    b.SetMinMax(mn, mx);
    b.Expand(maxSize);  // half a billboard on every side
    // Local positions need the object's matrix to become world bounds. The margin was added before
    // this, so the object's scale applies to it as well.
    if (main.simulationSpace == ParticleSystemSimulationSpace::Local) b = TransformBounds(b, transform().localToWorldMatrix());
    r->particleBounds = b;
    r->particleContent = true;
}

}  // namespace engine

// ---- field descriptions

void engine::ParticleBurst::Describe(engine::FieldSet<ParticleBurst>& f) {
    f.Field("time", &ParticleBurst::time);
    f.Field("count", &ParticleBurst::count);
}

// Adds no fields of its own; the data takes what DescribeRenderer declares.
void engine::ParticleSystemRenderer::Describe(engine::FieldSet<ParticleSystemRenderer>& f) { DescribeRenderer(f); }
