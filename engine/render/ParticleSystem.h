#pragma once
// CPU particles drawn as camera-facing billboards: a slime's trail, a burst of stars, a splash.
//
// Each frame the render world moves every playing system by the frame's scaled time: particles
// age, fall by gravity x gravityModifier, move, and die at the end of their lifetime; emission
// adds particles over time, over distance moved and in bursts. Nothing is allocated per frame
// (the particle store holds main.maxParticles).
//
// Data form:
//   {"type": "ParticleSystem",
//    "main": {"duration": 1, "loop": false, "startLifetime": [0.4, 0.8], "startSpeed": 3,
//             "startSize": 0.25, "startColor": "#ffffff", "gravityModifier": 1,
//             "simulationSpace": "World", "maxParticles": 64, "playOnAwake": false},
//    "emission": {"rateOverTime": 0, "rateOverDistance": 3, "bursts": [{"time": 0, "count": 24}]},
//    "shape": {"shapeType": "Sphere", "radius": 0.3}}
// A start value is a number or [min, max] (drawn uniformly per particle).
// {"type": "ParticleSystemRenderer", "material": "trail"} on the same object draws it.
#include <cstdint>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/data/FieldsFwd.h"
#include "engine/math/Color.h"
#include "engine/math/Vector3.h"
#include "engine/render/Renderer.h"

namespace engine {

class RenderWorld;
class ParticleSystemRenderer;

// A value drawn uniformly from [min, max] per particle; a plain number is both.
struct MinMaxValue {
    float min = 0.0f;
    float max = 0.0f;
    constexpr MinMaxValue() = default;
    constexpr MinMaxValue(float constant) : min(constant), max(constant) {}  // NOLINT: implicit on purpose
    constexpr MinMaxValue(float lo, float hi) : min(lo), max(hi) {}
};

template <>
struct FieldIO<MinMaxValue> {
    static void Read(const Json& j, MinMaxValue& v, const ReadContext& c);
};

enum class ParticleSystemSimulationSpace { Local, World };
// Sphere: from a ball, in every direction. Hemisphere: the upper half (+Y of the object).
// Cone: from a disc of `radius` in the object's XZ plane, up (+Y) within `angle` degrees.
enum class ParticleSystemShapeType { Sphere, Hemisphere, Cone };
enum class ParticleSystemStopBehavior { StopEmitting, StopEmittingAndClear };

template <>
struct EnumNames<ParticleSystemSimulationSpace> {
    static const std::vector<std::pair<const char*, ParticleSystemSimulationSpace>>* Get() {
        static const std::vector<std::pair<const char*, ParticleSystemSimulationSpace>> names = {
            {"Local", ParticleSystemSimulationSpace::Local}, {"World", ParticleSystemSimulationSpace::World}};
        return &names;
    }
};
template <>
struct EnumNames<ParticleSystemShapeType> {
    static const std::vector<std::pair<const char*, ParticleSystemShapeType>>* Get() {
        static const std::vector<std::pair<const char*, ParticleSystemShapeType>> names = {
            {"Sphere", ParticleSystemShapeType::Sphere},
            {"Hemisphere", ParticleSystemShapeType::Hemisphere},
            {"Cone", ParticleSystemShapeType::Cone}};
        return &names;
    }
};

struct ParticleBurst {
    float time = 0.0f;  // seconds into each cycle
    int count = 10;
    static void Describe(FieldSet<ParticleBurst>& f);
};

class ParticleSystem final : public Component {
public:
    struct MainModule {
        float duration = 5.0f;  // length of one cycle, seconds
        bool loop = true;
        MinMaxValue startLifetime = 5.0f;
        MinMaxValue startSpeed = 5.0f;
        MinMaxValue startSize = 1.0f;
        Color startColor = Color::white();
        float gravityModifier = 0.0f;
        ParticleSystemSimulationSpace simulationSpace = ParticleSystemSimulationSpace::Local;
        int maxParticles = 1000;
        bool playOnAwake = true;  // plays whenever the system is enabled

        static void Describe(FieldSet<MainModule>& f);
    };
    struct EmissionModule {
        bool enabled = true;
        float rateOverTime = 10.0f;     // particles per second
        float rateOverDistance = 0.0f;  // particles per world unit the emitter moves
        std::vector<ParticleBurst> bursts;

        static void Describe(FieldSet<EmissionModule>& f);
    };
    struct ShapeModule {
        bool enabled = true;  // off: every particle starts at the centre, moving up (+Y)
        ParticleSystemShapeType shapeType = ParticleSystemShapeType::Cone;
        float radius = 1.0f;
        float angle = 25.0f;  // cone half-angle, degrees

        static void Describe(FieldSet<ShapeModule>& f);
    };
    struct Particle {
        Vector3 position;  // in simulation space (the object's local space or the world)
        Vector3 velocity;
        float age = 0.0f;
        float lifetime = 1.0f;
        float size = 1.0f;
        Color color;
    };

    MainModule main;
    EmissionModule emission;
    ShapeModule shape;
    // 0: a seed derived from the object, so each system draws its own sequence (particles never
    // touch the game's random generator).
    uint32_t randomSeed = 0;

    // Starts (or resumes) emitting from the beginning of a cycle; particles already alive stay.
    // Does nothing to a system that is emitting already. withChildren: also the systems of
    // active objects below this one.
    void Play(bool withChildren = true);
    // Stops emitting; live particles finish their lives unless told to clear.
    void Stop(bool withChildren = true,
              ParticleSystemStopBehavior behavior = ParticleSystemStopBehavior::StopEmitting);
    // Removes every live particle.
    void Clear(bool withChildren = true);
    // Adds count particles now (also while stopped), as far as maxParticles allows.
    void Emit(int count);

    // Playing: from Play until Stop, or until a non-looping system has run its duration and
    // its last particle has died.
    bool isPlaying() const { return playing; }
    bool isEmitting() const { return emitting; }
    bool isStopped() const { return !playing && live.empty(); }
    // Playing or still showing particles.
    bool IsAlive() const { return playing || !live.empty(); }
    int particleCount() const { return static_cast<int>(live.size()); }
    // Seconds into the current cycle.
    float time() const { return cycleTime; }
    const std::vector<Particle>& particles() const { return live; }

    // One simulation step of dt seconds (the render world calls it every frame).
    void Simulate(float dt);

    void OnEnable() override;
    void OnDisable() override;
    // The particle store gets its full room at load, so a first burst mid-play allocates nothing.
    void OnDataLoaded() override;

    static void Describe(FieldSet<ParticleSystem>& f);

private:
    friend class RenderWorld;
    void PlaySelf();
    void StopSelf(ParticleSystemStopBehavior behavior);
    void EmitSelf(int count);
    void ReserveStore();
    void EmitBursts(float from, float to);
    void UpdateRendererBounds();
    float Random01();
    float Draw(const MinMaxValue& v) { return v.min + (v.max - v.min) * Random01(); }

    std::vector<Particle> live;
    float cycleTime = 0.0f;
    float emitCarry = 0.0f;
    float distanceCarry = 0.0f;
    Vector3 lastEmitterPosition;
    bool playing = false;
    bool emitting = false;
    bool seeded = false;
    uint64_t rngState = 0;
    mutable Ref<ParticleSystemRenderer> renderer;
    int worldIndex = -1;
    RenderWorld* world = nullptr;
};

// Draws the particles of the ParticleSystem on the same object with its material.
class ParticleSystemRenderer final : public Renderer {
public:
    ParticleSystemRenderer() : Renderer(Kind::Particles) {}
    static void Describe(FieldSet<ParticleSystemRenderer>& f);
};

}  // namespace engine
