/*
 * Keeps the engine's enabled render components in flat lists, advances the particle systems each
 * late frame and then works out what each camera sees. Entries run parallel to renderers, and the
 * grid lists, the bit sets and Renderer::worldIndex all use that shared index, so removing a
 * renderer has to patch each of them when the last entry fills the gap. A visibility pass
 * refreshes bounds, moves still renderers into cells, tests the others singly, and turns the
 * resulting bits into camera lists and renderer flags. Scene settings are read at construction and
 * again after a load, unless that same block was read already.
 */
#include "engine/render/RenderWorld.h"
#include "engine/data/Fields.h"

#include <algorithm>
#include <bit>
#include <cmath>

#include "engine/core/Debug.h"
#include "engine/core/GameObject.h"
#include "engine/data/Validation.h"
#include "engine/render/Camera.h"
#include "engine/render/Light.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/Renderer.h"

namespace engine {

// One camera's frustum for the current pass. The normals point inward, so Dot(normal, p) +
// distance is at least 0 on the inner side of a plane. absNormal holds the components' absolute
// values, so its dot with a box's extents is the box's reach along the normal.
struct RenderWorld::CameraPass {
    Camera* camera;
    Vector3 normal[6];
    Vector3 absNormal[6];
    float distance[6];
    uint32_t mask;

