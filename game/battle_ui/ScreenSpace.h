#pragma once
// Camera image pixels to overlay pixels. A camera's screen points are pixels of its own image,
// which is the screen size times the render scale; the interface overlay is laid out in
// screen pixels. Widgets placed over world points go through here.
#include "engine/core/Screen.h"
#include "engine/math/Vector3.h"
#include "engine/render/Camera.h"

namespace Zelvo::GameUI {

inline engine::Vector3 CameraToOverlay(const engine::Camera& camera, const engine::Vector3& p) {
    const float w = static_cast<float>(camera.pixelWidth());
    const float h = static_cast<float>(camera.pixelHeight());
    const float sx = w > 0 ? static_cast<float>(engine::Screen::width()) / w : 1.0f;
    const float sy = h > 0 ? static_cast<float>(engine::Screen::height()) / h : 1.0f;
    return {p.x * sx, p.y * sy, p.z};
}

}  // namespace Zelvo::GameUI
