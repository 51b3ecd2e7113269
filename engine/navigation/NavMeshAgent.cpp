/*
 * Moves an object over the walkable mesh by its velocity. Step drives the work: it checks that the
 * stored polygon still belongs to the current mesh and that nothing else moved the object, calls
 * Place to find a new spot when either check fails, then slides along the surface and writes the
 * transform. The polygon, surface position and mesh generation belong together and mean something
 * only while `placed` is true. Enabling adds the agent to the module; disabling removes it and
 * drops the placement.
 */
#include "engine/navigation/NavMeshAgent.h"

#include <sstream>

#include "engine/backend/navigation/RecastNavMesh.h"
#include "engine/core/Debug.h"
#include "engine/core/GameObject.h"
#include "engine/data/ComponentRegistry.h"
#include "engine/navigation/NavMesh.h"

GLOOPOLIS_COMPONENT(engine::NavMeshAgent, "NavMeshAgent");

namespace engine {

namespace {
// The object counts as moved by someone else once it is this far from where the agent put it
// (world positions under a parent come back with rounding).
constexpr float kMovedTolerance = 1e-4f;
}  // namespace

void NavMeshAgent::Describe(FieldSet<NavMeshAgent>& f) { f.Field("velocity", &NavMeshAgent::velocity); }

NavMeshModule& NavMeshAgent::Module() {
    if (!module) module = &Engine::Current().Service<NavMeshModule>();
    return *module;
}

void NavMeshAgent::Start() {
    // The scene is complete by now: build the mesh if needed and stand on it.
    if (!placed) Place(transform().position(), true);
}

void NavMeshAgent::OnEnable() {
    Module().AddAgent(this);
    // The object or the mesh may have changed while the agent was off, so the next Start or Step
    // looks for a spot afresh.
    placed = false;
    warned = false;
}

void NavMeshAgent::OnDisable() {
    if (module) module->RemoveAgent(this);
    placed = false;
    polygon = 0;
}

// The generation test makes a polygon of an older mesh count as off the mesh even before the next
// Step notices the rebuild.
bool NavMeshAgent::isOnNavMesh() const {
    return placed && module && meshGeneration == module->Generation() && isActiveAndEnabled();
}

bool NavMeshAgent::Place(const Vector3& from, bool warnIfMissed) {
    NavMeshModule& m = Module();
    const RecastNavMesh* mesh = m.Mesh();
    // Cleared first, so a miss leaves the agent unplaced. Warp relies on saving these fields
    // beforehand; it can leave out meshGeneration, which is written only on success.
    placed = false;
    polygon = 0;
    if (!mesh) return false;
    NavLocation at;
    float distance = 0;
    if (!mesh->FindNearest(from, m.Settings().agentHeight, NavMesh::AllAreas, at, distance)) {
        // `warned` stays set until a placement succeeds or the agent is enabled again; otherwise
        // Step would log the same miss each frame.
        if (warnIfMissed && !warned) {
            warned = true;
            std::ostringstream s;
            s << "NavMeshAgent: '" << gameObject().Path() << "' at (" << from.x << ", " << from.y << ", " << from.z
              << ") is not within " << m.Settings().agentHeight << " units of the walkable mesh; it stays where it is";
            Debug::LogWarning(s.str());
        }
        return false;
    }
    polygon = at.polygon;
    surfacePosition = at.position;
    meshGeneration = m.Generation();
    placed = true;
    warned = false;
    WriteTransform();
    return true;
}

void NavMeshAgent::WriteTransform() {
    Transform& t = transform();
    t.SetPosition(surfacePosition);
    // Read back instead of copied from surfacePosition, because Step compares the object's later
    // position with what the transform really returns.
    writtenPosition = t.position();
}

bool NavMeshAgent::Warp(const Vector3& position) {
    if (!isActiveAndEnabled()) return false;
    // A failed warp keeps the agent where it was.
    const bool wasPlaced = placed;
    const uint64_t oldPolygon = polygon;
    const Vector3 oldSurface = surfacePosition;
    if (Place(position, false)) return true;
    placed = wasPlaced;
    polygon = oldPolygon;
    surfacePosition = oldSurface;
    return false;
}

void NavMeshAgent::Step() {
    NavMeshModule& m = Module();
    const RecastNavMesh* mesh = m.Mesh();
    if (!mesh) {
        placed = false;
        return;
    }
    Transform& t = transform();
    const Vector3 now = t.position();
    // Squared lengths are compared: a shift of 0.001 gives 1e-6, above the limit of 1e-8, so the
    // agent is placed again. After a successful Place it still walks in this same step.
    if (!placed || meshGeneration != m.Generation() || !mesh->IsValid(polygon) ||
        (now - writtenPosition).sqrMagnitude() > kMovedTolerance * kMovedTolerance) {
        if (!Place(now, true)) return;
    }
    const float dt = Time::deltaTime();
    const float dx = velocity.x * dt, dz = velocity.z * dt;
    if (dx == 0.0f && dz == 0.0f) return;
    // Works on a copy: if the move fails, the members stay as they were and the next Step places
    // the agent anew from the object's position.
    NavLocation at{polygon, surfacePosition};
    if (!mesh->MoveAlongSurface(at, Vector3(surfacePosition.x + dx, surfacePosition.y, surfacePosition.z + dz))) {
        placed = false;
        return;
    }
    polygon = at.polygon;
    surfacePosition = at.position;
    WriteTransform();
}

}  // namespace engine
