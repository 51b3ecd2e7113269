/*
 * Draws a 3D scene with OpenGL: still geometry is joined into one batch per ground cell, and the
 * other meshes are drawn instanced, one call per run of equal mesh and shader. Init must succeed
 * before Render, which first updates the cells, then for each camera in depth order draws the
 * shadow map, the opaque items, the cells, the transparent items and the particles. The
 * drawCache.merged flag set by the cell update decides whether a renderer is drawn through its
 * cell or by itself. The shadow and scene passes share the same item and instance lists, so one
 * must be finished before the next one fills them.
 */
#include "engine/backend/gl/GlRenderer.h"

#include <epoxy/gl.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "engine/core/Debug.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/render/Camera.h"
#include "engine/render/Light.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/render/MeshFilter.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/RenderWorld.h"
#include "engine/render/Renderer.h"

namespace engine::backend {

namespace {

constexpr int kKindCount = static_cast<int>(ShaderKind::Count);
// How far toward the light, beyond the shadowed view, casters are still drawn into the map.
constexpr float kCasterMargin = 80.0f;
// The far plane fades into the background over this last fraction of the view depth.
constexpr float kFarFadeFraction = 0.08f;
// What the screen shows without any camera: the cameras' default background.
constexpr Color kSky(0.66f, 0.82f, 0.94f, 1.0f);
// Merged static geometry: the ground is cut into square cells of this side (metres); a renderer
// joins its cell's batch once its transform has not changed for kStillFrames frames. Rebuilding
// a cell uploads at most kBakeVerticesPerFrame vertices a frame; the rest wait (drawn one by one).
// 96 m: a battle city is a few cells, so a frame that redraws the cached shadow depth stays
// within its draw-call budget, and a big city is still culled cell by cell.
constexpr float kCellSize = 96.0f;
// A change seen on frame N resets the count to 0, frames N+1 to N+30 raise it to 30, and the
// renderer joins its cell on frame N+31.
constexpr uint32_t kStillFrames = 30;
// The limit is soft for the first rebuild of a frame: a cell larger than the whole budget is still
// baked when nothing else has used it, otherwise it could not be baked at all.
constexpr size_t kBakeVerticesPerFrame = 400000;
// Forty bytes per vertex, with the position at byte 0, the normal at 12 and the colour at 24.
// BakeCell writes the vertices and sets its attribute pointers by this layout, so the two must
// change together.
constexpr int kBakeFloats = 10;  // position, normal, colour
// The shadow window moves in steps of this fraction of its radius (and is that much larger), so
// the still casters' cached depth holds while the camera moves within a step.
constexpr float kShadowStepFraction = 0.125f;

// Numeric ids of the material properties read while drawing, looked up once so that filling an
// instance needs no string lookups.
struct PropertyIds {
    int slimeColor, shift, flatten, rimColor, m0, m2, add, shape;
};
const PropertyIds& Ids() {
    static const PropertyIds ids{Material::PropertyToID("_SlimeColor"), Material::PropertyToID("_Shift"),
                                 Material::PropertyToID("_Flatten"),    Material::PropertyToID("_RimColor"),
                                 Material::PropertyToID("_M0"),         Material::PropertyToID("_M2"),
                                 Material::PropertyToID("_Add"),        Material::PropertyToID("_Shape")};
    return ids;
}

// Stands in for a missing material in the opaque, shadow and particle paths. It is static because
// draw items keep a raw pointer to it.
const Material& DefaultMaterial() {
    static const Material m("Standard");
    return m;
}

// Finds the owning pointer behind a renderer's mesh, which MeshFor needs to make a weak reference.
// A skinned renderer holds its mesh itself; another renderer takes it from the MeshFilter on its
// object, and without one the result is null.
std::shared_ptr<const Mesh> SharedMeshOf(const Renderer& r) {
    if (auto* s = dynamic_cast<const SkinnedMeshRenderer*>(&r)) return s->sharedMesh;
    if (auto* f = r.gameObject().GetComponent<MeshFilter>()) return f->mesh;
    return nullptr;
}

bool EqualsIgnoreCase(const std::string& a, const char* b) {
    size_t n = std::strlen(b);
    if (a.size() != n) return false;
    // The cast to unsigned char matters: std::tolower is undefined for negative values, which a
    // plain char can hold for bytes above 127.
    for (size_t i = 0; i < n; ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
    return true;
}

// Preprocessor lines that turn the one mesh shader source into each variant. The depth variants
// differ only in DEFORM, so Standard, Unlit and SeeThrough get identical depth programs, and
// BuildShadow relies on that to send every kind that does not deform through Standard's.
const char* Defines(ShaderKind kind, bool depth) {
    switch (kind) {
        case ShaderKind::Standard: return depth ? "#define DEFORM 0\n" : "#define DEFORM 0\n#define LIGHTING 0\n#define ALPHA 0\n";
        case ShaderKind::Unlit: return depth ? "#define DEFORM 0\n" : "#define DEFORM 0\n#define LIGHTING 2\n#define ALPHA 0\n";
        case ShaderKind::SeeThrough: return depth ? "#define DEFORM 0\n" : "#define DEFORM 0\n#define LIGHTING 0\n#define ALPHA 1\n";
        case ShaderKind::Slime: return depth ? "#define DEFORM 1\n" : "#define DEFORM 1\n#define LIGHTING 1\n#define ALPHA 0\n";
        case ShaderKind::Bend: return depth ? "#define DEFORM 2\n" : "#define DEFORM 2\n#define LIGHTING 1\n#define ALPHA 0\n";
        case ShaderKind::Count: break;
    }
    return "";
}

const char* KindName(ShaderKind kind) {
    switch (kind) {
        case ShaderKind::Standard: return "Standard";
        case ShaderKind::Unlit: return "Unlit";
        case ShaderKind::SeeThrough: return "SeeThrough";
        case ShaderKind::Slime: return "Slime";
        case ShaderKind::Bend: return "SlimeBend";
        case ShaderKind::Count: break;
    }
    return "?";
}

// Folds v into a running hash. The result depends on the order of the calls, so the fields of a
// cell member must be mixed in the same order each frame for its signature to stay equal.
uint64_t Mix(uint64_t h, uint64_t v) {
    h ^= v + 0x9e3779b97f4a7c15ull + (h << 6) + (h >> 2);
    h ^= h >> 31;
    h *= 0xbf58476d1ce4e5b9ull;
    return h ^ (h >> 29);
}

// The raw bit pattern of a float, widened so that two of them can be packed into one 64-bit word.
// The memcpy avoids the undefined behaviour of a pointer cast.
uint64_t Bits(float f) {
    uint32_t u;
    std::memcpy(&u, &f, sizeof u);
    return u;
}

// Copies the sixteen floats in storage order. The shader reads them as four consecutive vec4
// attributes, each of them one column of the model matrix.
void WriteMatrix(float* out, const Matrix4x4& m) { std::memcpy(out, m.data(), sizeof(float) * 16); }
void WriteColor(float* out, const Color& c) { out[0] = c.r, out[1] = c.g, out[2] = c.b, out[3] = c.a; }

}  // namespace

// A linked program and its uniform locations. A uniform that the variant lacks keeps location -1,
// which glUniform calls silently ignore, so the same upload code serves the colour, depth and
// particle programs. It owns the GL program and deletes it, so it must be destroyed while the
// context is current.
struct GlRenderer::Program {
    GLuint id = 0;
    GLint viewProj = -1, yRange = -1, shift = -1, flatten = -1, m0 = -1, m2 = -1, add = -1;
    GLint cameraPos = -1, cameraForward = -1, lightDir = -1, lightColor = -1, ambient = -1;
    GLint shadowMatrix = -1, shadowMap = -1, shadowParams = -1, shadowRect = -1, shadowFar = -1;
    GLint fog = -1, fogColor = -1, farFade = -1, farColor = -1, rimColor = -1;
    GLint cameraRight = -1, cameraUp = -1, tint = -1, shape = -1;
    uint64_t sceneStamp = 0;  // the pass whose scene uniforms are set

    explicit Program(GLuint program) : id(program) {
        auto at = [&](const char* name) { return glGetUniformLocation(id, name); };
        viewProj = at("u_ViewProj");
        yRange = at("u_YRange");
        shift = at("u_Shift");
        flatten = at("u_Flatten");
        m0 = at("u_M0");
        m2 = at("u_M2");
        add = at("u_Add");
        cameraPos = at("u_CameraPos");
        cameraForward = at("u_CameraForward");
        lightDir = at("u_LightDir");
        lightColor = at("u_LightColor");
        ambient = at("u_Ambient");
        shadowMatrix = at("u_ShadowMatrix");
        shadowMap = at("u_ShadowMap");
        shadowParams = at("u_ShadowParams");
        shadowRect = at("u_ShadowRect");
        shadowFar = at("u_ShadowFar");
        fog = at("u_Fog");
        fogColor = at("u_FogColor");
        farFade = at("u_FarFade");
        farColor = at("u_FarColor");
        rimColor = at("u_RimColor");
        cameraRight = at("u_CameraRight");
        cameraUp = at("u_CameraUp");
        tint = at("u_Tint");
        shape = at("u_Shape");
        // glUniform1i acts on the program in use, hence the bind. The shadow sampler is tied to
        // texture unit 1 once, here; Render and EnsureShadowTarget bind the shadow texture to that
        // same unit.
        glUseProgram(id);
        if (shadowMap >= 0) glUniform1i(shadowMap, 1);
    }
    ~Program() {
        if (id) glDeleteProgram(id);
    }
};

// The uploaded copy of one mesh, owned by the map that MeshFor fills. The weak reference tells
// whether the source mesh still lives without keeping it alive. An entry with valid false records
// a rejected mesh, so that its error is logged once and not on every frame.
struct GlRenderer::GpuMesh {
    GLuint vao = 0, vbo = 0, ibo = 0;
    GLsizei indexCount = 0;
    std::weak_ptr<const Mesh> source;
    float minY = 0, maxY = 1;
    uint64_t lastUsed = 0;
    bool valid = false;

