#pragma once
// The 3D renderer: draws, for every enabled camera in depth order, exactly the renderers the
// render world's visibility pass listed for it (Camera::visibleRenderers()).
//
// - Meshes are instanced: renderers that share a mesh and a shader whose only per-object input
//   is the main colour ("Standard", "Unlit", "SeeThrough") draw in one call, whatever their
//   material; shaders with per-material properties ("Slime", "SlimeBend") batch by material.
// - One directional light (the first enabled Light) with a shadow map fitted to the camera's
//   view; Light::shadows None skips the shadow pass altogether, Hard takes one filtered tap,
//   Soft four.
// - Opaque renderers first (grouped to save state changes), then transparent ones (material
//   queue at or above Transparent, or a see-through shader) back to front, then particles.
// - The scene's ambient light and fog, and a short fade into the camera's background colour in
//   front of the far plane so it never shows as a hard edge.
//
// Shaders by material shader name (unknown names draw as "Standard", with one warning each):
//   "Standard" / "Lit" / "Diffuse"   lit by sun and ambient, colour "_Color"
//   "Unlit"                          "_Color" as is
//   "SeeThrough" / "Transparent"     lit, blended by "_Color" alpha (clipped food)
//   "Slime"                          jelly: "_SlimeColor" (else "_Color"), "_Shift" (x, y, z lean
//                                    toward the lagging point, object space), "_Flatten" (0.5 at
//                                    rest; higher squashes, lower stretches), "_RimColor"
//   "SlimeBend"                      bend test: "_M0", "_M2" (rows of a turn about Y), "_Add";
//                                    the turn is blended in with the height above the base
//   particle renderers               camera-facing billboards tinted by "_Color"; "_Shape" 0 soft
//                                    disc, 1 star, 2 droplet
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/backend/gl/GlShaders.h"
#include "engine/math/Color.h"
#include "engine/math/Matrix4x4.h"
#include "engine/math/Vector3.h"

namespace engine {
class Engine;
class Camera;
class Light;
class Material;
struct Mesh;
class Renderer;
class RenderWorld;
}  // namespace engine

namespace engine::backend {

struct GlFrameStats {
    int drawCalls = 0;        // every draw call of the frame (shadow, scene, particles, interface)
    int shadowDrawCalls = 0;  // of which in the shadow pass
    int instances = 0;        // mesh instances drawn by cameras
    int shadowCasters = 0;
    int mergedCells = 0;      // merged static cells drawn by cameras
    int cellRebuilds = 0;     // merged cells (re)built this frame
    int particles = 0;
    int cameras = 0;
    bool shadowPass = false;  // a shadow map was rendered this frame
    int staticShadowRedraws = 0;  // of the still casters' cached depth (0 when the cache held)
    void Clear() { *this = GlFrameStats(); }
};

enum class ShaderKind : uint8_t { Standard, Unlit, SeeThrough, Slime, Bend, Count };

class GlRenderer {
public:
    explicit GlRenderer(GlApi api);
    ~GlRenderer();
    GlRenderer(const GlRenderer&) = delete;
    GlRenderer& operator=(const GlRenderer&) = delete;

    // Compiles the shaders and makes the buffers; needs the context current. False with `error`.
    bool Init(std::string& error);

    // Draws the engine's cameras into the bound framebuffer `framebuffer`, `width` x `height`
    // pixels (the 3D image: screen size x render scale). Without a camera it clears to the sky.
    void Render(Engine& engine, unsigned framebuffer, int width, int height, GlFrameStats& stats);

    // Shadow map size in texels (square); takes effect at the next frame.
    int shadowMapSize = 2048;
    // Farthest view distance that receives shadows.
    float shadowDistance = 150.0f;

    // Which shader a material name selects (exposed for tests).
    static ShaderKind KindOf(const std::string& shaderName, bool* known = nullptr);

private:
    struct Program;
    struct GpuMesh;
    struct DrawItem;
    struct Instance {
        float model[16];
        float color[4];
        float shape[4];  // jelly: lagging point xyz, squash w
        float rim[4];    // jelly: rim light colour, strength in a
    };
    struct StaticCell;
    struct Batch {
        uint32_t first, count;
        const DrawItem* item;
    };
    struct PassCamera {
        Matrix4x4 viewProj;
        Vector3 position, forward, right, up;
        float farClip;
        Color background;
    };

