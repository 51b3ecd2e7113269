#pragma once
// The rendering model of one engine: every enabled camera, renderer, light and particle system,
// the render settings, and the per-frame pass that simulates particles and decides what each
// camera sees. Created on first use (the first render component enabled) and owned by the
// engine. The GL renderer draws, per camera, exactly Camera::visibleRenderers() of the last
// pass; headless runs compute the same, so Renderer::isVisible reads the same in both modes.
#include <cstdint>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/data/FieldsFwd.h"
#include "engine/math/Bounds.h"
#include "engine/math/Color.h"
#include "engine/render/Mesh.h"

namespace engine {

class Renderer;
class Camera;
class Transform;
class Light;
class ParticleSystem;

// The loaded scene's look, from its settings block: "settings": {"render": {...}}. Back to
// these defaults when a scene without the block loads.
struct SceneRenderSettings {
    Color ambientLight = Color(0.45f, 0.47f, 0.52f, 1.0f);
    bool fog = false;
    Color fogColor = Color(0.66f, 0.82f, 0.94f, 1.0f);
    float fogStartDistance = 60.0f;
    float fogEndDistance = 180.0f;

    static void Describe(FieldSet<SceneRenderSettings>& f);
    // Reads a scene's "render" block (ctx points at it). Throws DataError.
    static SceneRenderSettings Read(const Json& j, const ReadContext& ctx);
};

class RenderWorld final : public EngineModule {
public:
    explicit RenderWorld(Engine& engine);
    ~RenderWorld() override;
    RenderWorld(const RenderWorld&) = delete;
    RenderWorld& operator=(const RenderWorld&) = delete;

    // The current engine's render world (Engine::Service), made on first use.
    static RenderWorld& Current() { return Engine::Current().Service<RenderWorld>(); }

    // The frame: particles move by the frame's scaled time, then the visibility pass.
    void OnLateFrame() override;
    void OnSceneUnloaded() override;
    void OnSceneLoaded() override;

    void SimulateParticles(float dt);
    // Marks, for every enabled camera, the enabled renderers whose world bounds meet its frustum
    // (near to far clip) on a layer in its culling mask; fills Camera::visibleRenderers() (in
    // the order of Renderers()) and sets Renderer::isVisible. Allocates nothing once the lists
    // have grown to their size.
    //
    // Renderers that stood still for a few passes are kept in a coarse grid of cells, each with
    // the box round its members; a cell wholly outside a camera's frustum (or wholly inside it,
    // with a margin for rounding) decides for all its members at once, the others are tested
    // one by one, so the answer is the one-by-one test's answer for every renderer.
    void UpdateVisibility();
    uint64_t VisibilityPasses() const { return passes; }
    // Cells of still renderers in use, and how many renderers they hold (for tests and benches).
    size_t VisibilityCells() const;
    size_t RenderersInCells() const;

    // Enabled components on active objects. Renderers and particle systems in no particular
    // order; cameras and lights in creation order of their objects.
    const std::vector<Renderer*>& Renderers() const { return renderers; }
    const std::vector<Camera*>& Cameras() const { return cameras; }
    const std::vector<Light*>& Lights() const { return lights; }
    const std::vector<ParticleSystem*>& ParticleSystems() const { return particleSystems; }

    // Resolution of the 3D image relative to the screen (quality setting; kept across scenes).
    float RenderScale() const { return renderScale; }
    // Clamped to [0.1, 2]; a value that is not a number is refused with an error line.
    void SetRenderScale(float scale);

    SceneRenderSettings scene;

    // Registration, called by the components when they are enabled / disabled.
    void Add(Renderer* r);
    void Remove(Renderer* r);
    void Add(Camera* c);
    void Remove(Camera* c);
    void Add(Light* l);
    void Remove(Light* l);
    void Add(ParticleSystem* p);
    void Remove(ParticleSystem* p);

private:
    friend class Renderer;
    friend class MeshFilter;
    friend class Camera;
    struct CameraPass;
    // What the pass keeps per enabled renderer, side by side in one array.
    struct Entry {
        Bounds bounds;
        std::shared_ptr<const Mesh> mesh;  // the bounds' mesh, held so a new mesh never reuses its address
        const std::shared_ptr<const Mesh>* slot = nullptr;  // where the renderer's mesh lives; null until found
        const Transform* transform = nullptr;
        uint64_t change = 0;
        Renderer* renderer = nullptr;
        uint64_t stillSince = 0;  // the pass in which the bounds last changed
        int32_t cell = -1;        // the grid cell holding this still renderer, or -1
        int32_t cellPrev = -1, cellNext = -1;  // neighbours in the cell's list of entries
        bool content = false;
        bool particles = false;
    };
    // A square of the ground plane: the box round the renderers in it and a list of them.
    // Cells are grouped in blocks of 4 x 4 squares, with the box round their cells.
    struct Cell {
        Vector3 lo, hi;
        int32_t x = 0, z = 0;
        int32_t head = -1;  // first entry, or for a block its first cell
        uint32_t members = 0;
        int32_t block = -1, nextInBlock = -1;
    };
    void ReadSceneSettings();
    // Brings an entry's bounds up to date; false when there is nothing to draw.
    bool RefreshEntry(size_t index, Bounds& out);
    bool RefreshEntry(Entry& e);
    // The mesh holder of r went away (its MeshFilter was destroyed).
    void ForgetMeshSlot(Renderer* r);
    // Grid membership: an entry leaves its cell whenever its bounds change.
    void LeaveCell(Entry& e);
    void JoinCell(Entry& e);
    int32_t CellAt(int32_t x, int32_t z);
    static int32_t Find(std::vector<Cell>& list, std::vector<int32_t>& slots, int32_t x, int32_t z, bool& added);
    // Sets the entry's bit in viewBits for every camera pass that sees it.
    void TestEntry(size_t index, const Entry& e, bool anyMask);
    // The members of every cell, camera by camera: none when the cell's box is wholly outside
    // the frustum, all when it is wholly inside, else one by one.
    void TestCells(bool anyMask);

    Engine& engine;
    std::vector<Renderer*> renderers;
    std::vector<Entry> entries;  // entries[i] belongs to renderers[i]
    std::vector<Camera*> cameras;
    std::vector<Light*> lights;
    std::vector<ParticleSystem*> particleSystems;
    std::vector<CameraPass> cameraPasses;
    std::vector<Cell> cells;
    std::vector<int32_t> cellSlots;  // open-addressed table of cell indices by square, -1 empty
    std::vector<Cell> blocks;
    std::vector<int32_t> blockSlots;
    size_t cellMembers = 0;
    // One bit per entry: per camera pass what it sees this pass (pass after pass, words of 64),
    // and what some camera saw (the last pass's, and this pass's being made).
    std::vector<uint64_t> viewBits;
    std::vector<uint64_t> seenBits;
    std::vector<uint64_t> nextSeenBits;
    size_t bitWords = 0;
    float renderScale = 1.0f;
    uint64_t passes = 0;
    const Json* settingsReadFor = nullptr;  // the settings block `scene` was read from
};

// Static view of the current engine's render settings, named as game code expects it.
class RenderSettings {
public:
    static float renderScale() { return RenderWorld::Current().RenderScale(); }
    static void SetRenderScale(float scale) { RenderWorld::Current().SetRenderScale(scale); }
    static SceneRenderSettings& scene() { return RenderWorld::Current().scene; }
};

}  // namespace engine