    ~GpuMesh() {
        if (vao) glDeleteVertexArrays(1, &vao);
        if (vbo) glDeleteBuffers(1, &vbo);
        if (ibo) glDeleteBuffers(1, &ibo);
    }
};

// One mesh to draw in the current pass. The pointers are borrowed and the lists are rebuilt for
// each pass. Neighbouring items with equal kind, batchMaterial and mesh go into one instanced
// call, so anything that differs inside such a run must live in the instance data.
struct GlRenderer::DrawItem {
    GpuMesh* mesh;
    const Material* material;
    const Material* batchMaterial;  // null: the material only decides the instance colour
    ShaderKind kind;
    uint32_t instance;
    float depth;
};

// One square of the ground grid with its merged vertex batch. The members and liveSignature are
// gathered afresh each frame, while builtSignature and builtCount describe what was last uploaded;
// comparing the two shows whether the batch is still right.
struct GlRenderer::StaticCell {
    struct Member {
        Renderer* renderer;
        const Mesh* mesh;
        Color color;
    };
    std::vector<Member> members;  // this frame's still renderers in the cell
    uint64_t liveSignature = 0, builtSignature = 0;
    size_t builtCount = 0;
    bool built = false;  // the GPU batch holds exactly this frame's members
    Bounds bounds;
    float depth = 0;
    GLuint vao = 0, vbo = 0, ibo = 0;
    GLsizei indexCount = 0;

    // Deletes the batch but leaves the cell itself usable: the names go back to 0, so a second
    // call does nothing and BakeCell creates new objects when the cell fills again.
    void Release() {
        if (vao) glDeleteVertexArrays(1, &vao);
        if (vbo) glDeleteBuffers(1, &vbo);
        if (ibo) glDeleteBuffers(1, &ibo);
        vao = vbo = ibo = 0;
        indexCount = 0;
        built = false;
    }
    ~StaticCell() { Release(); }
};

GlRenderer::GlRenderer(GlApi a) : api(a) {}

// Needs the context current, because the cells, meshes and programs delete their GL objects as
// they are cleared.
GlRenderer::~GlRenderer() {
    cells.clear();
    meshes.clear();
    programs.clear();
    particleProgram.reset();
    if (instanceBuffer) glDeleteBuffers(1, &instanceBuffer);
    if (particleVao) glDeleteVertexArrays(1, &particleVao);
    if (particleCorners) glDeleteBuffers(1, &particleCorners);
    if (particleBuffer) glDeleteBuffers(1, &particleBuffer);
    if (shadowFbo) glDeleteFramebuffers(1, &shadowFbo);
    if (staticShadowFbo) glDeleteFramebuffers(1, &staticShadowFbo);
    if (staticShadowDepth) glDeleteRenderbuffers(1, &staticShadowDepth);
    if (shadowTexture) glDeleteTextures(1, &shadowTexture);
}

// Maps a shader name, compared without regard to case, to a kind. An unknown name gives Standard
// with *known set to false; known may be null when the caller does not care.
ShaderKind GlRenderer::KindOf(const std::string& name, bool* known) {
    struct Alias {
        const char* name;
        ShaderKind kind;
    };
    static constexpr Alias kAliases[] = {
        {"Standard", ShaderKind::Standard},     {"Lit", ShaderKind::Standard},
        {"Diffuse", ShaderKind::Standard},      {"Unlit", ShaderKind::Unlit},
        {"SeeThrough", ShaderKind::SeeThrough}, {"Transparent", ShaderKind::SeeThrough},
        {"Slime", ShaderKind::Slime},           {"SlimeBend", ShaderKind::Bend},
        {"TestSlimeBend", ShaderKind::Bend},
    };
    for (const Alias& a : kAliases)
        if (EqualsIgnoreCase(name, a.name)) {
            if (known) *known = true;
            return a.kind;
        }
    if (known) *known = false;
    return ShaderKind::Standard;
}

// Call once with the context current, before Render. On failure the text is in error and the
// buffers have not been created.
bool GlRenderer::Init(std::string& error) {
    Ids();
    if (!CompileAll(error)) return false;
    glGenBuffers(1, &instanceBuffer);

    // Particles: one quad, instanced per particle.
    static const float corners[8] = {-1, -1, 1, -1, -1, 1, 1, 1};
    glGenVertexArrays(1, &particleVao);
    glBindVertexArray(particleVao);
    glGenBuffers(1, &particleCorners);
    glBindBuffer(GL_ARRAY_BUFFER, particleCorners);
    glBufferData(GL_ARRAY_BUFFER, sizeof(corners), corners, GL_STATIC_DRAW);
    glEnableVertexAttribArray(0);
    // The vertex array remembers the buffer bound at this moment, so binding particleBuffer
    // afterwards does not redirect the corners.
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 0, nullptr);
    glGenBuffers(1, &particleBuffer);
    glBindBuffer(GL_ARRAY_BUFFER, particleBuffer);
    glEnableVertexAttribArray(1);
    glEnableVertexAttribArray(2);
    // Attributes 1 and 2 advance once per particle, not per corner. Their pointers are left unset
    // here because DrawParticles moves them to the first particle of each draw.
    glVertexAttribDivisor(1, 1);
    glVertexAttribDivisor(2, 1);
    glBindVertexArray(0);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    EnsureShadowTarget();
    return true;
}

// Fills programs in two halves: the colour program of kind k at index k, its depth program at
// kKindCount + k. DrawItems and DrawStaticCells pick programs by this layout. A failure returns at
// once and leaves the remaining slots null, so nothing may be drawn after it.
bool GlRenderer::CompileAll(std::string& error) {
    programs.clear();
    programs.resize(static_cast<size_t>(kKindCount * 2));
    for (int k = 0; k < kKindCount; ++k) {
        ShaderKind kind = static_cast<ShaderKind>(k);
        GLuint colour = CompileProgram(api, KindName(kind), Defines(kind, false), shaders::kMeshVertex,
                                       shaders::kMeshFragment, error);
        if (!colour) return false;
        programs[static_cast<size_t>(k)] = std::make_unique<Program>(colour);
        GLuint depth = CompileProgram(api, KindName(kind), Defines(kind, true), shaders::kMeshVertex,
                                      shaders::kDepthFragment, error);
        if (!depth) return false;
        programs[static_cast<size_t>(kKindCount + k)] = std::make_unique<Program>(depth);
    }
    GLuint particles = CompileProgram(api, "Particles", "", shaders::kParticleVertex, shaders::kParticleFragment, error);
    if (!particles) return false;
    particleProgram = std::make_unique<Program>(particles);
    glUseProgram(0);
    return true;
}

// Creates or resizes the two depth targets: a renderbuffer that keeps the still casters and the
// texture the scene samples. BuildShadow calls it for each shadow pass, so a changed shadowMapSize
// takes effect there without another Init. It leaves framebuffer 0 bound, and the caller must bind
// its own target again.
void GlRenderer::EnsureShadowTarget() {
    const int size = std::clamp(shadowMapSize, 64, 8192);
    if (shadowTexture && size == shadowSize) return;
    if (!shadowTexture) glGenTextures(1, &shadowTexture);
    if (!shadowFbo) glGenFramebuffers(1, &shadowFbo);
    shadowSize = size;
    if (!staticShadowDepth) glGenRenderbuffers(1, &staticShadowDepth);
    if (!staticShadowFbo) glGenFramebuffers(1, &staticShadowFbo);
    glBindRenderbuffer(GL_RENDERBUFFER, staticShadowDepth);
    // Must stay the same format and size as the shadow texture below, because a depth blit between
    // framebuffers requires matching depth formats.
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, size, size);
    glBindRenderbuffer(GL_RENDERBUFFER, 0);
    glBindFramebuffer(GL_FRAMEBUFFER, staticShadowFbo);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, staticShadowDepth);
    {
        // The framebuffer has no colour attachment, so colour drawing and reading are switched
        // off; older GL versions treat it as incomplete otherwise.
        const GLenum none = GL_NONE;
        glDrawBuffers(1, &none);
        glReadBuffer(GL_NONE);
    }
    // New storage has undefined contents, so the cached depth must be drawn again before it is
    // copied.
    staticShadow.valid = false;
    glActiveTexture(GL_TEXTURE1);
    glBindTexture(GL_TEXTURE_2D, shadowTexture);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT24, size, size, 0, GL_DEPTH_COMPONENT, GL_UNSIGNED_INT, nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    // With the compare mode on, a lookup returns the result of testing a reference depth against
    // the stored one instead of the depth itself. Linear filtering then softens the test results
    // rather than averaging depths.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
    glBindFramebuffer(GL_FRAMEBUFFER, shadowFbo);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, shadowTexture, 0);
    const GLenum none = GL_NONE;
    glDrawBuffers(1, &none);
    glReadBuffer(GL_NONE);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glActiveTexture(GL_TEXTURE0);
}

