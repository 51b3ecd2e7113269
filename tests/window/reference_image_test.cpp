// The picture, kept: the main menu, a Classic battle in the generated NewYork 6 s in, and the
// render benchmark's city of 5,000 boxes, each drawn in an OpenGL 3.3 core and an OpenGL ES 3.0
// context on whatever GL is here and compared pixel by pixel with a reference image (tests/window/reference/, stored at
// a third of the size: every stored pixel is the mean of 3 x 3 drawn ones). A pixel passes within
// kPixelTolerance on each channel; a scene passes when nearly all do and the mean difference
// stays small, so rasterising the same scene in another order or in merged batches passes, and a
// lost shadow, a wrong colour or a missing object does not.
//
// GLOOPOLIS_WRITE_REFERENCES=1 writes the references from the current build instead (do it only
// when the look is meant to change); GLOOPOLIS_UI_SNAPSHOTS=<folder> keeps the drawn images and
// the difference images.
#include <gtest/gtest.h>
#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#include <stb/stb_image.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "bench/RenderCityScene.h"
#include "game/menu/EntryPointMain.h"
#include "game/menu/GDPRScreen.h"
#include "tests/engine/backend/VirtualDisplay.h"
#include "tests/window/BattleWindowFixture.h"
#include "tests/window/WindowShotSupport.h"

namespace {

using namespace windowtest;

constexpr int kScale = 3;
constexpr int kPixelTolerance = 24;       // per channel, 0..255, of a stored (averaged) pixel
constexpr double kMaxOffShare = 0.01;     // of the pixels may differ by more
constexpr double kMaxMeanDifference = 2.0;

std::filesystem::path ReferenceDir() {
    return std::filesystem::path(GLOOPOLIS_SOURCE_DATA_DIR).parent_path() / "tests" / "window" / "reference";
}

RgbaImage Reduce(const RgbaImage& img) {
    RgbaImage out;
    out.width = img.width / kScale;
    out.height = img.height / kScale;
    out.pixels.assign(static_cast<size_t>(out.width) * out.height * 4, 255);
    for (int y = 0; y < out.height; ++y)
        for (int x = 0; x < out.width; ++x)
            for (int c = 0; c < 3; ++c) {
                int sum = 0;
                for (int dy = 0; dy < kScale; ++dy)
                    for (int dx = 0; dx < kScale; ++dx) sum += img.At(x * kScale + dx, y * kScale + dy)[c];
                out.pixels[(static_cast<size_t>(y) * out.width + x) * 4 + c] =
                    static_cast<uint8_t>((sum + kScale * kScale / 2) / (kScale * kScale));
            }
    return out;
}

bool ReadPng(const std::filesystem::path& path, RgbaImage& out) {
    int w = 0, h = 0, n = 0;
    unsigned char* data = stbi_load(path.string().c_str(), &w, &h, &n, 4);
    if (!data) return false;
    out.width = w;
    out.height = h;
    out.pixels.assign(data, data + static_cast<size_t>(w) * h * 4);
    stbi_image_free(data);
    return true;
}

// Compares the drawn image (full size) with the stored reference `name`, or writes it.
void ExpectLooksAsBefore(const RgbaImage& drawn, const std::string& name) {
    ASSERT_GT(drawn.width, 0);
    const RgbaImage now = Reduce(drawn);
    const std::filesystem::path file = ReferenceDir() / (name + ".png");
    std::string error;
    const bool gles = ::testing::UnitTest::GetInstance()->current_test_info()->value_param() &&
                      std::string(::testing::UnitTest::GetInstance()->current_test_info()->value_param()) == "true";
    if (const char* w = std::getenv("GLOOPOLIS_WRITE_REFERENCES"); w && *w == '1' && !gles) {
        std::filesystem::create_directories(file.parent_path());
        ASSERT_TRUE(engine::backend::WritePng(file.string(), now, error)) << error;
        GTEST_SKIP() << "wrote " << file.string();
    }
    if (const char* w = std::getenv("GLOOPOLIS_WRITE_REFERENCES"); w && *w == '1') GTEST_SKIP() << "written from GL 3.3";
    RgbaImage before;
    ASSERT_TRUE(ReadPng(file, before)) << "no reference image " << file.string();
    ASSERT_EQ(before.width, now.width) << name;
    ASSERT_EQ(before.height, now.height) << name;
    RgbaImage diff = now;
    size_t off = 0;
    double total = 0;
    const size_t count = static_cast<size_t>(now.width) * now.height;
    for (size_t i = 0; i < count; ++i) {
        int worst = 0;
        for (int c = 0; c < 3; ++c) {
            const int d = std::abs(int(now.pixels[i * 4 + c]) - int(before.pixels[i * 4 + c]));
            worst = std::max(worst, d);
            total += d / 3.0;
        }
        if (worst > kPixelTolerance) ++off;
        for (int c = 0; c < 3; ++c) diff.pixels[i * 4 + c] = static_cast<uint8_t>(std::min(255, worst * 4));
    }
    MaybeSave(now, name + (gles ? "_gles" : "") + "_now");
    MaybeSave(diff, name + (gles ? "_gles" : "") + "_diff");
    const double offShare = static_cast<double>(off) / static_cast<double>(count);
    const double mean = total / static_cast<double>(count);
    std::printf("%s: %zu of %zu pixels off by more than %d, mean difference %.3f\n", name.c_str(), off, count,
                kPixelTolerance, mean);
    EXPECT_LE(offShare, kMaxOffShare) << name << ": " << off << " of " << count << " pixels differ by more than "
                                      << kPixelTolerance << " (mean difference " << mean << ")";
    EXPECT_LE(mean, kMaxMeanDifference) << name << ": mean difference per channel";
}

// In an OpenGL 3.3 core and an OpenGL ES 3.0 context (the web build's), against the same images.
class ReferenceImageTest : public GlShotTest<> {};

TEST_P(ReferenceImageTest, MainMenu) {
    StartApp(540, 960, 11);
    // Past the loading screen and the consent window (accepted by a click): the main screen.
    OpenConsent();
    ClickButton(*Menu()->ConsentScreen()->acceptButton);
    ASSERT_TRUE(RunUntil([&] { return Menu()->InitCompleted(); }, 20));
    Seconds(3);
    ExpectLooksAsBefore(gl.Shot(Engine(), "reference_menu"), "menu");
}

TEST_P(ReferenceImageTest, ClassicBattle) {
    StartBattle(540, 960);
    ASSERT_TRUE(RunUntil([&] { return RoundTime() > 0.1f; }, 10));
    HoldBots();  // the picture of a running round, not of an offer after the player was eaten
    wander = true;
    ASSERT_TRUE(RunUntil([&] { return RoundTime() >= 6; }, 20));
    ExpectLooksAsBefore(gl.Shot(Engine(), "reference_battle"), "battle");
}

TEST_P(ReferenceImageTest, BenchmarkCity) {
    benchscene::RenderCity city(960, 540, 5000);
    for (int i = 0; i < 40; ++i) city.engine.Step(1.0 / 60.0);  // long enough for still geometry to settle
    ExpectLooksAsBefore(gl.Shot(city.engine, "reference_city"), "city");
}

INSTANTIATE_TEST_SUITE_P(Contexts, ReferenceImageTest, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) { return info.param ? "Gles30" : "Gl33"; });

}  // namespace
