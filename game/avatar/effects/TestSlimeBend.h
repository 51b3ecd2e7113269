#pragma once
// Drives the bend test material: a turn of `degree` about the vertical axis as two matrix rows
// ("_M0", "_M2") and an offset ("_Add") that keeps the base in place.
#include "engine/core/Component.h"
#include "engine/data/FieldsFwd.h"

namespace engine {
class MeshRenderer;
}

namespace Zelvo::Avatar {

class TestSlimeBend : public engine::Component {
public:
    float degree = 0;
    float cosX = 1;
    float sinX = 0;
    float cosZ = 1;
    float sinZ = 0;
    engine::MeshRenderer* meshRenderer = nullptr;

    void Update() override;

    static void Describe(engine::FieldSet<TestSlimeBend>& f);
};

}  // namespace Zelvo::Avatar
