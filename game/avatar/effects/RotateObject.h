#pragma once
// Spins its object: Axis × frame time × Speed degrees a frame, about the world axes.
#include "engine/core/Component.h"
#include "engine/data/FieldsFwd.h"
#include "engine/math/Vector3.h"

namespace Zelvo::Avatar {

class RotateObject : public engine::Component {
public:
    engine::Vector3 Axis = engine::Vector3(0, 1, 0);
    float Speed = 1;

    void Update() override;

    static void Describe(engine::FieldSet<RotateObject>& f);
};

}  // namespace Zelvo::Avatar