// ---------------------------------------------------------------- meshes

GlRenderer::GpuMesh* GlRenderer::MeshFor(const Renderer& r) {
    // Returns the uploaded mesh of a renderer, uploading it on first use, or null when there is
    // nothing to draw. A live entry is reused without comparing its contents, so a mesh counts as
    // fixed once it has been uploaded.
    const Mesh* mesh = r.drawnMesh();
    if (!mesh) return nullptr;
    auto it = meshes.find(mesh);
    // A live weak reference means the mesh at this address is the one uploaded; an expired one
    // means the address was reused by a new mesh.
    if (it != meshes.end() && !it->second->source.expired()) {
        it->second->lastUsed = frame;
        return it->second->valid ? it->second.get() : nullptr;
    }
    std::shared_ptr<const Mesh> shared = SharedMeshOf(r);
    // The weak reference has to watch the very mesh that is drawn. If the owner found is another
    // mesh or none, caching by address would have no way to notice that the mesh had died, so
    // nothing is drawn.
    if (shared.get() != mesh) return nullptr;
    auto gpu = std::make_unique<GpuMesh>();
    gpu->source = shared;
    gpu->lastUsed = frame;
    const size_t n = mesh->vertices.size();
    // An index past the last vertex would make the GPU read outside the buffer. This check also
    // protects BakeCell, which copies indices unchecked after UpdateStaticCells has passed the
    // mesh through here.
    bool ok = n > 0 && mesh->indices.size() >= 3;
    for (uint32_t index : mesh->indices)
        if (index >= n) {
            ok = false;
            break;
        }
    if (!ok) {
        Debug::LogError("render: mesh '" + mesh->name + "' of '" + r.gameObject().name +
                        "' has no triangles or an index past its vertices; it is not drawn");
    } else {
        // Six floats per vertex, position then normal, which gives the stride of 24 bytes and the
        // normal offset of 12 used below. A mesh whose normal count does not match its vertices
        // gets straight-up normals.
        std::vector<float> interleaved(n * 6);
        const bool haveNormals = mesh->normals.size() == n;
        float minY = mesh->vertices[0].y, maxY = minY;
        for (size_t i = 0; i < n; ++i) {
            const Vector3& p = mesh->vertices[i];
            Vector3 nn = haveNormals ? mesh->normals[i] : Vector3(0, 1, 0);
            float* v = &interleaved[i * 6];
            v[0] = p.x, v[1] = p.y, v[2] = p.z, v[3] = nn.x, v[4] = nn.y, v[5] = nn.z;
            minY = std::min(minY, p.y);
            maxY = std::max(maxY, p.y);
        }
        gpu->minY = minY;
        // Keeps the height range from being empty: a flat mesh at y = 2 gets the range 2 to 3.
        gpu->maxY = maxY > minY ? maxY : minY + 1;
        glGenVertexArrays(1, &gpu->vao);
        glBindVertexArray(gpu->vao);
        glGenBuffers(1, &gpu->vbo);
        glBindBuffer(GL_ARRAY_BUFFER, gpu->vbo);
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(interleaved.size() * sizeof(float)), interleaved.data(),
                     GL_STATIC_DRAW);
        glEnableVertexAttribArray(0);
        glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 24, nullptr);
        glEnableVertexAttribArray(1);
        glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, 24, reinterpret_cast<const void*>(12));
        glGenBuffers(1, &gpu->ibo);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, gpu->ibo);
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(mesh->indices.size() * sizeof(uint32_t)),
                     mesh->indices.data(), GL_STATIC_DRAW);
        // Attributes 3 to 9 come from the shared instance buffer, one step per instance. Only the
        // enabling and the divisor are stored here; SetInstanceAttributes must set the pointers
        // before each draw.
        for (GLuint a = 3; a <= 9; ++a) {
            glEnableVertexAttribArray(a);
            glVertexAttribDivisor(a, 1);
        }
        // Unbound before anything else touches GL_ELEMENT_ARRAY_BUFFER, since that binding belongs
        // to the bound vertex array and would be overwritten.
        glBindVertexArray(0);
        gpu->indexCount = static_cast<GLsizei>(mesh->indices.size());
        gpu->valid = true;
    }
    GpuMesh* raw = gpu.get();
    // Replaces an expired entry at a reused address, whose destructor then frees the old GL
    // objects. The raw pointer taken before the move stays valid because the map owns the same
    // heap object.
    meshes[mesh] = std::move(gpu);
    return raw->valid ? raw : nullptr;
}

// Render calls this at the start of a frame, before any draw item of that frame points into the
// map. Erasing an entry deletes its GL objects.
void GlRenderer::SweepMeshes() {
    // Meshes nobody holds any more, and meshes not drawn for a while that are still held (kept:
    // they may come back into view) are left alone; only dead ones go.
    for (auto it = meshes.begin(); it != meshes.end();) {
        if (it->second->source.expired()) it = meshes.erase(it);
        else ++it;
    }
}

// Picks the kind for a material and warns once per unknown shader name. A transparent Standard
// material becomes SeeThrough, which moves it into the blended pass and also keeps it out of the
// static cells, as those accept Standard only.
ShaderKind GlRenderer::KindFor(const Material* m) {
    bool known = true;
    ShaderKind kind = KindOf(m->shader, &known);
    if (!known && std::find(warnedShaders.begin(), warnedShaders.end(), m->shader) == warnedShaders.end()) {
        warnedShaders.push_back(m->shader);
        Debug::LogWarning("render: unknown shader '" + m->shader + "' (material '" + m->name + "'); drawn as Standard");
    }
    if (kind == ShaderKind::Standard && m->IsTransparent()) kind = ShaderKind::SeeThrough;
    return kind;
}

// ---------------------------------------------------------------- frame

