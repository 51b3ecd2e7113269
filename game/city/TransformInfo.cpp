/*
 * Captures a pose and puts it back: position and rotation snap, while the scale blends from its
 * current value, so repeated calls at 0.5 halve the remaining gap each time.
 */
#include "game/city/TransformInfo.h"

#include "engine/math/Mathf.h"

TransformInfo::TransformInfo(const engine::Transform& transform)
    : Position(transform.position()), Rotation(transform.rotation()), Scale(transform.localScale()) {}

void TransformInfo::Lerp(engine::Transform& transform, float lerp) const {
    transform.SetPositionAndRotation(Position, Rotation);
    transform.SetLocalScale(engine::Vector3::Lerp(transform.localScale(), Scale, engine::Mathf::Clamp01(lerp)));
}
