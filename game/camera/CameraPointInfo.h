#pragma once
// One bot's virtual camera rig: a root that follows the bot, a child standing where the battle
// camera would stand for the bot's size, and four corner objects under it, each at the start of
// one screen-corner ray of the battle camera and facing along it. Cutting the corner rays with
// the ground gives the bot's field of view.
#include <array>

namespace engine {
class Transform;
}

struct CameraPointInfo {
    engine::Transform* CameraViewPoint = nullptr;   // "FakeCameraPoint_" + nickname
    engine::Transform* CameraLocalPoint = nullptr;  // "LocalPoint", child of the root
    // "Coner_0" .. "Coner_3", children of CameraLocalPoint, in screen-corner order.
    std::array<engine::Transform*, 4> CameraCorner{};

    bool IsComplete() const {
        if (!CameraViewPoint || !CameraLocalPoint) return false;
        for (engine::Transform* c : CameraCorner)
            if (!c) return false;
        return true;
    }
};