void GlRenderer::Render(Engine& engine, unsigned framebuffer, int width, int height, GlFrameStats& stats) {
    ++frame;
    if (frame % 300 == 0) SweepMeshes();
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    glViewport(0, 0, width, height);
    // glClear obeys the depth mask, the colour mask and the scissor, so state left by an earlier
    // pass or by other drawing could keep part of the target from being cleared.
    glDepthMask(GL_TRUE);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glDisable(GL_SCISSOR_TEST);

    RenderWorld* world = engine.FindService<RenderWorld>();
    cameraOrder.clear();
    if (world)
        for (Camera* c : world->Cameras())
            if (c->pixelWidth() > 0 && c->pixelHeight() > 0) cameraOrder.push_back(c);
    // Insertion sort by depth: a handful of cameras, stable (creation order breaks ties), no heap.
    for (size_t i = 1; i < cameraOrder.size(); ++i)
        for (size_t j = i; j > 0 && cameraOrder[j]->depth < cameraOrder[j - 1]->depth; --j)
            std::swap(cameraOrder[j], cameraOrder[j - 1]);

    // The camera with the lowest depth supplies the clear colour. Later cameras clear depth only,
    // so they draw over the picture so far.
    const Color sky = cameraOrder.empty() ? kSky : cameraOrder.front()->backgroundColor;
    glClearColor(sky.r, sky.g, sky.b, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    if (cameraOrder.empty()) return;

    // Scene constants.
    const SceneRenderSettings& settings = world->scene;
    ambient = settings.ambientLight;
    fog = settings.fog;
    fogColor = settings.fogColor;
    fogStart = settings.fogStartDistance;
    fogEnd = settings.fogEndDistance;
    // One light is used: the first directional one in the world's list. Without it the light
    // colour is zero, which leaves lightDir without effect on brightness, and no shadow pass runs.
    const Light* sun = nullptr;
    for (const Light* l : world->Lights())
        if (l->lightType == LightType::Directional) {
            sun = l;
            break;
        }
    if (sun) {
        lightDir = sun->transform().forward().normalized();
        lightColor = Vector3(sun->color.r, sun->color.g, sun->color.b) * sun->intensity;
    } else {
        lightDir = Vector3(0, -1, 0);
        lightColor = Vector3::zero();
    }

    // Layers every camera draws: only those may be merged (a merged cell is drawn whole).
    uint32_t everyCamera = ~uint32_t(0);
    // Example: masks 0b0111 and 0b0101 leave 0b0101, so a renderer on layer 1 is drawn by itself
    // and the second camera can leave it out.
    for (const Camera* c : cameraOrder) everyCamera &= static_cast<uint32_t>(c->cullingMask);
    UpdateStaticCells(*world, everyCamera);
    stats.cellRebuilds += cellRebuildsThisFrame;

    bool first = true;
    for (Camera* camera : cameraOrder) {
        stats.cameras++;
        if (!first) {
            // The previous camera filled the depth buffer, and its values mean nothing under this
            // camera's projection. The depth mask has to be on for the clear to work.
            glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
            glViewport(0, 0, width, height);
            glDepthMask(GL_TRUE);
            glClear(GL_DEPTH_BUFFER_BIT);
        }
        first = false;
        const Transform& t = camera->transform();
        PassCamera cam;
        cam.viewProj = camera->projectionMatrix() * camera->worldToCameraMatrix();
        cam.position = t.position();
        cam.forward = t.forward();
        cam.right = t.right();
        cam.up = t.up();
        cam.farClip = camera->farClipPlane;
        cam.background = camera->backgroundColor;

        // Shadows first (their own target), then the scene.
        shadowMode = 0;
        if (sun && sun->shadows != LightShadows::None) {
            // When no usable shadow window can be built, the mode stays 0. BuildShadow changes the
            // framebuffer and the viewport, which is why both are set again afterwards.
            if (BuildShadow(*camera, *sun, *world, stats)) shadowMode = sun->shadows == LightShadows::Soft ? 2 : 1;
            glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
            glViewport(0, 0, width, height);
        }

        // Must come after BuildShadow, which fills the same items and instances lists with
        // casters.
        CollectItems(camera->visibleRenderers(), cam);
        current = &cam;
        // A new stamp makes each program upload the scene uniforms again at its first use in this
        // pass; without it the program would keep the previous camera's values.
        ++passStamp;
        glEnable(GL_DEPTH_TEST);
        glDepthFunc(GL_LEQUAL);
        glEnable(GL_CULL_FACE);
        glCullFace(GL_BACK);
        glFrontFace(GL_CW);  // our fronts wind clockwise on screen (the Z flip of the view keeps screen x and y)
        glDisable(GL_BLEND);
        glDepthMask(GL_TRUE);
        glActiveTexture(GL_TEXTURE1);
        // BuildShadow unbinds the texture from unit 1 while drawing into it, so it is bound again
        // here for sampling.
        glBindTexture(GL_TEXTURE_2D, shadowTexture);
        glActiveTexture(GL_TEXTURE0);
        Plane planes[6];
        GeometryUtility::CalculateFrustumPlanes(*camera, planes);
        cellsInView.clear();
        for (const std::unique_ptr<StaticCell>& cell : cells)
            if (cell->built && GeometryUtility::TestPlanesAABB(planes, cell->bounds)) {
                // Nearest point of the box along the view: the cells go front to back.
                const Bounds& b = cell->bounds;
                const Vector3 absF(std::fabs(cam.forward.x), std::fabs(cam.forward.y), std::fabs(cam.forward.z));
                // The centre's distance along the view minus the box's reach in that direction. A
                // centre 100 ahead with extents (48, 10, 48) and forward (0.6, 0, 0.8) reaches
                // 28.8 + 38.4 = 67.2, so the depth is 32.8.
                cell->depth = Vector3::Dot(b.center - cam.position, cam.forward) - Vector3::Dot(b.extents, absF);
                cellsInView.push_back(cell.get());
            }
        std::sort(cellsInView.begin(), cellsInView.end(), [](const StaticCell* a, const StaticCell* b) {
            return a->depth != b->depth ? a->depth < b->depth : std::less<const StaticCell*>()(a, b);
        });
        // The moving things (slimes, cars, people) stand on the city: drawn first, they hide the
        // ground under them before it is shaded.
        DrawItems(opaqueOrder, false, stats);
        DrawStaticCells(cellsInView, false, stats);
        if (!transparentOrder.empty()) {
            glEnable(GL_BLEND);
            glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
            // Blended surfaces are still tested against the opaque depth but do not write their
            // own, so one does not cut out another that is blended over it later.
            glDepthMask(GL_FALSE);
            DrawItems(transparentOrder, false, stats);
        }
        DrawParticles(camera->visibleRenderers(), cam, stats);
        glDepthMask(GL_TRUE);
        glDisable(GL_BLEND);
        // It pointed to the local cam, which ends with this iteration.
        current = nullptr;
    }
    glBindVertexArray(0);
    glUseProgram(0);
}

// Turns the camera's renderers into draw items and splits them into an opaque order, sorted to
// make long runs, and a transparent order, sorted by distance. UpdateStaticCells must have run
// this frame, since merged renderers are skipped here and appear through their cell.
void GlRenderer::CollectItems(const std::vector<Renderer*>& renderers, const PassCamera& cam) {
    items.clear();
    instances.clear();
    opaqueOrder.clear();
    transparentOrder.clear();
    for (Renderer* r : renderers) {
        if (r->IsParticleRenderer() || r->drawCache.merged) continue;
        GpuMesh* mesh = MeshFor(*r);
        if (!mesh) continue;
        const Material* m = r->sharedMaterial().get();
        if (!m) m = &DefaultMaterial();
        const ShaderKind kind = KindFor(m);
        FillInstance(instances.emplace_back(), *r, *m, kind);
        DrawItem item;
        item.mesh = mesh;
        item.material = m;
        // Only the bend test's rows are uniforms; every other input is per instance.
        item.batchMaterial = kind == ShaderKind::Bend ? m : nullptr;
        item.kind = kind;
        item.instance = static_cast<uint32_t>(instances.size() - 1);
        // Distance of the centre along the view direction, not the straight-line distance, so it
        // agrees with the order of depth-buffer values.
        item.depth = Vector3::Dot(r->bounds().center - cam.position, cam.forward);
        const bool transparent = kind == ShaderKind::SeeThrough || m->IsTransparent();
        (transparent ? transparentOrder : opaqueOrder).push_back(static_cast<uint32_t>(items.size()));
        items.push_back(item);
    }
    // Brings equal kind, batchMaterial and mesh next to each other so that DrawItems can join
    // them. The index as last key makes the order repeatable, and std::less gives unrelated
    // pointers a well-defined order.
    std::sort(opaqueOrder.begin(), opaqueOrder.end(), [&](uint32_t a, uint32_t b) {
        const DrawItem& x = items[a];
        const DrawItem& y = items[b];
        if (x.kind != y.kind) return x.kind < y.kind;
        if (x.batchMaterial != y.batchMaterial) return std::less<const Material*>()(x.batchMaterial, y.batchMaterial);
        if (x.mesh != y.mesh) return std::less<const GpuMesh*>()(x.mesh, y.mesh);
        return a < b;
    });
    OrderRunsFrontToBack(opaqueOrder);
    // Far to near; equal depths keep their order (std::sort with the index as the tie-break
    // allocates nothing, unlike stable_sort).
    std::sort(transparentOrder.begin(), transparentOrder.end(), [&](uint32_t a, uint32_t b) {
        return items[a].depth != items[b].depth ? items[a].depth > items[b].depth : a < b;
    });
}

// Points the instance attributes of the bound vertex array at instance number first. Moving the
// pointers lets each run start anywhere in the buffer without a base-instance draw call. The
// offsets follow the Instance layout: matrix at 0, colour at 64, shape at 80, rim at 96.
void GlRenderer::SetInstanceAttributes(uint32_t first) {
    glBindBuffer(GL_ARRAY_BUFFER, instanceBuffer);
    const GLsizei stride = sizeof(Instance);
    const size_t base = static_cast<size_t>(first) * sizeof(Instance);
    for (GLuint c = 0; c < 4; ++c)
        glVertexAttribPointer(3 + c, 4, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<const void*>(base + c * 16));
    glVertexAttribPointer(7, 4, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<const void*>(base + 64));
    glVertexAttribPointer(8, 4, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<const void*>(base + 80));
    glVertexAttribPointer(9, 4, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<const void*>(base + 96));
}

// Uploads what stays constant for a whole pass; the program must already be in use. Callers guard
// it with sceneStamp, so each program pays for it once per pass.
void GlRenderer::UseSceneUniforms(const Program& p, const PassCamera& cam) {
    glUniformMatrix4fv(p.viewProj, 1, GL_FALSE, cam.viewProj.data());
    glUniform3f(p.cameraPos, cam.position.x, cam.position.y, cam.position.z);
    glUniform3f(p.cameraForward, cam.forward.x, cam.forward.y, cam.forward.z);
    glUniform3f(p.lightDir, lightDir.x, lightDir.y, lightDir.z);
    glUniform3f(p.lightColor, lightColor.x, lightColor.y, lightColor.z);
    glUniform3f(p.ambient, ambient.r, ambient.g, ambient.b);
    glUniformMatrix4fv(p.shadowMatrix, 1, GL_FALSE, shadowMatrix.data());
    glUniform3f(p.shadowParams, static_cast<float>(shadowMode), shadowTexel, shadowNormalOffset);
    glUniform4f(p.shadowRect, shadowRect[0], shadowRect[1], shadowRect[2], shadowRect[3]);
    glUniform1f(p.shadowFar, shadowFar);
    glUniform4f(p.fog, fog ? 1.0f : 0.0f, fogStart, fogEnd, 0.0f);
    glUniform3f(p.fogColor, fogColor.r, fogColor.g, fogColor.b);
    // The start and end of the fade: a far plane at 500 gives 460 and 500.
    glUniform2f(p.farFade, cam.farClip * (1.0f - kFarFadeFraction), cam.farClip);
    glUniform3f(p.farColor, cam.background.r, cam.background.g, cam.background.b);
}

// Called once per run with the run's first item, so it may set only what the whole run shares: the
// mesh's height range and, for Bend, the values of the one material that batchMaterial holds the
// run to.
void GlRenderer::SetMaterialUniforms(const Program& p, const DrawItem& item) {
    const Material& m = *item.material;
    const PropertyIds& ids = Ids();
    glUniform2f(p.yRange, item.mesh->minY, item.mesh->maxY);
    if (item.kind == ShaderKind::Bend) {
        // The fallbacks are the first and third rows of an identity matrix, so a material without
        // these properties is not bent by them.
        Vector4 m0 = m.HasProperty(ids.m0) ? m.GetVector(ids.m0) : Vector4(1, 0, 0, 0);
        Vector4 m2 = m.HasProperty(ids.m2) ? m.GetVector(ids.m2) : Vector4(0, 0, 1, 0);
        Vector4 add = m.GetVector(ids.add);
        glUniform4f(p.m0, m0.x, m0.y, m0.z, m0.w);
        glUniform4f(p.m2, m2.x, m2.y, m2.z, m2.w);
        glUniform4f(p.add, add.x, add.y, add.z, add.w);
    }
}

// Writes the transform and material values that vary within a run. Having the colour, shape and
// rim here rather than in uniforms lets objects with different materials share one draw call.
// Kinds other than Slime and Bend get a zero rim, and kinds other than Slime get a neutral shape.
void GlRenderer::FillInstance(Instance& inst, const Renderer& r, const Material& m, ShaderKind kind) const {
    const PropertyIds& ids = Ids();
    WriteMatrix(inst.model, r.transform().localToWorldMatrix());
    const bool jelly = kind == ShaderKind::Slime || kind == ShaderKind::Bend;
    WriteColor(inst.color, jelly && m.HasProperty(ids.slimeColor) ? m.GetColor(ids.slimeColor) : m.color());
    if (kind == ShaderKind::Slime) {
        const Vector4 shift = m.GetVector(ids.shift);
        inst.shape[0] = shift.x, inst.shape[1] = shift.y, inst.shape[2] = shift.z;
        inst.shape[3] = m.HasProperty(ids.flatten) ? m.GetFloat(ids.flatten) : 0.5f;
    } else {
        inst.shape[0] = inst.shape[1] = inst.shape[2] = 0.0f;
        inst.shape[3] = 0.5f;
    }
    WriteColor(inst.rim, !jelly                        ? Color(0, 0, 0, 0)
                         : m.HasProperty(ids.rimColor) ? m.GetColor(ids.rimColor)
                                                       : Color(1, 1, 1, 0.55f));
}

// Groups of one mesh and shader stay together (one call each); the groups go nearest first, so
// what is in front fills the depth buffer before what it hides is shaded.
void GlRenderer::OrderRunsFrontToBack(std::vector<uint32_t>& order) {
    // Expects the order already sorted into runs. A run takes the depth of its nearest item: run A
    // with depths 30 and 25 followed by run B with 10 and 40 is reordered to B, then A, while the
    // items inside each run keep their order.
    runs.clear();
    size_t i = 0;
    while (i < order.size()) {
        const DrawItem& head = items[order[i]];
        float nearest = head.depth;
        size_t j = i + 1;
        for (; j < order.size(); ++j) {
            const DrawItem& next = items[order[j]];
            if (next.kind != head.kind || next.batchMaterial != head.batchMaterial || next.mesh != head.mesh) break;
            nearest = std::min(nearest, next.depth);
        }
        runs.push_back(Run{static_cast<uint32_t>(i), static_cast<uint32_t>(j - i), nearest});
        i = j;
    }
    std::sort(runs.begin(), runs.end(), [](const Run& a, const Run& b) {
        return a.depth != b.depth ? a.depth < b.depth : a.first < b.first;
    });
    runOrder.clear();
    for (const Run& run : runs) runOrder.insert(runOrder.end(), order.begin() + run.first, order.begin() + run.first + run.count);
    order.swap(runOrder);
}

// Draws the items in the given order with one instanced call per run of equal neighbours. Only
// neighbours are joined, so the far-to-near order of transparent items is kept. The current camera
// and a fresh passStamp must be set beforehand.
void GlRenderer::DrawItems(std::vector<uint32_t>& order, bool shadowPass, GlFrameStats& stats) {
    if (order.empty()) return;
    sorted.resize(order.size());
    // Copying the instances into draw order makes each run contiguous, so position i in the order
    // is also instance i in the buffer.
    for (size_t i = 0; i < order.size(); ++i) sorted[i] = instances[items[order[i]].instance];
    glBindBuffer(GL_ARRAY_BUFFER, instanceBuffer);
    const size_t bytes = sorted.size() * sizeof(Instance);
    if (bytes > instanceCapacity) {
        // At least doubling keeps reallocations rare: with 10000 bytes held and 12000 needed, it
        // grows to 20000.
        instanceCapacity = std::max(bytes, instanceCapacity * 2);
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(instanceCapacity), nullptr, GL_STREAM_DRAW);
    } else {
        // Orphan the old storage so the driver need not wait for the previous pass.
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(instanceCapacity), nullptr, GL_STREAM_DRAW);
    }
    glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(bytes), sorted.data());

    const Program* bound = nullptr;
    size_t i = 0;
    while (i < order.size()) {
        const DrawItem& head = items[order[i]];
        size_t j = i + 1;
        while (j < order.size()) {
            const DrawItem& next = items[order[j]];
            if (next.kind != head.kind || next.batchMaterial != head.batchMaterial || next.mesh != head.mesh) break;
            ++j;
        }
        // The depth programs sit in the second half of the table, at the same offset as their
        // kind.
        Program& p = *programs[static_cast<size_t>(shadowPass ? kKindCount + static_cast<int>(head.kind)
                                                                : static_cast<int>(head.kind))];
        if (&p != bound) {
            glUseProgram(p.id);
            bound = &p;
            if (p.sceneStamp != passStamp) {
                p.sceneStamp = passStamp;
                UseSceneUniforms(p, *current);
            }
        }
        SetMaterialUniforms(p, head);
        glBindVertexArray(head.mesh->vao);
        SetInstanceAttributes(static_cast<uint32_t>(i));
        glDrawElementsInstanced(GL_TRIANGLES, head.mesh->indexCount, GL_UNSIGNED_INT, nullptr,
                                static_cast<GLsizei>(j - i));
        stats.drawCalls++;
        if (shadowPass) {
            stats.shadowDrawCalls++;
        } else {
            stats.instances += static_cast<int>(j - i);
        }
        i = j;
    }
}

