#pragma once
// The menu camera. It looks at the city of the battle that comes next and has two authored poses
// per battle level: an overview for the main screen and a close view of the avatar podium. Init
// puts it at the overview at once; from then on it glides towards the pose `focusOnPodium`
// picks, closing 6 × frame time of the remaining gap every frame (a frame of 1/6 s or more
// snaps), so switching back and forth mid-glide reverses smoothly from wherever it is.
//
// A pose is authored either as numbers or as an object of the scene whose world position and
// rotation are taken when the component is loaded (the menu city has CameraPoses/<City>Start
// and <City>Focus markers for this).
#include <vector>

#include "engine/core/Component.h"
#include "engine/data/FieldsFwd.h"
#include "engine/math/Quaternion.h"
#include "engine/math/Vector3.h"

namespace engine {
class Transform;
}

class MainCameraMoving : public engine::Component {
public:
    struct StatPositions {
        engine::Vector3 startPosition;
        engine::Vector3 startRotation;  // Euler angles, degrees
        engine::Vector3 focusPosition;
        engine::Vector3 focusRotation;
        // Optional pose objects; when set they replace the numbers above.
        engine::Transform* startPose = nullptr;
        engine::Transform* focusPose = nullptr;

        static void Describe(engine::FieldSet<StatPositions>& f);
    };

    // ---- scene data: entry i belongs to battle level i + 1
    std::vector<StatPositions> statPositions;

    // ---- state
    bool focusOnPodium = false;  // false: overview, true: podium
    bool isInit = false;
    int levelSelect = 1;

    // Overview pose of the level played next, at once. Throws std::logic_error when that level
    // has no authored poses.
    void Init();
    // One smoothing step of this frame towards a pose (rotation as Euler angles).
    void UpdatePosition(const engine::Vector3& position, const engine::Vector3& rotation);

    void Update() override;
    void OnDataLoaded() override;
    static void Describe(engine::FieldSet<MainCameraMoving>& f);

private:
    const StatPositions& Entry() const;
};
