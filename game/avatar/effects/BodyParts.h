#pragma once
// The eyes and accessories ride on the jelly: every frame each part (an object beside the body
// under the slime's root with something drawn in it and no collider; the crown places itself on
// the moved top, TopShift) is put where the body's deformation takes the point it sits on at rest. The body's
// squash ("_Flatten") and lean ("_Shift") are read from the body material, the same values the
// slime shader draws the body with, so the parts follow the podium switch, the hops and the
// breathing exactly. A part also takes the squash as a scale and tilts with the lean.
// Lives on the body object, after Shift and FlatAnim.
#include <vector>

#include "engine/core/Ref.h"
#include "engine/data/FieldsFwd.h"
#include "engine/math/Quaternion.h"
#include "engine/math/Vector3.h"
#include "game/avatar/AvatarComponent.h"

namespace engine {
class Renderer;
class Transform;
}  // namespace engine

namespace Zelvo::Avatar {

// The slime shader's deformation of a point of the body mesh (the mesh's own space): a squash
// about the base that keeps the volume (`flatten` 0.5 at rest, up to 1 flatter and wider, down to
// 0 taller), then a lean toward `lean` weighted by the square of the height above the base (the
// base stays, the top follows fully; the lean is at most 0.6 of the height). Points above the
// top move with the top, points below the base with the base.
struct JellyDeform {
    float flatten = 0.5f;
    engine::Vector3 lean;
    float yMin = -0.5f, yMax = 0.5f;

    engine::Vector3 Point(const engine::Vector3& p) const;
    // How the body's vertical direction is turned at the height of `p`.
    engine::Quaternion Tilt(const engine::Vector3& p) const;
    // The squash as a scale (x, y, z).
    engine::Vector3 Squash() const;
};

class BodyParts : public AvatarComponent {
public:
    struct Part {
        engine::Ref<engine::Transform> transform;
        engine::Vector3 position;  // at rest, in the slime root's space
        engine::Quaternion rotation;
        engine::Vector3 scale;
        // The point the part sits on: the middle of what it draws, at rest, in the root's space
        // (a hat's object may stand at the root while its shapes sit on top).
        engine::Vector3 anchor;
    };
    std::vector<Part> parts;

    void OnInitialized() override;
    void LateUpdate() override;
    // Puts every part on the body as it is deformed now.
    void Follow();
    // The body's deformation as the material holds it now.
    JellyDeform Current() const;
    // How far the top of the body is moved now, in the slime root's space.
    engine::Vector3 TopShift() const;

    static void Describe(engine::FieldSet<BodyParts>&);

private:
    engine::Ref<engine::Renderer> bodyRenderer;
};

}  // namespace Zelvo::Avatar