// ---------------------------------------------------------------- merged static geometry

void GlRenderer::UpdateStaticCells(RenderWorld& world, uint32_t mask) {
    cellRebuildsThisFrame = 0;
    for (const std::unique_ptr<StaticCell>& cell : cells) {
        cell->members.clear();
        cell->liveSignature = 0;
    }
    for (Renderer* r : world.Renderers()) {
        Renderer::DrawCache& cache = r->drawCache;
        // Cleared first, so each early continue below leaves the renderer to be drawn by itself.
        cache.merged = false;
        if (r->IsParticleRenderer()) continue;
        const uint64_t change = r->transform().changeCount();
        if (change != cache.change) {
            cache.change = change;
            cache.stillFrames = 0;
            continue;
        }
        if (cache.stillFrames < kStillFrames) {
            ++cache.stillFrames;
            continue;
        }
        const int layer = r->gameObject().layer;
        // With the mask full, any layer will do. Otherwise the range check comes before the shift,
        // because shifting a 32-bit value by 32 or more is undefined.
        if (mask != ~uint32_t(0) && (layer < 0 || layer > 31 || !(mask & (uint32_t(1) << layer)))) continue;
        const Material* m = r->sharedMaterial().get();
        if (!m) m = &DefaultMaterial();
        // The batch is drawn with Standard's program, so other kinds, including transparent
        // Standard materials that KindFor turned into SeeThrough, cannot join.
        if (KindFor(m) != ShaderKind::Standard) continue;
        // Makes sure that the mesh passed the index check, and gives it its own GPU copy for the
        // frames in which the cell waits for budget.
        if (!MeshFor(*r)) continue;
        const Bounds b = r->bounds();
        // floor, not a plain cast: x = -10 belongs to cell -1, while truncation would put it into
        // cell 0 and make that cell twice as wide.
        const int64_t cx = static_cast<int64_t>(std::floor(b.center.x / kCellSize));
        const int64_t cz = static_cast<int64_t>(std::floor(b.center.z / kCellSize));
        if (!std::isfinite(b.center.x) || !std::isfinite(b.center.z) || std::llabs(cx) > (1 << 20) || std::llabs(cz) > (1 << 20))
            continue;
        // Packs cx into the high and cz into the low 32 bits. Masking cz stops the sign of a
        // negative value from spilling into cx: cx = 1 and cz = -1 give 0x1FFFFFFFF. The range
        // limit above keeps both within their halves.
        const int64_t key = (cx << 32) ^ (cz & 0xffffffff);
        auto at = cellIndex.find(key);
        if (at == cellIndex.end()) {
            // The map stores a position in cells, which stays right because cells are only
            // appended; an emptied cell gives up its GL objects but keeps its slot.
            at = cellIndex.emplace(key, static_cast<uint32_t>(cells.size())).first;
            cells.push_back(std::make_unique<StaticCell>());
        }
        StaticCell& cell = *cells[at->second];
        const Color c = m->color();
        cell.members.push_back(StaticCell::Member{r, r->drawnMesh(), c});
        // The signature covers what the batch depends on: which renderer, its transform count, its
        // mesh and its colour. A change in any of them makes the cell rebuild.
        uint64_t h = Mix(reinterpret_cast<uintptr_t>(r), change);
        h = Mix(h, reinterpret_cast<uintptr_t>(r->drawnMesh()));
        h = Mix(h, Bits(c.r) | (Bits(c.g) << 32));
        h = Mix(h, Bits(c.b) | (Bits(c.a) << 32));
        // A wrapping sum does not depend on order, so the same members listed in another order do
        // not cause a rebuild.
        cell.liveSignature += h;
    }
    size_t budget = kBakeVerticesPerFrame;
    for (const std::unique_ptr<StaticCell>& owned : cells) {
        StaticCell& cell = *owned;
        if (cell.members.empty()) {
            if (cell.vao) {
                cell.Release();
                // cellsVersion is part of the key of the cached shadow depth. Each step that adds,
                // removes or replaces a drawable batch must raise it, or old shadows would stay.
                ++cellsVersion;
            }
            continue;
        }
        const bool same = cell.built && cell.liveSignature == cell.builtSignature && cell.members.size() == cell.builtCount;
        if (!same) {
            // A member came, went, moved or changed colour: the old batch is wrong now.
            if (cell.built) ++cellsVersion;
            cell.built = false;
            size_t vertices = 0;
            for (const StaticCell::Member& m : cell.members) vertices += m.mesh->vertices.size();
            // With 400000 to spend, a cell of 250000 leaves 150000; a next one of 200000 waits,
            // and a later one of 100000 still fits this frame. An untouched budget lets a cell of
            // any size through.
            if (vertices > budget && budget < kBakeVerticesPerFrame) continue;  // next frame; drawn one by one now
            budget -= std::min(budget, vertices);
            if (!BakeCell(cell)) continue;
            ++cellsVersion;
            ++cellRebuildsThisFrame;
        }
        // Reached only when the batch matches this frame's members, so a renderer is drawn either
        // by its cell or by itself, not both and not neither.
        for (const StaticCell::Member& m : cell.members) m.renderer->drawCache.merged = true;
    }
}

