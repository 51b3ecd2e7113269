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

// The same mappings for many points in one frame: the camera's lens and image size are looked
// up once (see Camera::Projector), the results are those of the calls above.
class ScreenProjector {
public:
    explicit ScreenProjector(const engine::Camera& camera)
        : projector(camera),
          w(static_cast<float>(projector.pixelWidth())),
          h(static_cast<float>(projector.pixelHeight())),
          sx(w > 0 ? static_cast<float>(engine::Screen::width()) / w : 1.0f),
          sy(h > 0 ? static_cast<float>(engine::Screen::height()) / h : 1.0f) {}

    float pixelWidth() const { return w; }
    float pixelHeight() const { return h; }
    // camera.WorldToScreenPoint(p).
    engine::Vector3 WorldToScreenPoint(const engine::Vector3& p) const { return projector.WorldToScreenPoint(p); }
    // CameraToOverlay(camera, p).
    engine::Vector3 ToOverlay(const engine::Vector3& p) const { return {p.x * sx, p.y * sy, p.z}; }

private:
    engine::Camera::Projector projector;
    float w, h, sx, sy;
};

}  // namespace Zelvo::GameUI
