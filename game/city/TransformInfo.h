#pragma once
// A captured pose: world position and rotation and the local scale of a transform.
#include "engine/core/Transform.h"
#include "engine/math/Quaternion.h"
#include "engine/math/Vector3.h"

struct TransformInfo {
    engine::Vector3 Position;
    engine::Quaternion Rotation;
    engine::Vector3 Scale;

    explicit TransformInfo(const engine::Transform& transform);

    // Puts `transform` back at the stored position and rotation and moves its local scale from
    // where it is toward the stored scale by Clamp01(lerp).
    void Lerp(engine::Transform& transform, float lerp) const;
};
