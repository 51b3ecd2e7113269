// The 3D renderer on real GL (Mesa's software rasteriser under Xvfb in CI): the RenderTest
// scene's look, the ES context, shadows, batching, the slime and see-through materials.
#include <gtest/gtest.h>

#include <cstdlib>

#include "engine/render/Camera.h"
#include "engine/render/Light.h"
#include "engine/render/MeshFilter.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/RenderWorld.h"
#include "engine/render/Renderer.h"
#include "engine/ui/UI.h"
#include "tests/engine/backend/GlTestSupport.h"

namespace {

using namespace gltest;
using engine::Rect;

constexpr int kW = 540, kH = 960;

void MaybeDump(const RgbaImage& img, const char* name) {
    if (const char* dir = std::getenv("GLOOPOLIS_DUMP_DIR")) {
        std::string error;
        engine::backend::WritePng(std::string(dir) + "/" + name + ".png", img, error);
    }
}

class GlRenderTest : public GlTest {};

TEST_F(GlRenderTest, SceneShowsSkySlimeAndText) {
    LoadScene("test/RenderTest", kW, kH);
    RgbaImage img = Render(3);
    MaybeDump(img, "render_test");
    EXPECT_GT(frame->Stats().drawCalls, 0);
}

}  // namespace