    bool CompileAll(std::string& error);
    GpuMesh* MeshFor(const Renderer& r);
    void SweepMeshes();
    ShaderKind KindFor(const Material* m);
    bool BuildShadow(const Camera& camera, const Light& light, RenderWorld& world, GlFrameStats& stats);
    void EnsureShadowTarget();
    void CollectItems(const std::vector<Renderer*>& renderers, const PassCamera& cam);
    void DrawItems(std::vector<uint32_t>& order, bool shadowPass, GlFrameStats& stats);
    void SetInstanceAttributes(uint32_t first);
    void UseSceneUniforms(const Program& p, const PassCamera& cam);
    void SetMaterialUniforms(const Program& p, const DrawItem& item);
    void FillInstance(Instance& inst, const Renderer& r, const Material& m, ShaderKind kind) const;
    void UpdateStaticCells(RenderWorld& world, uint32_t mask);
    bool BakeCell(StaticCell& cell);
    void DrawStaticCells(std::vector<StaticCell*>& list, bool shadowPass, GlFrameStats& stats);
    void OrderRunsFrontToBack(std::vector<uint32_t>& order);
    void DrawParticles(const std::vector<Renderer*>& renderers, const PassCamera& cam, GlFrameStats& stats);

    GlApi api;
    std::vector<std::unique_ptr<Program>> programs;  // [kind] colour, [Count + kind] depth
    std::unique_ptr<Program> particleProgram;
    std::unordered_map<const Mesh*, std::unique_ptr<GpuMesh>> meshes;
    uint64_t frame = 0;

    unsigned instanceBuffer = 0;
    size_t instanceCapacity = 0;
    unsigned particleVao = 0, particleCorners = 0, particleBuffer = 0;
    size_t particleCapacity = 0;

    unsigned shadowFbo = 0, shadowTexture = 0;
    int shadowSize = 0;
    // The still casters' depth, drawn once for a light window and copied into the map each frame
    // before the moving casters are drawn over it. Valid while the window, the light and the
    // merged cells are those it was drawn with.
    unsigned staticShadowFbo = 0, staticShadowDepth = 0;
    struct ShadowWindow {
        float cx = 0, cy = 0, cz = 0, radius = 0;
        Vector3 right, up, fwd;
        int size = 0;
        uint32_t mask = 0;
        uint64_t cells = 0;
        bool valid = false;
    } staticShadow;
    uint64_t cellsVersion = 0;  // bumped whenever a merged cell is built, dropped or released
    Matrix4x4 shadowMatrix;
    int shadowMode = 0;  // 0 off, 1 hard, 2 soft
    float shadowTexel = 0;
    float shadowNormalOffset = 0;
    float shadowRect[4] = {0, 0, 1, 1};
    float shadowFar = 1;

    // Scene constants of the frame.
    Vector3 lightDir{0, -1, 0};
    Vector3 lightColor;
    Color ambient;
    bool fog = false;
    Color fogColor;
    float fogStart = 0, fogEnd = 1;

    // Scratch, reused every frame.
    std::vector<DrawItem> items;
    std::vector<Instance> instances;
    std::vector<uint32_t> opaqueOrder, transparentOrder, casterOrder;
    std::vector<Instance> sorted;
    std::vector<Batch> batches;
    std::vector<Camera*> cameraOrder;
    std::vector<float> particleData;
    const PassCamera* current = nullptr;  // the pass being drawn
    uint64_t passStamp = 0;

    std::vector<std::string> warnedShaders;

    // Still opaque geometry merged per cell of the ground (world-space vertices with their
    // colours): one call per cell in view instead of one per mesh.
    std::vector<std::unique_ptr<StaticCell>> cells;
    std::unordered_map<int64_t, uint32_t> cellIndex;
    std::vector<StaticCell*> cellsInView;
    int cellRebuildsThisFrame = 0;
    std::vector<float> bakeVertices;
    std::vector<uint32_t> bakeIndices;
    std::vector<uint32_t> bakeOrder;  // the members in the order they are baked
    std::vector<float> bakeTops;
    struct Run {
        uint32_t first, count;
        float depth;
    };
    std::vector<Run> runs;
    std::vector<uint32_t> runOrder;
};

}  // namespace engine::backend
