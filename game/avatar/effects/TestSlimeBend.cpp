/*
 * Recomputes two rotation rows and an offset from the angle on each Update and sends them to the
 * material, if a renderer is set.
 */
#include "game/avatar/effects/TestSlimeBend.h"

#include <cmath>

#include "engine/core/Core.h"
#include "engine/data/ComponentRegistry.h"
#include "engine/render/Renderer.h"

GLOOPOLIS_COMPONENT(Zelvo::Avatar::TestSlimeBend, "TestSlimeBend");

namespace Zelvo::Avatar {

namespace {
const int kM0 = engine::Material::PropertyToID("_M0");
const int kM2 = engine::Material::PropertyToID("_M2");
const int kAdd = engine::Material::PropertyToID("_Add");
constexpr float kDegToRad = 0.017453292f;
}  // namespace

void TestSlimeBend::Describe(engine::FieldSet<TestSlimeBend>& f) {
    f.Field("degree", &TestSlimeBend::degree);
    f.Field("meshRenderer", &TestSlimeBend::meshRenderer);
}

void TestSlimeBend::Update() {
    cosX = std::cos(degree * kDegToRad);
    sinX = std::sin(degree * kDegToRad);
    // The second row is the first turned a further 90 degrees: at degree 0 the rows are (1, 0, 0)
    // and (0, 0, 1), which means no turn.
    cosZ = std::cos((degree + 90.0f) * kDegToRad);
    sinZ = std::sin((degree + 90.0f) * kDegToRad);
    if (!meshRenderer) return;
    engine::Material& m = *meshRenderer->material();
    m.SetVector(kM0, engine::Vector4(cosX, 0, sinX, 0));
    m.SetVector(kM2, engine::Vector4(cosZ, 0, sinZ, 0));
    // The sign picks the side: 90 gives (1, 0, -1, 0) and -90 gives (-1, 0, -1, 0), and at 0 the
    // offset vanishes.
    m.SetVector(kAdd, degree >= 0 ? engine::Vector4(1 - cosX, 0, -sinX, 0) : engine::Vector4(cosX - 1, 0, sinX, 0));
}

}  // namespace Zelvo::Avatar