// Writes all members of a cell into one world-space vertex and index buffer and records the
// signature it was built from. It returns false without touching the GPU when there are no
// vertices or more than 32-bit indices can address. The scratch vectors are kept between calls to
// avoid reallocating.
bool GlRenderer::BakeCell(StaticCell& cell) {
    size_t vertexCount = 0, indexCount = 0;
    for (const StaticCell::Member& m : cell.members) {
        vertexCount += m.mesh->vertices.size();
        indexCount += m.mesh->indices.size();
    }
    if (vertexCount == 0 || vertexCount > std::numeric_limits<uint32_t>::max()) return false;
    bakeVertices.resize(vertexCount * kBakeFloats);
    bakeIndices.resize(indexCount);
    size_t v = 0, k = 0;
    bool haveBounds = false;
    // Tallest first: seen from above, roofs and crowns hide the ground, so what is nearer fills
    // the depth buffer before the floor under it is shaded.
    bakeOrder.resize(cell.members.size());
    // The top height of each member's bounds, computed once so that the sort does not ask for the
    // bounds in each comparison.
    bakeTops.resize(cell.members.size());
    for (size_t i = 0; i < cell.members.size(); ++i) {
        const Bounds b = cell.members[i].renderer->bounds();
        bakeOrder[i] = static_cast<uint32_t>(i);
        bakeTops[i] = b.center.y + b.extents.y;
    }
    std::sort(bakeOrder.begin(), bakeOrder.end(), [&](uint32_t a, uint32_t b) {
        return bakeTops[a] != bakeTops[b] ? bakeTops[a] > bakeTops[b] : a < b;
    });
    for (uint32_t at : bakeOrder) {
        const StaticCell::Member& m = cell.members[at];
        const Mesh& mesh = *m.mesh;
        const Matrix4x4& model = m.renderer->transform().localToWorldMatrix();
        // The vertex shader's normal matrix for such a model: rotation times inverse scale.
        const Vector3 s2(model.MultiplyVector(Vector3(1, 0, 0)).sqrMagnitude(), model.MultiplyVector(Vector3(0, 1, 0)).sqrMagnitude(),
                         model.MultiplyVector(Vector3(0, 0, 1)).sqrMagnitude());
        // For a model of rotation and scale, dividing the normal by the squared scale and then
        // applying the model leaves the rotation times n / scale. With an x scale of 2, n.x / 4 *
        // 2 = n.x / 2. The 1e-8 floor below avoids dividing by zero when an axis is scaled to
        // nothing. The length is not normalized here.
        const bool haveNormals = mesh.normals.size() == mesh.vertices.size();
        const uint32_t base = static_cast<uint32_t>(v);
        for (size_t i = 0; i < mesh.vertices.size(); ++i, ++v) {
            const Vector3 p = model.MultiplyPoint3x4(mesh.vertices[i]);
            const Vector3 n = haveNormals ? mesh.normals[i] : Vector3(0, 1, 0);
            const Vector3 wn = model.MultiplyVector(Vector3(n.x / std::max(s2.x, 1e-8f), n.y / std::max(s2.y, 1e-8f),
                                                            n.z / std::max(s2.z, 1e-8f)));
            float* out = &bakeVertices[v * kBakeFloats];
            out[0] = p.x, out[1] = p.y, out[2] = p.z, out[3] = wn.x, out[4] = wn.y, out[5] = wn.z;
            WriteColor(out + 6, m.color);
        }
        // Indices are local to their mesh, so each is moved past the vertices already written:
        // after a first mesh of 24 vertices, index 0 of the second becomes 24.
        for (uint32_t index : mesh.indices) bakeIndices[k++] = base + index;
        const Bounds b = m.renderer->bounds();
        if (!haveBounds) cell.bounds = b, haveBounds = true;
        else cell.bounds.Encapsulate(b);
    }
    // The attribute layout is recorded once per vertex array; later rebuilds refill the same
    // buffers and keep it.
    if (!cell.vao) {
        glGenVertexArrays(1, &cell.vao);
        glGenBuffers(1, &cell.vbo);
        glGenBuffers(1, &cell.ibo);
        glBindVertexArray(cell.vao);
        glBindBuffer(GL_ARRAY_BUFFER, cell.vbo);
        const GLsizei stride = kBakeFloats * sizeof(float);
        glEnableVertexAttribArray(0);
        glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride, nullptr);
        glEnableVertexAttribArray(1);
        glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<const void*>(12));
        // Slot 7 is the instance colour in the ordinary path. Here it is fed per vertex, since one
        // batch holds members of different colours; its divisor stays at the default 0.
        glEnableVertexAttribArray(7);
        glVertexAttribPointer(7, 4, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<const void*>(24));
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, cell.ibo);
    } else {
        glBindVertexArray(cell.vao);
        glBindBuffer(GL_ARRAY_BUFFER, cell.vbo);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, cell.ibo);
    }
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(bakeVertices.size() * sizeof(float)), bakeVertices.data(), GL_STATIC_DRAW);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(bakeIndices.size() * sizeof(uint32_t)), bakeIndices.data(),
                 GL_STATIC_DRAW);
    glBindVertexArray(0);
    cell.indexCount = static_cast<GLsizei>(indexCount);
    // Stored only after the upload, so a cell counts as built when the GPU really holds these
    // members.
    cell.builtSignature = cell.liveSignature;
    cell.builtCount = cell.members.size();
    cell.built = true;
    return true;
}

