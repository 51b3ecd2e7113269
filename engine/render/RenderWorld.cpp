#include "engine/render/RenderWorld.h"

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

RenderWorld* RenderWorld::Find(const Engine& e) { return e.GetModule<RenderWorld>(); }

RenderWorld& RenderWorld::Of(Engine& e) {
    if (RenderWorld* w = Find(e)) return *w;
    auto made = std::make_shared<RenderWorld>(e);
    e.Own(made);
    e.AddModule(made.get());
    return *made;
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

int32_t RenderWorld::CellFor(const Bounds& b) {
    if (!(b.extents.x <= kVisibilityCell) || !(b.extents.z <= kVisibilityCell)) return -1;  // big (or not a number)
    const float fx = std::floor(b.center.x / kVisibilityCell), fz = std::floor(b.center.z / kVisibilityCell);
    if (!(std::fabs(fx) < 1e6f) || !(std::fabs(fz) < 1e6f)) return -1;
    const int64_t key = (static_cast<int64_t>(fx) << 32) ^ (static_cast<int64_t>(fz) & 0xffffffff);
    auto at = gridIndex.find(key);
    if (at != gridIndex.end()) return at->second;
    const int32_t index = static_cast<int32_t>(grid.size());
    grid.emplace_back();
    gridIndex.emplace(key, index);
    return index;
}

void RenderWorld::LeaveCell(uint32_t i) {
    Entry& e = entries[i];
    std::vector<uint32_t>& list = e.cell < 0 ? loose : grid[static_cast<size_t>(e.cell)].members;
    const uint32_t slot = e.slotInCell;
    const uint32_t last = list.back();
    list[slot] = last;
    entries[last].slotInCell = slot;
    list.pop_back();
    if (e.cell >= 0) grid[static_cast<size_t>(e.cell)].boxDirty = true;
}

void RenderWorld::PlaceEntry(uint32_t i) {
    Entry& e = entries[i];
    const int32_t target = e.content && !e.particles ? CellFor(e.bounds) : -1;
    if (target == e.cell) {
        if (target >= 0) grid[static_cast<size_t>(target)].box.Encapsulate(e.bounds);
        return;
    }
    LeaveCell(i);
    e.cell = target;
    if (target < 0) {
        e.slotInCell = static_cast<uint32_t>(loose.size());
        loose.push_back(i);
        return;
    }
    GridCell& c = grid[static_cast<size_t>(target)];
    if (c.members.empty()) c.box = e.bounds;
    else c.box.Encapsulate(e.bounds);
    e.slotInCell = static_cast<uint32_t>(c.members.size());
    c.members.push_back(i);
}

void RenderWorld::UpdateVisibility() {
    ++passes;
    boxTests = 0;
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
    if (cameraCount > 0) {
        // What moved (or changed mesh, or lost or found its content) goes to its cell.
        for (uint32_t i = 0; i < entries.size(); ++i) {
            Entry& e = entries[i];
            const Vector3 center = e.bounds.center, extents = e.bounds.extents;
            const bool had = e.content;
            RefreshEntry(e);
            // (Content can also go between passes: a filter destroyed leaves the entry empty.)
            if (e.content != had || !(e.bounds.center == center) || !(e.bounds.extents == extents) || e.particles ||
                (e.cell >= 0) != e.content)
                PlaceEntry(i);
        }
        for (GridCell& c : grid) {
            if (!c.boxDirty) continue;
            c.boxDirty = false;
            for (size_t k = 0; k < c.members.size(); ++k) {
                const Bounds& b = entries[c.members[k]].bounds;
                if (k == 0) c.box = b;
                else c.box.Encapsulate(b);
            }
        }
    }
    const uint64_t pass = passes;
    auto layerBitOf = [&](const Entry& e) {
        if (!anyMask) return ~uint32_t(0);
        const int layer = e.renderer->gameObject().layer;
        return layer >= 0 && layer < 32 ? (uint32_t(1) << layer) : 0u;
    };
    auto see = [&](CameraPass& cp, Entry& e) {
        if ((cp.mask & layerBitOf(e)) == 0) return;
        e.seenPass = pass;
        cp.camera->visible.push_back(e.renderer);
    };
    auto test = [&](CameraPass& cp, Entry& e) {
        ++boxTests;
        for (int i = 0; i < 6; ++i)
            if (Vector3::Dot(cp.normal[i], e.bounds.center) + cp.distance[i] + Vector3::Dot(cp.absNormal[i], e.bounds.extents) < 0.0f)
                return;
        see(cp, e);
    };
    for (size_t c = 0; c < cameraCount; ++c) {
        CameraPass& cp = cameraPasses[c];
        for (GridCell& cell : grid) {
            if (cell.members.empty()) continue;
            bool outside = false, crossed = false;
            for (int i = 0; i < 6 && !outside; ++i) {
                const float d = Vector3::Dot(cp.normal[i], cell.box.center) + cp.distance[i];
                const float r = Vector3::Dot(cp.absNormal[i], cell.box.extents);
                if (d + r < 0.0f) outside = true;
                else if (d - r < 0.0f) crossed = true;
            }
            if (outside) continue;
            if (crossed) {
                for (uint32_t m : cell.members)
                    if (entries[m].content) test(cp, entries[m]);
            } else {
                for (uint32_t m : cell.members)
                    if (entries[m].content) see(cp, entries[m]);
            }
        }
        for (uint32_t m : loose) {
            Entry& e = entries[m];
            if (e.content) test(cp, e);
        }
    }
    for (Entry& e : entries) {
        const bool seen = e.seenPass == pass;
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
    e.cell = -1;
    e.slotInCell = static_cast<uint32_t>(loose.size());
    loose.push_back(static_cast<uint32_t>(entries.size() - 1));
}

void RenderWorld::Remove(Renderer* r) {
    if (r->world != this) return;
    const size_t i = static_cast<size_t>(r->worldIndex);
    LeaveCell(static_cast<uint32_t>(i));
    renderers[i] = renderers.back();
    renderers[i]->worldIndex = static_cast<int>(i);
    renderers.pop_back();
    if (i + 1 < entries.size()) {
        entries[i] = std::move(entries.back());
        Entry& moved = entries[i];
        (moved.cell < 0 ? loose : grid[static_cast<size_t>(moved.cell)].members)[moved.slotInCell] = static_cast<uint32_t>(i);
    }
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
