#pragma once
// Keeps its object on the walkable mesh and moves it by `velocity`.
//
// Frame order: agents move after Update and the routines and before LateUpdate (the navigation
// service steps them), so a velocity set in any Update (or routine) of the same frame is used at
// once and late updates (cameras) see the new position. Each frame it walks velocity × deltaTime over the surface
// (the vertical part of the velocity is ignored), slides along the edge where the way is blocked,
// and sets the object's position to the point reached, height included. It never leaves the
// mesh and never touches the rotation. With a time scale of 0 it does not move.
//
// Placement: when first updated, when enabled again, after a new mesh was built, or when
// something else moved the object, the agent takes the nearest walkable point within the
// scene's agentHeight of the object's position. With none it is not on the mesh
// (isOnNavMesh() false) and leaves the object alone until a later placement succeeds.
// A disabled agent (or one on an inactive object) does not move its object.
#include <cstdint>

#include "engine/core/Component.h"
#include "engine/math/Vector3.h"

namespace engine {

template <class T>
class FieldSet;
class NavMeshModule;

class NavMeshAgent : public Component {
public:
    // World units per second; the game sets it every frame.
    Vector3 velocity;

    // Moves the agent and its object to the nearest walkable point within agentHeight of
    // `position`. False (nothing moves) when there is none or the agent is not active and enabled.
    bool Warp(const Vector3& position);
    // Placed on the current mesh.
    bool isOnNavMesh() const;

    void Start() override;
    void OnEnable() override;
    void OnDisable() override;
    // One frame of movement; called by the navigation service for every enabled agent.
    void Step();

    static void Describe(FieldSet<NavMeshAgent>& f);

private:
    bool Place(const Vector3& from, bool warnIfMissed);
    void WriteTransform();
    NavMeshModule& Module();

    NavMeshModule* module = nullptr;
    uint64_t polygon = 0;          // the polygon under the agent (0 when not placed)
    uint64_t meshGeneration = 0;   // the mesh `polygon` belongs to
    Vector3 surfacePosition;       // where the agent stands on the mesh
    Vector3 writtenPosition;       // the object's position as the agent last set it
    bool placed = false;
    bool warned = false;           // "not close to the mesh" said once per miss
};

}  // namespace engine