// Draws each cell with one call, using Standard's colour or depth program. It expects the current
// camera and passStamp to be set, and the cells to be built.
void GlRenderer::DrawStaticCells(std::vector<StaticCell*>& list, bool shadowPass, GlFrameStats& stats) {
    if (list.empty()) return;
    Program& p = *programs[static_cast<size_t>(shadowPass ? kKindCount : 0)];  // Standard's
    glUseProgram(p.id);
    if (p.sceneStamp != passStamp) {
        p.sceneStamp = passStamp;
        UseSceneUniforms(p, *current);
    }
    glUniform2f(p.yRange, 0.0f, 1.0f);
    // The vertices are in world space: the instance inputs the batch does not feed are constants
    // (an identity model, no jelly).
    glVertexAttrib4f(3, 1, 0, 0, 0);
    // Constant attribute values belong to the context, not to the vertex array, and apply where
    // the array is not enabled. They are set again on each call because draws that feed these
    // slots from arrays may leave the constants undefined.
    glVertexAttrib4f(4, 0, 1, 0, 0);
    glVertexAttrib4f(5, 0, 0, 1, 0);
    glVertexAttrib4f(6, 0, 0, 0, 1);
    glVertexAttrib4f(8, 0, 0, 0, 0.5f);
    glVertexAttrib4f(9, 0, 0, 0, 0);
    for (StaticCell* cell : list) {
        glBindVertexArray(cell->vao);
        glDrawElements(GL_TRIANGLES, cell->indexCount, GL_UNSIGNED_INT, nullptr);
        stats.drawCalls++;
        if (shadowPass) {
            stats.shadowDrawCalls++;
        } else {
            stats.instances += static_cast<int>(cell->builtCount);
            stats.mergedCells++;
        }
    }
}

// ---------------------------------------------------------------- shadows

bool GlRenderer::BuildShadow(const Camera& camera, const Light& light, RenderWorld& world, GlFrameStats& stats) {
    EnsureShadowTarget();
    // The part of the view that receives shadows, as a sphere (its size does not change as the
    // camera turns, so the map does not shimmer).
    const float nearD = camera.nearClipPlane;
    // Shadows end at shadowDistance even when the camera sees farther. The minimum of 0.01 beyond
    // the near plane keeps the view volume from collapsing.
    const float farD = std::max(nearD + 0.01f, std::min(camera.farClipPlane, shadowDistance));
    Vector3 points[8];
    int k = 0;
    // The two bits of corner give the viewport corners (0,0), (1,0), (0,1) and (1,1), at the near
    // and then the far distance.
    for (float z : {nearD, farD})
        for (int corner = 0; corner < 4; ++corner)
            points[k++] = camera.ViewportToWorldPoint(Vector3(static_cast<float>(corner & 1), static_cast<float>(corner >> 1), z));
    Vector3 center = Vector3::zero();
    for (const Vector3& p : points) center += p;
    center = center / 8.0f;
    float radius = 0;
    for (const Vector3& p : points) radius = std::max(radius, (p - center).magnitude());
    // Rounded up to a quarter so that tiny float differences while the camera turns do not change
    // the texel size: 37.13 becomes 37.25.
    radius = std::ceil(radius * 4.0f) / 4.0f;
    // Written as a negation so that a NaN radius is refused too.
    if (!(radius > 0) || !std::isfinite(radius)) return false;

    const Quaternion rot = light.transform().rotation();
    const Vector3 right = rot * Vector3::right(), up = rot * Vector3::up(), fwd = rot * Vector3::forward();
    // Shadows fall inside the sphere's box, its centre snapped to texels (no shimmer) ...
    const float receiverTexel = 2.0f * radius / static_cast<float>(shadowSize);
    // With a radius of 40 and a 2048 map a texel is 80 / 2048, about 0.039; the centre moves in
    // whole steps of that size along the light's axes.
    const float rx = std::floor(Vector3::Dot(center, right) / receiverTexel) * receiverTexel;
    const float ry = std::floor(Vector3::Dot(center, up) / receiverTexel) * receiverTexel;
    const float rFar = Vector3::Dot(center, fwd) + radius;
    // ... while the map's window snaps to coarser steps, a step larger, so that the still
    // casters' depth can be kept while the camera moves within a step.
    const float step = radius * kShadowStepFraction;
    // Rounding moves the centre by at most half a step. With a radius of 40 the step is 5, so the
    // shift is up to 2.5 and the shadowed sphere reaches 42.5 from the window's centre, inside the
    // enlarged 45.
    const float cx = std::round(Vector3::Dot(center, right) / step) * step;
    const float cy = std::round(Vector3::Dot(center, up) / step) * step;
    const float cz = std::round(Vector3::Dot(center, fwd) / step) * step;
    // From here on radius means the enlarged window, no longer the sphere that receives shadows.
    radius += step;
    const float texel = 2.0f * radius / static_cast<float>(shadowSize);
    // The near side is pulled back toward the light so that tall or distant things outside the
    // view can still throw shadows into it.
    const float zNear = cz - radius - kCasterMargin, zFar = cz + radius;

    // The view only rotates into the light's axes; the window's position is carried by the bounds
    // given to Ortho. The third row is negated because the projection looks down negative z.
    Matrix4x4 view = Matrix4x4::identity();
    view.SetRow(0, Vector4(right.x, right.y, right.z, 0));
    view.SetRow(1, Vector4(up.x, up.y, up.z, 0));
    view.SetRow(2, Vector4(-fwd.x, -fwd.y, -fwd.z, 0));
    const Matrix4x4 proj = Matrix4x4::Ortho(cx - radius, cx + radius, cy - radius, cy + radius, zNear, zFar);
    const Matrix4x4 lightViewProj = proj * view;
    // Maps clip coordinates from -1..1 to the 0..1 used by texture coordinates and stored depth.
    const Matrix4x4 bias = Matrix4x4::Translate(Vector3(0.5f, 0.5f, 0.5f)) * Matrix4x4::Scale(Vector3(0.5f, 0.5f, 0.5f));
    shadowMatrix = bias * lightViewProj;
    shadowTexel = 1.0f / static_cast<float>(shadowSize);
    const float receiverRadius = radius - step;
    // The part of the map that holds the snapped receiver box, in texture coordinates. With a
    // receiver radius of 40 in a window of 45 and equal centres, it runs from 5 / 90 = 0.056 to 85
    // / 90 = 0.944.
    shadowRect[0] = (rx - receiverRadius - (cx - radius)) / (2.0f * radius);
    shadowRect[1] = (ry - receiverRadius - (cy - radius)) / (2.0f * radius);
    shadowRect[2] = (rx + receiverRadius - (cx - radius)) / (2.0f * radius);
    shadowRect[3] = (ry + receiverRadius - (cy - radius)) / (2.0f * radius);
    // The far side of the receiver sphere as a depth in the map. With cz equal to the centre's
    // depth, radius 40 and step 5, it is (40 + 45 + 80) / 170, about 0.97.
    shadowFar = std::min(1.0f, (rFar - zNear) / (zFar - zNear));
    shadowNormalOffset = texel * 1.5f;

    // Casters: every enabled renderer inside the light's box, on a layer this camera sees.
    items.clear();
    instances.clear();
    casterOrder.clear();
    const uint32_t mask = static_cast<uint32_t>(camera.cullingMask);
    const Vector3 absRight(std::fabs(right.x), std::fabs(right.y), std::fabs(right.z));
    const Vector3 absUp(std::fabs(up.x), std::fabs(up.y), std::fabs(up.z));
    const Vector3 absFwd(std::fabs(fwd.x), std::fabs(fwd.y), std::fabs(fwd.z));
    // Whether a box reaches into the light's view: its extent along each of the light's axes.
    const auto inLightView = [&](const Bounds& b) {
        const float x = Vector3::Dot(b.center, right), ex = Vector3::Dot(b.extents, absRight);
        if (x + ex < cx - radius || x - ex > cx + radius) return false;
        const float y = Vector3::Dot(b.center, up), ey = Vector3::Dot(b.extents, absUp);
        if (y + ey < cy - radius || y - ey > cy + radius) return false;
        const float z = Vector3::Dot(b.center, fwd), ez = Vector3::Dot(b.extents, absFwd);
        return !(z + ez < zNear || z - ez > zFar);
    };
    for (Renderer* r : world.Renderers()) {
        if (r->IsParticleRenderer() || r->drawCache.merged) continue;
        const int layer = r->gameObject().layer;
        if (mask != ~uint32_t(0) && (layer < 0 || layer > 31 || !(mask & (uint32_t(1) << layer)))) continue;
        if (!inLightView(r->bounds())) continue;
        GpuMesh* mesh = MeshFor(*r);
        if (!mesh) continue;
        const Material* m = r->sharedMaterial().get();
        if (!m) m = &DefaultMaterial();
        ShaderKind kind = KindFor(m);
        FillInstance(instances.emplace_back(), *r, *m, kind);
        // Only the deforming shaders need their own depth program; the rest share Standard's.
        const bool deforms = kind == ShaderKind::Slime || kind == ShaderKind::Bend;
        // Kinds that do not deform are entered as Standard, so objects that share a mesh join one
        // call even when their shaders differ. The depth stays 0 because casters are grouped by
        // state and not sorted by distance.
        DrawItem item{mesh, m, kind == ShaderKind::Bend ? m : nullptr, deforms ? kind : ShaderKind::Standard,
                      static_cast<uint32_t>(instances.size() - 1), 0.0f};
        casterOrder.push_back(static_cast<uint32_t>(items.size()));
        items.push_back(item);
    }
    cellsInView.clear();
    for (const std::unique_ptr<StaticCell>& cell : cells) {
        if (!cell->built) continue;
        if (!inLightView(cell->bounds)) continue;
        cellsInView.push_back(cell.get());
        stats.shadowCasters += static_cast<int>(cell->builtCount);
    }
    std::sort(casterOrder.begin(), casterOrder.end(), [&](uint32_t a, uint32_t b) {
        const DrawItem& x = items[a];
        const DrawItem& y = items[b];
        if (x.kind != y.kind) return x.kind < y.kind;
        if (x.batchMaterial != y.batchMaterial) return std::less<const Material*>()(x.batchMaterial, y.batchMaterial);
        if (x.mesh != y.mesh) return std::less<const GpuMesh*>()(x.mesh, y.mesh);
        return a < b;
    });
    stats.shadowCasters += static_cast<int>(casterOrder.size());
    stats.shadowPass = true;

    glViewport(0, 0, shadowSize, shadowSize);
    glDepthMask(GL_TRUE);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    // Both sides of a surface cast, so open or single-sided meshes still leave a shadow.
    glDisable(GL_CULL_FACE);
    glDisable(GL_BLEND);
    glEnable(GL_POLYGON_OFFSET_FILL);
    // Pushes the stored depth slightly away from the light, more on steep slopes, so that surfaces
    // do not shadow themselves through rounding.
    glPolygonOffset(1.5f, 3.0f);
    // The shadow texture must not be bound for sampling while it is being drawn into.
    glActiveTexture(GL_TEXTURE1);
    glBindTexture(GL_TEXTURE_2D, 0);
    glActiveTexture(GL_TEXTURE0);
    PassCamera lightCam;
    lightCam.viewProj = lightViewProj;
    lightCam.position = center - fwd * (radius + kCasterMargin);
    lightCam.forward = fwd;
    lightCam.right = right;
    lightCam.up = up;
    lightCam.farClip = zFar - zNear;
    // DrawItems and DrawStaticCells read their matrices through current. It points to a local
    // variable and must be cleared before returning.
    current = &lightCam;
    ++passStamp;
    // Exact float comparison works here because the snapped values come out identical while the
    // camera stays within a step. The window, light axes, map size, layer mask and cell version
    // must all match. Only one window is kept, so cameras with different windows replace each
    // other's.
    const bool cacheHolds = staticShadow.valid && staticShadow.cx == cx && staticShadow.cy == cy && staticShadow.cz == cz &&
                            staticShadow.radius == radius && staticShadow.right == right && staticShadow.up == up &&
                            staticShadow.fwd == fwd && staticShadow.size == shadowSize && staticShadow.mask == mask &&
                            staticShadow.cells == cellsVersion;
    if (!cacheHolds) {
        glBindFramebuffer(GL_FRAMEBUFFER, staticShadowFbo);
        glClear(GL_DEPTH_BUFFER_BIT);
        DrawStaticCells(cellsInView, true, stats);
        staticShadow = ShadowWindow{cx, cy, cz, radius, right, up, fwd, shadowSize, mask, cellsVersion, true};
        stats.staticShadowRedraws++;
    }
    glBindFramebuffer(GL_READ_FRAMEBUFFER, staticShadowFbo);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, shadowFbo);
    // Starts the map from the still casters' depth, after which the moving casters are drawn on
    // top. The cached copy itself is not drawn into, so it can serve the next frame. Depth blits
    // allow only GL_NEAREST.
    glBlitFramebuffer(0, 0, shadowSize, shadowSize, 0, 0, shadowSize, shadowSize, GL_DEPTH_BUFFER_BIT, GL_NEAREST);
    glBindFramebuffer(GL_FRAMEBUFFER, shadowFbo);
    DrawItems(casterOrder, true, stats);
    current = nullptr;
    glDisable(GL_POLYGON_OFFSET_FILL);
    return true;
}

