#pragma once
// The battle camera rig. The root (this component) follows the player's moving body; the
// battle camera, its child, sits behind the root along its own viewing axis at a distance
// proportional to the slime's radius (`Coefficient` × radius), so the slime keeps its size on
// screen as it grows. Both the follow and the zoom close 3 × frame time of the remaining gap
// every frame. Each frame the camera's far clipping distance is fitted to the farthest ground
// it can show.
//
// The lens follows the screen's shape: a portrait screen opens the field of view a little and
// backs the camera away so the world width around the player stays close to the 16:9 view
// (CameraMath::FitLens).
//
// The same geometry is copied once for every bot (GetInfo): a virtual rig whose corner rays
// give the bot's field of view on the ground (AICamera).
//
// The root must stay unrotated: the camera's world forward is used as a direction in the
// root's local space.
#include <optional>
#include <string>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/data/FieldsFwd.h"
#include "engine/math/Vector3.h"
#include "game/camera/CameraMath.h"
#include "game/camera/CameraPointInfo.h"

namespace engine {
class Camera;
class Transform;
}  // namespace engine
namespace Zelvo::Avatar {
class Slime;
class Size;
class Move;
}  // namespace Zelvo::Avatar

class CameraViewPoint : public engine::Component {
public:
    // ---- scene data
    engine::Camera* camera = nullptr;  // the battle camera, a child of this object

    // ---- set by Init
    engine::Ref<engine::Transform> target;  // the player's moving body
    engine::Ref<Zelvo::Avatar::Move> move;
    engine::Ref<Zelvo::Avatar::Size> size;
    engine::Transform* cameraTransform = nullptr;
    std::optional<CameraMath> cameraMath;
    // The camera's field of view as authored (taken at the first Init), and the distance factor
    // of the lens for the current screen shape (CameraMath::FitLens).
    float authoredFieldOfView = 0;
    float distanceScale = 1;
    // The scene's fog as authored (taken at Init): it is pushed out as the camera backs away, so a
    // big slime, or a tall screen's longer view, never looks at a city lost in the haze.
    float authoredFogStart = 0, authoredFogEnd = 0;

    // Camera distance from the rig root divided by the slime radius; shared by the player's
    // camera and every bot rig. 1 until the first Init.
    static float Coefficient() { return coefficient; }
    static void SetCoefficient(float value) { coefficient = value; }

    // Follows `slime` from now on: jumps to it, binds the food clipping of the camera object
    // to it and takes the coefficient from the camera's authored distance and the slime's
    // current radius. Throws std::logic_error when the slime's Move or Size, or the camera's
    // ClipFood is missing.
    void Init(Zelvo::Avatar::Slime& slime);
    // A new virtual rig for a bot: "FakeCameraPoint_" + name with a "LocalPoint" child posed
    // like the camera and four corner objects under it, through the authored lens (a bot's view
    // does not depend on the player's screen).
    CameraPointInfo GetInfo(const std::string& name);

    // Moves a rig root toward a world position (at once, or by 3 × frame time of the gap).
    static void MoveCameraViewPointToTarget(engine::Transform& cameraViewPoint, const engine::Vector3& position,
                                            bool immediately);
    // Moves a camera (real or virtual) toward its distance for a slime radius: behind its
    // parent along its own viewing axis (at once, or by 3 × frame time of the gap).
    static void MoveCameraLocalPosition(engine::Transform& cameraTransform, float slimeRadius, bool immediately);

    void LateUpdate() override;

    static void Describe(engine::FieldSet<CameraViewPoint>& f);

private:
    engine::Camera& Cam() const;
    // Fits the lens to the camera's aspect and moves the camera toward its distance.
    void ApplyLens(engine::Camera& cam, float slimeRadius, bool immediately);

    inline static float coefficient = 1.0f;
};