    // The one test of a box against the frustum: false when it lies wholly outside a plane.
    bool Sees(const Bounds& b) const {
        for (int i = 0; i < 6; ++i)
            if (!SeesPlane(i, b)) return false;
        return true;
    }
    bool SeesPlane(int i, const Bounds& b) const {
        // The corner farthest along the normal decides. With normal (1, 0, 0), distance 0 and
        // centre x -2, an x extent of 3 gives -2 + 0 + 3 = 1 and passes; an x extent of 1 gives
        // -1, wholly outside.
        return Vector3::Dot(normal[i], b.center) + distance[i] + Vector3::Dot(absNormal[i], b.extents) >= 0.0f;
    }
};

namespace {

// The grid of still renderers: squares of the ground plane by the centre of each renderer's
// box, grouped in blocks of 4 x 4 squares. Renderers wider than two squares stay out of it
// (they would make their cell's box big, and there are few of them); so do those that moved in
// the last few passes.
constexpr float kCellSize = 8.0f;
// Extents are half sizes, so 8 allows a box 16 wide, which is two squares. JoinCell checks x and z
// only; height does not keep a renderer out.
constexpr float kMaxMemberExtent = 8.0f;
// Counted from Entry::stillSince: a renderer whose bounds last changed in pass 10 can join a cell
// in pass 18.
constexpr uint64_t kStillPasses = 8;
constexpr size_t kFirstCellSlots = 4096;  // room for 2048 cells before the table grows

// The mask needs slots to be a power of two, which Find keeps by starting at 4096 and doubling.
// The casts through uint32_t stop a negative z from spreading its sign over x's half of the key.
size_t CellHash(int32_t x, int32_t z, size_t slots) {
    const uint64_t k = (static_cast<uint64_t>(static_cast<uint32_t>(x)) << 32) | static_cast<uint32_t>(z);
    return static_cast<size_t>((k * 0x9E3779B97F4A7C15ull) >> 20) & (slots - 1);
}

// Floor rather than truncation keeps the squares around zero the same width: -0.5 falls in square
// -1, 17 in square 2. The clamp keeps huge coordinates inside int32_t; NaN would slip through it,
// so JoinCell turns away boxes that are not finite first.
int32_t Square(float v) { return static_cast<int32_t>(std::clamp(std::floor(v / kCellSize), -1.0e6f, 1.0e6f)); }

// Layer 3 gives 8. A layer outside 0..31 gives no bit, because shifting a 32-bit value by such an
// amount is undefined.
uint32_t LayerBit(const Renderer* r) {
    const int layer = r->gameObject().layer;
    return layer >= 0 && layer < 32 ? (uint32_t(1) << layer) : 0;
}

// Scenes are checked at build time: a wrong "render" block is a data error there; at run time
// it is logged and the defaults are used.
const bool validatorRegistered = RegisterValidator("scenes/", [](const std::string& file, const Json& doc) {
    // Each missing step ends the check without an error: a scene with no render block simply takes
    // the defaults.
    if (!doc.is_object()) return;
    auto s = doc.find("settings");
    if (s == doc.end() || !s->is_object()) return;
    auto r = s->find("render");
    if (r == s->end()) return;
    SceneRenderSettings::Read(*r, ReadContext{file, "/settings/render", nullptr});
});

// Keeps the list sorted by creation order, with the instance ID separating components of the same
// object. An item already in the list is left where it is, so adding twice is harmless.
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
    // The comparisons are negated so that NaN distances fail too. Equal distances also fail, which
    // keeps the fog range from having zero length.
    if (!(s.fogStartDistance >= 0) || !(s.fogEndDistance > s.fogStartDistance))
        ctx.Fail("fog needs 0 <= fogStartDistance < fogEndDistance");
    return s;
}

RenderWorld::RenderWorld(Engine& e) : engine(e) { ReadSceneSettings(); }

// Clearing world is what keeps ~Renderer and OnDisable from calling Remove on a destroyed world.
RenderWorld::~RenderWorld() {
    // Components that outlive the world (never, in a normal shutdown) must not call back.
    for (Renderer* r : renderers) r->world = nullptr, r->worldIndex = -1;
    for (ParticleSystem* p : particleSystems) p->world = nullptr, p->worldIndex = -1;
    for (Camera* c : cameras) c->world = nullptr;
}

void RenderWorld::SetRenderScale(float scale) {
    // std::clamp would hand NaN straight back, since every comparison with it is false, so it has
    // to be caught first.
    if (std::isnan(scale)) {
        Debug::LogError("RenderSettings: a render scale must be a number; keeping " + std::to_string(renderScale));
        return;
    }
    renderScale = std::clamp(scale, 0.1f, 2.0f);
}

void RenderWorld::ReadSceneSettings() {
    // Defaults go in first, so each early return below, and a DataError thrown before the
    // assignment, leaves the default look and nothing of the previous scene.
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

// Once the block is gone, another could be allocated at the same address; forgetting the pointer
// keeps OnSceneLoaded from taking that one for settings already read.
void RenderWorld::OnSceneUnloaded() { settingsReadFor = nullptr; }

void RenderWorld::OnSceneLoaded() {
    // Made while this scene was being built: its settings are read already.
    const Json* settings = engine.ActiveScene().settings.get();
    // Reading again would overwrite changes made to `scene` while the objects were being built.
    // The pointer is cleared so that it excuses one load only.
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
    // Indexing with the size read on each turn keeps the loop valid if the vector grows during
    // Simulate, where an iterator could be left on freed storage.
    for (size_t i = 0; i < particleSystems.size(); ++i) {
        ParticleSystem* p = particleSystems[i];
        if (p->IsAlive()) p->Simulate(dt);
    }
}

// Particle entries copy the renderer's own box every time. Mesh entries recompute theirs only when
// the mesh pointer or the transform's change count differs, or when there was no content before;
// otherwise the stored bounds stand.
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
        if (e.cell >= 0) LeaveCell(e);
        return false;
    }
    const std::shared_ptr<const Mesh>& mesh = *e.slot;
    const uint64_t change = e.transform->changeCount();
    if (mesh != e.mesh || change != e.change || !e.content) {
        e.mesh = mesh;
        e.change = change;
        e.bounds = TransformBounds(mesh->bounds, e.transform->localToWorldMatrix());
        // Restarts the wait for the grid. A refresh that finds nothing changed leaves this alone,
        // which is how stillness adds up over passes.
        e.stillSince = passes;
        // The cell's box may not reach round the new bounds. Leaving has to happen here because
        // Renderer::bounds() can also refresh an entry between passes, after which
        // UpdateVisibility would see no change and skip it as a settled member.
        if (e.cell >= 0) LeaveCell(e);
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

// The slot points into the MeshFilter and would dangle after its end. The entry must leave its
// cell as well, because UpdateVisibility dereferences the slot of a cell member without a null
// check; the next refresh looks the slot up again.
void RenderWorld::ForgetMeshSlot(Renderer* r) {
    if (r->world != this) return;
    Entry& e = entries[static_cast<size_t>(r->worldIndex)];
    e.slot = nullptr;
    e.mesh.reset();
    e.content = false;
    if (e.cell >= 0) LeaveCell(e);
}

// ---------------------------------------------------------------- grid of still renderers

size_t RenderWorld::VisibilityCells() const {
    size_t n = 0;
    // Emptied cells stay in the list for reuse, so only those with members are counted.
    for (const Cell& c : cells) n += c.members > 0;
    return n;
}

size_t RenderWorld::RenderersInCells() const { return cellMembers; }

// Returns the index of the square's cell, appending one if there is none. Probing is linear, and
// because cells are never erased the first empty slot proves the square absent. Callers hold
// indices, as an append can move the whole list.
int32_t RenderWorld::Find(std::vector<Cell>& list, std::vector<int32_t>& slots, int32_t x, int32_t z, bool& added) {
    added = false;
    if (slots.empty()) {
        slots.assign(kFirstCellSlots, -1);
        list.reserve(kFirstCellSlots / 2);
    } else if ((list.size() + 1) * 2 > slots.size()) {
        // The table is kept at most half full, so probing always reaches an empty slot. With 4096
        // slots and 2048 cells, (2048 + 1) * 2 = 4098 triggers the doubling. Every index is then
        // placed again, since its slot depends on the table size.
        slots.assign(slots.size() * 2, -1);
        for (size_t i = 0; i < list.size(); ++i) {
            size_t slot = CellHash(list[i].x, list[i].z, slots.size());
            while (slots[slot] >= 0) slot = (slot + 1) & (slots.size() - 1);
            slots[slot] = static_cast<int32_t>(i);
        }
    }
    size_t slot = CellHash(x, z, slots.size());
    while (slots[slot] >= 0) {
        const Cell& c = list[static_cast<size_t>(slots[slot])];
        if (c.x == x && c.z == z) return slots[slot];
        slot = (slot + 1) & (slots.size() - 1);
    }
    Cell& c = list.emplace_back();
    c.x = x;
    c.z = z;
    slots[slot] = static_cast<int32_t>(list.size() - 1);
    added = true;
    return slots[slot];
}

int32_t RenderWorld::CellAt(int32_t x, int32_t z) {
    bool added = false;
    const int32_t index = Find(cells, cellSlots, x, z, added);
    if (added) {
        // The shift rounds down for negative squares as well: -4..-1 go to block -1 and 0..3 to
        // block 0, where a division by 4 would put -3..3 together. A cell is linked to its block
        // once, when created, and stays linked while empty.
        const int32_t block = Find(blocks, blockSlots, x >> 2, z >> 2, added);
        Cell& cell = cells[static_cast<size_t>(index)];
        cell.block = block;
        cell.nextInBlock = blocks[static_cast<size_t>(block)].head;
        blocks[static_cast<size_t>(block)].head = index;
    }
    return index;
}

// Needs an entry that is in no cell and has current bounds. A box that is refused stays out of the
// grid and is tested singly.
void RenderWorld::JoinCell(Entry& e) {
    const Bounds& b = e.bounds;
    if (!b.center.IsFinite() || !b.extents.IsFinite() || b.extents.x > kMaxMemberExtent ||
        b.extents.z > kMaxMemberExtent) {
        e.stillSince = passes;  // asked again after another few passes
        return;
    }
    // The entry must be an element of entries, not a copy. Lists store indices, so they survive
    // when the array reallocates.
    const int32_t index = static_cast<int32_t>(&e - entries.data());
    e.cell = CellAt(Square(b.center.x), Square(b.center.z));
    Cell& c = cells[static_cast<size_t>(e.cell)];
    for (Cell* box : {&c, &blocks[static_cast<size_t>(c.block)]}) {
        // The cell and its block each count the member. The first one sets the box anew,
        // discarding what departed members left behind; later ones can only widen it.
        if (box->members++ == 0) {
            box->lo = b.min();
            box->hi = b.max();
        } else {
            box->lo = Vector3::Min(box->lo, b.min());
            box->hi = Vector3::Max(box->hi, b.max());
        }
    }
    e.cellPrev = -1;
    e.cellNext = c.head;
    if (c.head >= 0) entries[static_cast<size_t>(c.head)].cellPrev = index;
    c.head = index;
    ++cellMembers;
}

// Call only while e.cell is valid. The cell and block counts must fall together, since a count of
// zero is what makes TestCells skip the box and JoinCell restart it.
void RenderWorld::LeaveCell(Entry& e) {
    // The box stays as it is (still round every member left); an emptied cell starts afresh.
    Cell& c = cells[static_cast<size_t>(e.cell)];
    if (e.cellPrev >= 0) entries[static_cast<size_t>(e.cellPrev)].cellNext = e.cellNext;
    else c.head = e.cellNext;
    if (e.cellNext >= 0) entries[static_cast<size_t>(e.cellNext)].cellPrev = e.cellPrev;
    --c.members;
    --blocks[static_cast<size_t>(c.block)].members;
    --cellMembers;
    e.cell = e.cellPrev = e.cellNext = -1;
}

void RenderWorld::TestEntry(size_t index, const Entry& e, bool anyMask) {
    // When no camera masks anything, all bits are set and the game object's layer is not looked
    // up.
    const uint32_t layerBit = anyMask ? LayerBit(e.renderer) : ~uint32_t(0);
    const uint64_t bit = uint64_t(1) << (index & 63);
    for (size_t c = 0; c < cameraPasses.size(); ++c) {
        // Entry 70 in camera pass 1, with two words per pass, sets bit 6 of word 1 * 2 + 1 = 3.
        const CameraPass& pass = cameraPasses[c];
        if ((pass.mask & layerBit) != 0 && pass.Sees(e.bounds)) viewBits[c * bitWords + (index >> 6)] |= bit;
    }
}

namespace {

// Which of the given planes a box crosses (into `crossed`, returning how many), or -1 when it
// lies wholly outside one of them. A box wholly inside a plane holds only boxes wholly inside
// it; the margin is far above the rounding in the members' own tests and in the box corners.
template <class Pass>
int CrossedPlanes(const Pass& pass, const Vector3& lo, const Vector3& hi, const int* planes, int count, int* crossed) {
    const Vector3 center = (lo + hi) * 0.5f;
    const Vector3 extents = (hi - lo) * 0.5f;
    // The margin grows with the size of the numbers involved, as float rounding does.
    const float scale =
        std::fabs(center.x) + std::fabs(center.y) + std::fabs(center.z) + extents.x + extents.y + extents.z + 1.0f;
    int crossing = 0;
    for (int k = 0; k < count; ++k) {
        const int i = planes[k];
        const float s = Vector3::Dot(pass.normal[i], center) + pass.distance[i];
        const float r = Vector3::Dot(pass.absNormal[i], extents);
        const float margin = 1e-4f * (scale + std::fabs(pass.distance[i]));
        // With a margin of 0.01 and a reach r of 2, a centre distance s of -5 gives -3, so the box
        // is outside; s = 1 gives 1 - 2 = -1 below, so the plane is crossed; s = 5 gives 3, so the
        // box is inside and the plane is dropped.
        if (s + r < -margin) return -1;
        if (s - r <= margin) crossed[crossing++] = i;
    }
    return crossing;
}

constexpr int kAllPlanes[6] = {0, 1, 2, 3, 4, 5};

}  // namespace

// Narrows the planes step by step: a block is tested against all six, its cells against those the
// block crosses, and members against those their cell crosses. Boxes and lists must be settled
// before this runs, so it follows the loop over the entries.
void RenderWorld::TestCells(bool anyMask) {
    for (const Cell& block : blocks) {
        if (block.members == 0) continue;
        for (size_t c = 0; c < cameraPasses.size(); ++c) {
            const CameraPass& pass = cameraPasses[c];
            int blockCrossed[6];
            const int blockCrossing = CrossedPlanes(pass, block.lo, block.hi, kAllPlanes, 6, blockCrossed);
            if (blockCrossing < 0) continue;
            uint64_t* bits = &viewBits[c * bitWords];
            for (int32_t k = block.head; k >= 0;) {
                const Cell& cell = cells[static_cast<size_t>(k)];
                // Step on before the `continue` below, which would otherwise repeat the same cell
                // forever.
                k = cell.nextInBlock;
                if (cell.members == 0) continue;
                // Members are tested against the planes their cell crosses only.
                int crossed[6];
                // A block wholly inside leaves no planes to test, so its cells are not examined
                // and their members need only pass the layer mask.
                const int crossing =
                    blockCrossing == 0 ? 0 : CrossedPlanes(pass, cell.lo, cell.hi, blockCrossed, blockCrossing, crossed);
                if (crossing < 0) continue;
                for (int32_t m = cell.head; m >= 0;) {
                    const Entry& e = entries[static_cast<size_t>(m)];
                    const size_t index = static_cast<size_t>(m);
                    m = e.cellNext;
                    if (anyMask && (pass.mask & LayerBit(e.renderer)) == 0) continue;
                    bool inside = true;
                    for (int p = 0; p < crossing && inside; ++p) inside = pass.SeesPlane(crossed[p], e.bounds);
                    if (inside) bits[index >> 6] |= uint64_t(1) << (index & 63);
                }
            }
        }
    }
}

// The pass number rises first, so bounds refreshed from here on are stamped with this pass.
void RenderWorld::UpdateVisibility() {
    ++passes;
    cameraPasses.clear();
    bool anyMask = false;
    for (Camera* c : cameras) {
        c->visible.clear();
        // A camera without pixels gets no pass; its list, already cleared, stays empty.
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
    const size_t count = entries.size();
    // Rounds up to whole words: 64 entries need one, 65 need two.
    bitWords = (count + 63) / 64;
    viewBits.assign(bitWords * cameraCount, 0);
    nextSeenBits.assign(bitWords, 0);
    if (cameraCount > 0) {
        // Bounds brought up to date (what moved leaves its cell), still renderers into the grid,
        // the others tested one by one; then the grid, cell by cell.
        for (size_t i = 0; i < count; ++i) {
            Entry& e = entries[i];
            // A member of a cell has a mesh and up-to-date bounds until its mesh or pose changes.
            if (e.cell >= 0 && e.slot->get() == e.mesh.get() && e.transform->changeCount() == e.change) continue;
            if (!RefreshEntry(e)) continue;
            // An entry that joins here is left to TestCells; one that JoinCell refuses still has
            // cell -1 and is tested on the next line.
            if (e.cell < 0 && !e.particles && passes - e.stillSince >= kStillPasses) JoinCell(e);
            if (e.cell < 0) TestEntry(i, e, anyMask);
        }
        TestCells(anyMask);
    }
    // The cameras' lists in the order of the entries, and the flags of what changed.
    for (size_t c = 0; c < cameraCount; ++c) {
        std::vector<Renderer*>& list = cameraPasses[c].camera->visible;
        const uint64_t* bits = &viewBits[c * bitWords];
        for (size_t w = 0; w < bitWords; ++w) {
            nextSeenBits[w] |= bits[w];
            // word & (word - 1) drops the lowest set bit, so 1100 yields bit 2, then bit 3.
            // Walking upward keeps the list in the order of Renderers().
            for (uint64_t word = bits[w]; word != 0; word &= word - 1)
                list.push_back(renderers[w * 64 + static_cast<size_t>(std::countr_zero(word))]);
        }
    }
    seenBits.resize(bitWords, 0);
    for (size_t w = 0; w < bitWords; ++w) {
        // The XOR leaves only entries whose state differs from the last pass, so the other
        // renderers are not written to. This relies on seenBits matching each renderer's visible
        // flag between passes, which Add and Remove maintain.
        for (uint64_t changed = seenBits[w] ^ nextSeenBits[w]; changed != 0; changed &= changed - 1) {
            const size_t i = w * 64 + static_cast<size_t>(std::countr_zero(changed));
            renderers[i]->visible = (nextSeenBits[w] >> (i & 63)) & 1;
        }
    }
    seenBits.swap(nextSeenBits);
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
    r->visible = false;
    // The new entry's bit must be 0 to agree with visible = false. The 65th entry needs a second
    // word; otherwise a bit in an existing word is cleared.
    if (seenBits.size() * 64 < entries.size()) seenBits.push_back(0);
    else seenBits[(entries.size() - 1) >> 6] &= ~(uint64_t(1) << ((entries.size() - 1) & 63));
}

// Fills the gap with the last renderer, so removal does not shift the others, though their order
// changes. The entry leaves its cell first, while its neighbours' links still refer to this index.
void RenderWorld::Remove(Renderer* r) {
    if (r->world != this) return;
    const size_t i = static_cast<size_t>(r->worldIndex);
    const size_t last = entries.size() - 1;
    if (entries[i].cell >= 0) LeaveCell(entries[i]);
    renderers[i] = renderers.back();
    renderers[i]->worldIndex = static_cast<int>(i);
    renderers.pop_back();
    if (i != last) {
        entries[i] = std::move(entries.back());
        Entry& moved = entries[i];
        if (moved.cell >= 0) {
            // Its neighbours in the cell's list now find it here.
            if (moved.cellPrev >= 0) entries[static_cast<size_t>(moved.cellPrev)].cellNext = static_cast<int32_t>(i);
            else cells[static_cast<size_t>(moved.cell)].head = static_cast<int32_t>(i);
            if (moved.cellNext >= 0) entries[static_cast<size_t>(moved.cellNext)].cellPrev = static_cast<int32_t>(i);
        }
        // The seen flag moves with it.
        const uint64_t lastBit = (seenBits[last >> 6] >> (last & 63)) & 1;
        seenBits[i >> 6] = (seenBits[i >> 6] & ~(uint64_t(1) << (i & 63))) | (lastBit << (i & 63));
    }
    seenBits[last >> 6] &= ~(uint64_t(1) << (last & 63));
    entries.pop_back();
    r->world = nullptr;
    // Set after the swap, because when r is itself the last one, the swap has just written its old
    // index back.
    r->worldIndex = -1;
    if (r->visible) {
        // Keep the cameras' lists drawable until the next pass.
        for (Camera* c : cameras) std::erase(c->visible, r);
        r->visible = false;
    }
}

void RenderWorld::Add(Camera* c) {
    InsertByCreation(cameras, c);
    c->world = this;
}

void RenderWorld::Remove(Camera* c) {
    std::erase(cameras, c);
    // Empties the list so that a disabled camera holds no pointers to renderers that may be
    // destroyed later.
    c->visible.clear();
    if (c->world == this) c->world = nullptr;
}

void RenderWorld::Add(Light* l) { InsertByCreation(lights, l); }

void RenderWorld::Remove(Light* l) { std::erase(lights, l); }

void RenderWorld::Add(ParticleSystem* p) {
    if (p->world == this) return;
    p->world = this;
    p->worldIndex = static_cast<int>(particleSystems.size());
    particleSystems.push_back(p);
}

// Same swap with the last element as for renderers, but with no entry or grid links to patch.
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
    // The rule that ties the two fog distances together is not expressed here; Read checks it once
    // all fields are filled.
    f.Field("ambientLight", &SceneRenderSettings::ambientLight);
    f.Field("fog", &SceneRenderSettings::fog);
    f.Field("fogColor", &SceneRenderSettings::fogColor);
    f.Field("fogStartDistance", &SceneRenderSettings::fogStartDistance);
    f.Field("fogEndDistance", &SceneRenderSettings::fogEndDistance);
}