// ---------------------------------------------------------------- particles

void GlRenderer::DrawParticles(const std::vector<Renderer*>& renderers, const PassCamera& cam, GlFrameStats& stats) {
    particleData.clear();
    // The material's tint goes into each particle's colour, so neighbours in the draw order that
    // share a shape are one call (the blend order stays the systems' order).
    struct SystemDraw {
        float shape;
        uint32_t first, count;
    };
    // Static only to keep its memory between frames; it is cleared on each call.
    static thread_local std::vector<SystemDraw> draws;
    draws.clear();
    const int shapeId = Ids().shape;
    for (Renderer* r : renderers) {
        if (!r->IsParticleRenderer()) continue;
        auto* system = r->gameObject().GetComponent<ParticleSystem>();
        if (!system || system->particleCount() == 0) continue;
        const Material* m = r->sharedMaterial().get();
        if (!m) m = &DefaultMaterial();
        const Color tint = m->color();
        const float shape = m->GetFloat(shapeId);
        const bool local = system->main.simulationSpace == ParticleSystemSimulationSpace::Local;
        const Matrix4x4& toWorld = system->transform().localToWorldMatrix();
        // Counted in particles, not floats, as the buffer holds eight floats per particle.
        const uint32_t first = static_cast<uint32_t>(particleData.size() / 8);
        for (const ParticleSystem::Particle& p : system->particles()) {
            // Particles simulated in local space follow their system's transform; the others
            // already have world positions.
            Vector3 pos = local ? toWorld.MultiplyPoint3x4(p.position) : p.position;
            // Fade out over the last part of the life instead of popping.
            const float life = p.lifetime > 0 ? p.age / p.lifetime : 1.0f;
            // Full strength until 70 percent of the life, then a straight fall to zero: at 85
            // percent it is 0.15 / 0.3 = 0.5. A lifetime of zero counts as fully aged, so the
            // particle is invisible.
            const float fade = std::clamp((1.0f - life) / 0.3f, 0.0f, 1.0f);
            const float v[8] = {pos.x, pos.y, pos.z, p.size, p.color.r * tint.r, p.color.g * tint.g, p.color.b * tint.b,
                                p.color.a * fade * tint.a};
            particleData.insert(particleData.end(), v, v + 8);
        }
        const uint32_t count = static_cast<uint32_t>(particleData.size() / 8) - first;
        // Only the draw just before may be extended, because its particles lie directly ahead of
        // these in the buffer and the count can simply grow.
        if (!draws.empty() && draws.back().shape == shape) draws.back().count += count;
        else draws.push_back(SystemDraw{shape, first, count});
    }
    if (draws.empty()) return;
    glBindBuffer(GL_ARRAY_BUFFER, particleBuffer);
    const size_t bytes = particleData.size() * sizeof(float);
    if (bytes > particleCapacity) particleCapacity = std::max(bytes, particleCapacity * 2);
    // Fresh storage on each call lets the driver keep the old buffer for draws still under way
    // instead of waiting for them.
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(particleCapacity), nullptr, GL_STREAM_DRAW);
    glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(bytes), particleData.data());

    const Program& p = *particleProgram;
    glUseProgram(p.id);
    glUniformMatrix4fv(p.viewProj, 1, GL_FALSE, cam.viewProj.data());
    glUniform3f(p.cameraRight, cam.right.x, cam.right.y, cam.right.z);
    glUniform3f(p.cameraUp, cam.up.x, cam.up.y, cam.up.z);
    glUniform3f(p.cameraPos, cam.position.x, cam.position.y, cam.position.z);
    glUniform3f(p.cameraForward, cam.forward.x, cam.forward.y, cam.forward.z);
    glUniform4f(p.fog, fog ? 1.0f : 0.0f, fogStart, fogEnd, 0.0f);
    glUniform3f(p.fogColor, fogColor.r, fogColor.g, fogColor.b);
    glUniform2f(p.farFade, cam.farClip * (1.0f - kFarFadeFraction), cam.farClip);
    glUniform3f(p.farColor, cam.background.r, cam.background.g, cam.background.b);
    glEnable(GL_BLEND);
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    glDepthMask(GL_FALSE);
    // The quads are seen from either side, so their winding must not matter.
    glDisable(GL_CULL_FACE);
    glBindVertexArray(particleVao);
    glUniform4f(p.tint, 1, 1, 1, 1);
    for (const SystemDraw& d : draws) {
        glUniform1f(p.shape, d.shape);
        // The pointers are moved to this draw's first particle, 32 bytes apiece: position and size
        // in the first 16 bytes, colour in the rest. Draw 2 starting at particle 10 begins at byte
        // 320.
        const size_t base = static_cast<size_t>(d.first) * 8 * sizeof(float);
        glVertexAttribPointer(1, 4, GL_FLOAT, GL_FALSE, 32, reinterpret_cast<const void*>(base));
        glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, 32, reinterpret_cast<const void*>(base + 16));
        glDrawArraysInstanced(GL_TRIANGLE_STRIP, 0, 4, static_cast<GLsizei>(d.count));
        stats.drawCalls++;
        stats.particles += static_cast<int>(d.count);
    }
    // Culling goes back on here, while the caller resets blending and the depth mask. An early
    // return above skips this safely because no state has been changed by then.
    glEnable(GL_CULL_FACE);
}

}  // namespace engine::backend
