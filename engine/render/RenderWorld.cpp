#include "engine/render/RenderWorld.h"
#include "engine/data/Fields.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Debug.h"
#include "engine/core/GameObject.h"
#include "engine/data/Validation.h"
#include "engine/render/Camera.h"
#include "engine/render/Light.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/Renderer.h"

namespace engine {

struct RenderWorld::CameraPass {
    Camera* camera;
    Vector3 normal[6];
    Vector3 absNormal[6];
    float distance[6];
    uint32_t mask;
};

namespace {

// Scenes are checked at build time: a wrong "render" block is a data error there; at run time
// it is logged and the defaults are used.
const bool validatorRegistered = RegisterValidator("scenes/", [](const std::string& file, const Json& doc) {
    if (!doc.is_object()) return;
    auto s = doc.find("settings");
    if (s == doc.end() || !s->is_object()) return;
    auto r = s->find("render");
    if (r == s->end()) return;
    SceneRenderSettings::Read(*r, ReadContext{file, "/settings/render", nullptr});
});

template <class T>
void InsertByCreation(std::vector<T*>& list, T* item) {
    if (std::find(list.begin(), list.end(), item) != list.end()) return;
    auto key = [](const T* c) { return std::pair(c->gameObject().CreationOrder(), c->GetInstanceID()); };
    auto at = std::upper_bound(list.begin(), list.end(), item, [&](const T* a, const T* b) { return key(a) < key(b); });
    list.insert(at, item);
}

}  // namespace

SceneRenderSettings SceneRenderSettings::Read(const Json& j, const ReadContext& ctx) {
    SceneRenderSettings s;
    ReadStruct(j, s, ctx);
    if (!(s.fogStartDistance >= 0) || !(s.fogEndDistance > s.fogStartDistance))
        ctx.Fail("fog needs 0 <= fogStartDistance < fogEndDistance");
    return s;
}

RenderWorld::RenderWorld(Engine& e) : engine(e) { ReadSceneSettings(); }

RenderWorld::~RenderWorld() {
    // Components that outlive the world (never, in a normal shutdown) must not call back.
    for (Renderer* r : renderers) r->world = nullptr, r->worldIndex = -1;
    for (ParticleSystem* p : particleSystems) p->world = nullptr, p->worldIndex = -1;
}

void RenderWorld::SetRenderScale(float scale) {
    if (std::isnan(scale)) {
        Debug::LogError("RenderSettings: a render scale must be a number; keeping " + std::to_string(renderScale));
        return;
    }
    renderScale = std::clamp(scale, 0.1f, 2.0f);
}

void RenderWorld::ReadSceneSettings() {
    scene = SceneRenderSettings();
    const Scene& active = engine.ActiveScene();
    settingsReadFor = active.settings.get();
    if (!active.settings || !active.settings->is_object()) return;
    auto r = active.settings->find("render");
    if (r == active.settings->end()) return;
    try {
        scene = SceneRenderSettings::Read(*r, ReadContext{active.path, "/settings/render", nullptr});
    } catch (const DataError& e) {
        Debug::LogError(std::string(e.what()) + " (using the default look)");
    }
}

void RenderWorld::OnSceneUnloaded() { settingsReadFor = nullptr; }

void RenderWorld::OnSceneLoaded() {
    // Made while this scene was being built: its settings are read already.
    const Json* settings = engine.ActiveScene().settings.get();
    if (settings && settings == settingsReadFor) {
        settingsReadFor = nullptr;
        return;
    }
    ReadSceneSettings();
}

void RenderWorld::OnLateFrame() {
    SimulateParticles(engine.time.deltaTime);
    UpdateVisibility();
}

void RenderWorld::SimulateParticles(float dt) {
    for (size_t i = 0; i < particleSystems.size(); ++i) {
        ParticleSystem* p = particleSystems[i];
        if (p->IsAlive()) p->Simulate(dt);
    }
}

bool RenderWorld::RefreshEntry(Entry& e) {
    if (e.particles) {
        e.content = e.renderer->particleContent;
        e.bounds = e.renderer->particleBounds;
        return e.content;
    }
    if (!e.slot) e.slot = e.renderer->MeshSlot();  // looked up again while missing: a filter may come later
    if (!e.slot || !*e.slot) {
        e.content = false;
        e.mesh.reset();
        return false;
    }
    const std::shared_ptr<const Mesh>& mesh = *e.slot;
    const uint64_t change = e.transform->changeCount();
    if (mesh != e.mesh || change != e.change || !e.content) {
        e.mesh = mesh;
        e.change = change;
        e.bounds = TransformBounds(mesh->bounds, e.transform->localToWorldMatrix());
    }
    e.content = true;
    return true;
}

bool RenderWorld::RefreshEntry(size_t index, Bounds& out) {
    Entry& e = entries[index];
    if (!RefreshEntry(e)) return false;
    out = e.bounds;
    return true;
}

void RenderWorld::ForgetMeshSlot(Renderer* r) {
    if (r->world != this) return;
    Entry& e = entries[static_cast<size_t>(r->worldIndex)];
    e.slot = nullptr;
    e.mesh.reset();
    e.content = false;
}

void RenderWorld::UpdateVisibility() {
    ++passes;
    cameraPasses.clear();
    bool anyMask = false;
    for (Camera* c : cameras) {
        c->visible.clear();
        if (c->pixelWidth() <= 0 || c->pixelHeight() <= 0) continue;
        CameraPass& pass = cameraPasses.emplace_back();
        pass.camera = c;
        pass.mask = static_cast<uint32_t>(c->cullingMask);
        if (pass.mask != ~uint32_t(0)) anyMask = true;
        Plane planes[6];
        GeometryUtility::CalculateFrustumPlanes(*c, planes);
        for (int i = 0; i < 6; ++i) {
            pass.normal[i] = planes[i].normal;
            pass.absNormal[i] = Vector3(std::fabs(planes[i].normal.x), std::fabs(planes[i].normal.y), std::fabs(planes[i].normal.z));
            pass.distance[i] = planes[i].distance;
        }
    }
    const size_t cameraCount = cameraPasses.size();
    for (Entry& e : entries) {
        bool seen = false;
        if (cameraCount > 0 && RefreshEntry(e)) {
            uint32_t layerBit = ~uint32_t(0);
            if (anyMask) {
                int layer = e.renderer->gameObject().layer;
                layerBit = layer >= 0 && layer < 32 ? (uint32_t(1) << layer) : 0;
            }
            for (size_t c = 0; c < cameraCount; ++c) {
                CameraPass& pass = cameraPasses[c];
                if ((pass.mask & layerBit) == 0) continue;
                bool inside = true;
                for (int i = 0; i < 6 && inside; ++i)
                    inside = Vector3::Dot(pass.normal[i], e.bounds.center) + pass.distance[i] +
                                 Vector3::Dot(pass.absNormal[i], e.bounds.extents) >= 0.0f;
                if (!inside) continue;
                seen = true;
                pass.camera->visible.push_back(e.renderer);
            }
        }
        if (seen != e.visible) {  // only changes touch the renderer itself
            e.visible = seen;
            e.renderer->visible = seen;
        }
    }
}

// ---------------------------------------------------------------- registration

void RenderWorld::Add(Renderer* r) {
    if (r->world == this) return;
    r->world = this;
    r->worldIndex = static_cast<int>(renderers.size());
    renderers.push_back(r);
    Entry& e = entries.emplace_back();
    e.renderer = r;
    e.transform = &r->transform();
    e.particles = r->kind == Renderer::Kind::Particles;
    e.visible = r->visible = false;
}

void RenderWorld::Remove(Renderer* r) {
    if (r->world != this) return;
    const size_t i = static_cast<size_t>(r->worldIndex);
    renderers[i] = renderers.back();
    renderers[i]->worldIndex = static_cast<int>(i);
    renderers.pop_back();
    entries[i] = std::move(entries.back());
    entries.pop_back();
    r->world = nullptr;
    r->worldIndex = -1;
    if (r->visible) {
        // Keep the cameras' lists drawable until the next pass.
        for (Camera* c : cameras) std::erase(c->visible, r);
        r->visible = false;
    }
}

void RenderWorld::Add(Camera* c) { InsertByCreation(cameras, c); }

void RenderWorld::Remove(Camera* c) {
    std::erase(cameras, c);
    c->visible.clear();
}

void RenderWorld::Add(Light* l) { InsertByCreation(lights, l); }

void RenderWorld::Remove(Light* l) { std::erase(lights, l); }

void RenderWorld::Add(ParticleSystem* p) {
    if (p->world == this) return;
    p->world = this;
    p->worldIndex = static_cast<int>(particleSystems.size());
    particleSystems.push_back(p);
}

void RenderWorld::Remove(ParticleSystem* p) {
    if (p->world != this) return;
    const size_t i = static_cast<size_t>(p->worldIndex);
    particleSystems[i] = particleSystems.back();
    particleSystems[i]->worldIndex = static_cast<int>(i);
    particleSystems.pop_back();
    p->world = nullptr;
    p->worldIndex = -1;
}

}  // namespace engine

// ---- field descriptions

void engine::SceneRenderSettings::Describe(engine::FieldSet<SceneRenderSettings>& f) {
    f.Field("ambientLight", &SceneRenderSettings::ambientLight);
    f.Field("fog", &SceneRenderSettings::fog);
    f.Field("fogColor", &SceneRenderSettings::fogColor);
    f.Field("fogStartDistance", &SceneRenderSettings::fogStartDistance);
    f.Field("fogEndDistance", &SceneRenderSettings::fogEndDistance);
}
