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

// The same mappings for many points in one frame: the camera's image size is looked up once
// (each lookup asks the renderer for its scale), the results are those of the calls above.
class ScreenProjector {
public:
    explicit ScreenProjector(const engine::Camera& camera)
        : cam(camera),
          w(static_cast<float>(camera.pixelWidth())),
          h(static_cast<float>(camera.pixelHeight())),
          sx(w > 0 ? static_cast<float>(engine::Screen::width()) / w : 1.0f),
          sy(h > 0 ? static_cast<float>(engine::Screen::height()) / h : 1.0f) {}

    const engine::Camera& camera() const { return cam; }
    float pixelWidth() const { return w; }
    float pixelHeight() const { return h; }
    // camera.WorldToScreenPoint(p).
    engine::Vector3 WorldToScreenPoint(const engine::Vector3& p) const {
        const engine::Vector3 v = cam.WorldToViewportPoint(p);
        return {v.x * w, v.y * h, v.z};
    }
    // CameraToOverlay(camera, p).
    engine::Vector3 ToOverlay(const engine::Vector3& p) const { return {p.x * sx, p.y * sy, p.z}; }

private:
    const engine::Camera& cam;
    float w, h, sx, sy;
};

}  // namespace Zelvo::GameUI
