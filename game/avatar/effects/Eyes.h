#pragma once
// Blinking eyes: open for a random 2 to 7 seconds, closed for 0.1 second, by swapping the eye
// renderer's material. Works on its own, from the engine's frame.
#include <memory>

#include "engine/core/Component.h"
#include "engine/data/FieldsFwd.h"
#include "engine/math/Vector2.h"

namespace engine {
class Material;
class MeshRenderer;
}  // namespace engine

namespace Zelvo::Avatar {

class Eyes : public engine::Component {
public:
    engine::MeshRenderer* eyasMesh = nullptr;
    std::shared_ptr<engine::Material> open;
    std::shared_ptr<engine::Material> close;
    // Range of the open phase, seconds.
    engine::Vector2 openEaesMinMaxTime = engine::Vector2(2, 7);
    bool opened = true;
    float timer = 0;

    void Start() override;
    void Update() override;

    static void Describe(engine::FieldSet<Eyes>& f);

private:
    void Show();
};

}  // namespace Zelvo::Avatar
