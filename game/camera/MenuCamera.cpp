/*
 * Glides the menu camera between two poses of the selected battle level. Loading first turns pose
 * objects into plain numbers, Init then selects the level and jumps to its start pose, and Update
 * does nothing until that has happened. Afterwards focusOnPodium is read anew each frame, so
 * changing the flag is all it takes to redirect the camera.
 */
#include "game/camera/MenuCamera.h"

#include <stdexcept>
#include <string>

#include "engine/core/Core.h"
#include "engine/data/ComponentRegistry.h"
#include "game/GameSettings.h"

GLOOPOLIS_COMPONENT(MainCameraMoving, "MainCameraMoving");

using engine::Quaternion;
using engine::Vector3;

void MainCameraMoving::StatPositions::Describe(engine::FieldSet<StatPositions>& f) {
    f.Field("startPosition", &StatPositions::startPosition);
    f.Field("startRotation", &StatPositions::startRotation);
    f.Field("focusPosition", &StatPositions::focusPosition);
    f.Field("focusRotation", &StatPositions::focusRotation);
    f.Field("startPose", &StatPositions::startPose);
    f.Field("focusPose", &StatPositions::focusPose);
}

void MainCameraMoving::Describe(engine::FieldSet<MainCameraMoving>& f) {
    f.Field("statPositions", &MainCameraMoving::statPositions);
}

// Poses are copied once, so moving a pose object later has no effect. Start and focus are handled
// separately: one may come from an object and the other from numbers.
void MainCameraMoving::OnDataLoaded() {
    for (StatPositions& s : statPositions) {
        if (s.startPose) {
            s.startPosition = s.startPose->position();
            s.startRotation = s.startPose->eulerAngles();
        }
        if (s.focusPose) {
            s.focusPosition = s.focusPose->position();
            s.focusRotation = s.focusPose->eulerAngles();
        }
    }
}

const MainCameraMoving::StatPositions& MainCameraMoving::Entry() const {
    // Levels count from 1 and entries from 0: level 1 reads entry 0, and with two entries level 3
    // throws.
    const int index = levelSelect - 1;
    if (index < 0 || index >= static_cast<int>(statPositions.size()))
        throw std::logic_error("MainCameraMoving '" + gameObject().Path() + "': no camera poses for battle level " +
                               std::to_string(levelSelect) + " (statPositions has " +
                               std::to_string(statPositions.size()) + ")");
    return statPositions[static_cast<size_t>(index)];
}

void MainCameraMoving::Init() {
    focusOnPodium = false;
    // Must precede Entry, which looks up the pose by levelSelect.
    levelSelect = GameLevel::Select();
    const StatPositions& s = Entry();
    transform().SetPositionAndRotation(s.startPosition, Quaternion::Euler(s.startRotation));
    isInit = true;
}

void MainCameraMoving::Update() {
    if (!isInit) return;
    const StatPositions& s = Entry();
    if (focusOnPodium)
        UpdatePosition(s.focusPosition, s.focusRotation);
    else
        UpdatePosition(s.startPosition, s.startRotation);
}

void MainCameraMoving::UpdatePosition(const Vector3& position, const Vector3& rotation) {
    // At 1/60 s this is 0.1, a tenth of the remaining gap; the clamp prevents overshooting on long
    // frames.
    const float t = engine::Mathf::Clamp01(engine::Time::deltaTime() * 6.0f);
    const Vector3 current = transform().position();
    const Quaternion target = Quaternion::Euler(rotation);
    transform().SetPositionAndRotation(current + (position - current) * t,
                                       Quaternion::Lerp(transform().rotation(), target, t));
}
