// The 3D renderer on real GL (Mesa's software rasteriser under Xvfb in CI): the RenderTest
// scene's look in GL 3.3 and GLES 3.0, shadows, batching, the slime, bend and see-through
// materials, particles and render scale.
#include <gtest/gtest.h>

#include <cstdlib>
#include <set>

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
using engine::Vector3;

constexpr int kW = 540, kH = 960;

// GLOOPOLIS_DUMP_DIR=/some/dir keeps the images for a look.
void MaybeDump(const RgbaImage& img, const std::string& name) {
    // Does nothing when the variable is unset, so tests can call it unconditionally.
    if (const char* dir = std::getenv("GLOOPOLIS_DUMP_DIR")) {
        std::string error;
        engine::backend::WritePng(std::string(dir) + "/" + name + ".png", img, error);
    }
}

// The object must have a RectTransform. The rectangle goes straight to Fraction, which counts
// pixels from the bottom left.
engine::Rect ScreenRectOf(engine::GameObject* o) { return o->GetComponent<engine::RectTransform>()->GetScreenRect(); }

bool NearWhite(Rgb c) { return c.r >= 240 && c.g >= 240 && c.b >= 240; }
// The wide tolerance takes in the softened edges of thin letters: navy is (29, 43, 83), so (60,
// 80, 120) still passes with a distance of 37. The sky is a flat area and gets a limit of 10.
bool NearNavy(Rgb c) { return Distance(c, Hex("#1d2b53")) < 40; }
bool NearSky(Rgb c) { return Distance(c, Hex("#a8d1f0")) <= 10; }

// What every rendering of the RenderTest scene must show, whatever the context.
void ExpectRenderTestLook(const RgbaImage& img, engine::GameObject* title, engine::GameObject* greeting) {
    std::set<int> colours;
    // Samples every seventh pixel and keeps five bits per channel, so values within the same step
    // of eight count as one colour. A flat or nearly flat image cannot reach 200 such colours.
    for (size_t i = 0; i < img.pixels.size(); i += 4 * 7)
        colours.insert((img.pixels[i] >> 3) << 10 | (img.pixels[i + 1] >> 3) << 5 | (img.pixels[i + 2] >> 3));
    EXPECT_GT(colours.size(), 200u) << "the image is (nearly) blank";
    const int w = img.width, h = img.height;
    // Y counts from the bottom, so the top strip starts at h - 24, which is 936 in a 960-pixel
    // image.
    EXPECT_GT(Fraction(img, Rect(0, static_cast<float>(h - 24), 60, 24), NearSky), 0.9f) << "sky at the top left";
    EXPECT_GT(Fraction(img, Rect(static_cast<float>(w - 60), static_cast<float>(h - 24), 60, 24), NearSky), 0.9f)
        << "sky at the top right";
    // A 60-pixel square about the middle: columns 240 to 299 and rows 450 to 509 at the full test
    // size.
    EXPECT_GT(Fraction(img, Rect(w / 2.0f - 30, h / 2.0f - 30, 60, 60), IsPink), 0.6f) << "the slime at the centre";
    // The limits for text are low because letter strokes fill only a small part of their
    // rectangle.
    EXPECT_GT(Fraction(img, ScreenRectOf(title), NearWhite), 0.05f) << "white title text";
    EXPECT_GT(Fraction(img, ScreenRectOf(greeting), NearNavy), 0.04f) << "navy Russian text";
}

class GlRenderTest : public GlTest {
protected:
    // Needs a loaded scene with a "Sparkles" root object. Tests that compare two images switch it
    // off, so that particles moving between frames do not count as differences.
    void SetSparkles(bool on) { Find("Sparkles")->SetActive(on); }
};

TEST_F(GlRenderTest, RenderTestSceneShowsSkySlimeAndText) {
    LoadScene("test/RenderTest", kW, kH);
    RgbaImage img = Render(3);
    MaybeDump(img, "render_test");
    engine::GameObject* title = Find("Canvas/Title");
    engine::GameObject* greeting = Find("Canvas/Greeting");
    // Fatal checks, because the pointers are dereferenced from here on.
    ASSERT_NE(title, nullptr);
    ASSERT_NE(greeting, nullptr);
    ExpectRenderTestLook(img, title, greeting);
    EXPECT_EQ(engine::backend::GlFrame::TakeError(), 0u) << "every GL call was valid";

    // The text pixels come from the texts: without them the same places hold none.
    title->GetComponent<engine::Text>()->SetEnabled(false);
    greeting->GetComponent<engine::Text>()->SetEnabled(false);
    // Everything else in the scene stays, so white or navy pixels still found in these rectangles
    // would come from something other than the letters, and the earlier text checks would prove
    // nothing.
    RgbaImage without = Render(1);
    EXPECT_LT(Fraction(without, ScreenRectOf(title), NearWhite), 0.01f);
    EXPECT_LT(Fraction(without, ScreenRectOf(greeting), NearNavy), 0.005f);
}

TEST_F(GlRenderTest, GlesContextRendersTheSameScene) {
    // This fixture's context is GL 3.3; render the scene there, then again in an ES 3.0 context.
    LoadScene("test/RenderTest", kW, kH);
    SetSparkles(false);
    RgbaImage gl = Render(3);
    // Confirms that the first image really came from desktop GL; otherwise the comparison at the
    // end would set ES against itself.
    EXPECT_EQ(window->Api(), engine::backend::GlApi::Gl33);

    // The engine stays; the context, window and renderer are replaced.
    target.reset();
    frame.reset();
    // The window goes last because the target and the renderer hold objects of its context.
    window.reset();
    engine::backend::WindowConfig config;
    config.width = config.height = 64;
    config.hidden = true;
    config.vsync = false;
    config.gles = true;
    std::string error;
    window = std::make_unique<engine::backend::SdlWindow>();
    ASSERT_TRUE(window->Open(config, error)) << "Mesa should give an OpenGL ES 3.0 context: " << error;
    // Asking for ES is not enough: the API and the description must both show that the new context
    // is an ES one.
    EXPECT_EQ(window->Api(), engine::backend::GlApi::Gles30);
    EXPECT_NE(window->ContextDescription().find("OpenGL ES"), std::string::npos) << window->ContextDescription();
    frame = std::make_unique<engine::backend::GlFrame>(window->Api());
    // A new renderer has to be initialised, since the GL objects of the old one went with its
    // context.
    ASSERT_TRUE(frame->Init(error)) << error;
    target = std::make_unique<engine::backend::GlOffscreenTarget>();
    ASSERT_TRUE(target->Resize(kW, kH));
    // Calls the renderer directly because the fixture's Render would step the engine first, and
    // the images could then differ for reasons other than the context.
    frame->Render(engine, target->Framebuffer(), kW, kH);  // the same frame state, no step
    RgbaImage es = engine::backend::GlFrame::ReadPixels(target->Framebuffer(), kW, kH);
    EXPECT_EQ(engine::backend::GlFrame::TakeError(), 0u) << "every GL call was valid in ES 3.0";
    MaybeDump(es, "render_test_gles");
    // The objects can still be found because the engine and its scene were not touched by the
    // change of window.
    ExpectRenderTestLook(es, Find("Canvas/Title"), Find("Canvas/Greeting"));
    // The mean is taken over bytes from 0 to 255, so the limit is under one percent of the range.
    // It allows for small rounding differences but not for a missing object.
    EXPECT_LT(MeanAbsDifference(gl, es), 2.0) << "GL and GLES images should match closely";
}

TEST_F(GlRenderTest, ShadowSwitchReallyTurnsShadowsOff) {
    LoadScene("test/RenderTest", kW, kH);
    SetSparkles(false);
    auto* sun = Find("Sun")->GetComponent<engine::Light>();
    // The test relies on the scene starting with soft shadows; with another setting the first
    // image would be the wrong baseline.
    ASSERT_EQ(sun->shadows, engine::LightShadows::Soft);
    RgbaImage soft = Render(2);
    // The statistics describe the latest frame, so they are read before the next Render.
    EXPECT_TRUE(frame->Stats().shadowPass);
    EXPECT_GT(frame->Stats().shadowDrawCalls, 0);

    sun->shadows = engine::LightShadows::None;
    RgbaImage none = Render(1);
    MaybeDump(none, "render_test_no_shadows");
    EXPECT_FALSE(frame->Stats().shadowPass);
    EXPECT_EQ(frame->Stats().shadowDrawCalls, 0);
    const int differing = CountDifferent(soft, none, 12);
    // 540 * 960 / 50 is 10368 pixels, two percent of the image.
    EXPECT_GT(differing, kW * kH / 50) << "shadows must change the image";

    // Shadows only darken.
    long sumSoft = 0, sumNone = 0;
    // Adds up every byte of both images. The alpha bytes are included too, and the total stays
    // below 540 * 960 * 4 * 255, about 529 million, which fits even a 32-bit long.
    for (size_t i = 0; i < soft.pixels.size(); ++i) sumSoft += soft.pixels[i], sumNone += none.pixels[i];
    EXPECT_LT(sumSoft, sumNone);

    sun->shadows = engine::LightShadows::Hard;
    RgbaImage hard = Render(1);
    EXPECT_TRUE(frame->Stats().shadowPass);
    // A low threshold here, because hard and soft shadows differ mainly along their edges and
    // often only slightly.
    EXPECT_GT(CountDifferent(hard, soft, 6), 0) << "hard and soft edges differ";
    // Uses the same threshold of 12 as the count without shadows, so the two numbers can be
    // compared: changing the kind of shadow must alter fewer than half as many pixels as removing
    // it.
    EXPECT_LT(CountDifferent(hard, soft, 12), differing / 2) << "but both are shadows";
}

TEST_F(GlRenderTest, RenderScaleDrawsTheSceneSmallerAndStretchesIt) {
    LoadScene("test/RenderTest", kW, kH);
    SetSparkles(false);
    RgbaImage full = Render(2);
    engine::RenderSettings::SetRenderScale(0.5f);
    // The image that comes back still measures 540 by 960, whatever the scale, so the same
    // rectangles and the pixel-by-pixel comparison remain valid.
    RgbaImage half = Render(1);
    MaybeDump(half, "render_test_half");
    ExpectRenderTestLook(half, Find("Canvas/Title"), Find("Canvas/Greeting"));
    // Same picture, softer: differences are small on average but exist.
    EXPECT_GT(CountDifferent(full, half, 8), 0);
    EXPECT_LT(MeanAbsDifference(full, half), 8.0);
}

// ---------------------------------------------------------------- built in code

class GlSceneTest : public GlTest {
protected:
    void SetUp() override {
        GlTest::SetUp();
        // A skip or fatal failure in the base SetUp returns only from that function, so it has to
        // be tested here before the fixture goes on.
        if (IsSkipped() || HasFatalFailure()) return;
        // Sets the size Render will use. These scenes are square and built in code, so LoadScene
        // is never called to set it.
        engine.screen.width = 320;
        engine.screen.height = 320;
    }
    // The black background matters to the colour tests: the pink, green, yellow and red filters
    // all demand a bright channel, so empty space never matches them. With zero angles the camera
    // looks along +z.
    engine::Camera* MakeCamera(Vector3 position, Vector3 euler, float fov = 40) {
        auto* o = engine::GameObject::Create("Camera");
        o->transform().SetPosition(position);
        o->transform().SetRotation(engine::Quaternion::Euler(euler));
        auto* c = o->AddComponent<engine::Camera>();
        c->fieldOfView = fov;
        c->farClipPlane = 200;
        c->backgroundColor = engine::Color(0, 0, 0, 1);
        return c;
    }
    engine::Light* MakeSun(engine::LightShadows shadows) {
        auto* o = engine::GameObject::Create("Sun");
        o->transform().SetRotation(engine::Quaternion::Euler(50, -30, 0));
        auto* l = o->AddComponent<engine::Light>();
        l->shadows = shadows;
        return l;
    }
    // Objects of one type share a single mesh, which lets them be drawn together. The material is
    // shared as well: a test that keeps its own pointer can change a property later and see it in
    // the next Render.
    engine::MeshRenderer* MakeObject(const std::string& name, engine::PrimitiveType type, Vector3 position,
                                     std::shared_ptr<engine::Material> material, Vector3 scale = Vector3::one()) {
        auto* o = engine::GameObject::Create(name);
        o->transform().SetPosition(position);
        o->transform().SetLocalScale(scale);
        o->AddComponent<engine::MeshFilter>()->mesh = engine::Mesh::Shared(type);
        auto* r = o->AddComponent<engine::MeshRenderer>();
        r->SetSharedMaterial(std::move(material));
        return r;
    }
    // The colour string must be valid, as it is dereferenced unchecked. Each call makes a separate
    // material, even for equal arguments.
    static std::shared_ptr<engine::Material> Mat(const char* shader, const char* color) {
        auto m = std::make_shared<engine::Material>(shader);
        m->SetColor(*engine::Color::FromHex(color));
        return m;
    }
    // Bounding box and centroid of the pixels that pass `test`.
    struct Blob {
        // The limits start inverted so that the first matching pixel sets all four. With no match
        // they stay that way and width() and height() mean nothing, so check `count` first.
        int count = 0, minX = 1 << 30, maxX = -1, minY = 1 << 30, maxY = -1;
        double cx = 0, cy = 0;
        // Both ends are included: columns 10 to 12 give a width of 3.
        int width() const { return maxX - minX + 1; }
        int height() const { return maxY - minY + 1; }
    };
    static Blob BlobOf(const RgbaImage& img, const std::function<bool(Rgb)>& test) {
        Blob b;
        for (int y = 0; y < img.height; ++y)
            for (int x = 0; x < img.width; ++x)
                if (test(PixelAt(img, x, y))) {
                    ++b.count;
                    b.minX = std::min(b.minX, x), b.maxX = std::max(b.maxX, x);
                    b.minY = std::min(b.minY, y), b.maxY = std::max(b.maxY, y);
                    b.cx += x, b.cy += y;
                }
        // Turns the coordinate sums into means. The test on count avoids a division by zero and
        // leaves the centroid at (0, 0) for an empty blob.
        if (b.count) b.cx /= b.count, b.cy /= b.count;
        return b;
    }
};

TEST_F(GlSceneTest, ACityOfFiveThousandBoxesIsAFewDrawCalls) {
    MakeCamera(Vector3(0, 90, -60), Vector3(55, 0, 0), 45);
    MakeSun(engine::LightShadows::Soft);
    const char* palette[] = {"#f28b82", "#fbd38d", "#a8e6cf", "#9fc5f8", "#c3aed6"};
    // Every box has its own material (as a generated city's inline materials are): the batches
    // still only split by mesh and shader.
    int n = 0;
    // The 71 by 71 grid has 5041 places, and the limit on n cuts it to exactly 5000: 70 full rows
    // make 4970, and the last row gets 30.
    for (int x = 0; x < 71; ++x)
        for (int z = 0; z < 71 && n < 5000; ++z, ++n) {
            // Heights run from 1 to 9. Placing the centre at half the height stands each box on y
            // = 0, and a spacing of 2 leaves gaps of 0.6 between boxes 1.4 wide.
            const float height = 1.0f + static_cast<float>((x * 7 + z * 13) % 9);
            MakeObject("Box", engine::PrimitiveType::Box, Vector3((x - 35) * 2.0f, height / 2, (z - 35) * 2.0f),
                       Mat("Standard", palette[(x + z) % 5]), Vector3(1.4f, height, 1.4f));
        }
    MaybeDump(Render(1), "city");
    const auto& stats = frame->Stats();
    // The camera's list dates from the same frame as the statistics, so the instance count must
    // match it exactly. The floor of 1000 below keeps that equality from passing on a nearly empty
    // view.
    const size_t visible = engine::Camera::main()->visibleRenderers().size();
    EXPECT_GT(visible, 1000u);
    EXPECT_EQ(stats.instances, static_cast<int>(visible));
    // drawCalls includes the shadow draws, so they are subtracted to leave those of the scene
    // itself.
    EXPECT_LE(stats.drawCalls - stats.shadowDrawCalls, 1) << "one mesh, one shader: one scene draw";
    EXPECT_LE(stats.shadowDrawCalls, 1);
    EXPECT_GT(stats.shadowCasters, 0);
}

TEST_F(GlSceneTest, SlimePropertiesShapeAndColourTheBody) {
    MakeCamera(Vector3(0, 1, -6), Vector3(0, 0, 0), 40);
    MakeSun(engine::LightShadows::None);
    // The main colour is white, so any pink in the image can come only from _SlimeColor.
    auto slime = Mat("Slime", "#ffffff");
    slime->SetColor("_SlimeColor", *engine::Color::FromHex("#ff4fa3"));
    MakeObject("Slime", engine::PrimitiveType::Sphere, Vector3(0, 1, 0), slime, Vector3(2, 2, 2));

    // The baseline for every later comparison, taken before _Flatten or _Shift is set.
    const Blob rest = BlobOf(Render(1), IsPink);
    ASSERT_GT(rest.count, 1000) << "the slime colour comes from _SlimeColor";

    slime->SetFloat("_Flatten", 1.0f);
    const Blob squashed = BlobOf(Render(1), IsPink);
    // Must lose over eight percent of the height: a body 200 pixels high has to come out below
    // 184.
    EXPECT_LT(squashed.height(), rest.height() * 0.92) << "_Flatten above 0.5 squashes";
    EXPECT_GT(squashed.width(), rest.width()) << "and widens";
    // The lower edge may move by no more than 3 pixels, which tells squashing about the base from
    // shrinking about the centre.
    EXPECT_NEAR(squashed.minY, rest.minY, 3) << "about the base";

    slime->SetFloat("_Flatten", 0.0f);
    EXPECT_GT(BlobOf(Render(1), IsPink).height(), rest.height() * 1.08) << "below 0.5 stretches";

    // Back to the neutral value, so that the lean below is due to _Shift alone.
    slime->SetFloat("_Flatten", 0.5f);
    slime->SetVector("_Shift", engine::Vector4(0.6f, 0, 0, 0));
    const Blob leaning = BlobOf(Render(1), IsPink);
    // Only the right edge is compared with the baseline. Together with the steady lower edge, this
    // tells a lean from a body that moves as a whole off its base.
    EXPECT_GT(leaning.maxX, rest.maxX + 8) << "the top leans toward the lagging point (+x)";
    EXPECT_NEAR(leaning.minY, rest.minY, 3) << "the base stays";

    // A blue with a hue near 226, well outside the pink range. A count of 0 also shows that
    // nothing else in the scene was being taken for the slime.
    slime->SetColor("_SlimeColor", *engine::Color::FromHex("#3060ff"));
    EXPECT_EQ(BlobOf(Render(1), IsPink).count, 0);
}

TEST_F(GlSceneTest, BendPropertiesTurnTheUpperBody) {
    // Looks down at 80 degrees from above, where a turn of the upper body in the x-z plane shows
    // clearly.
    MakeCamera(Vector3(0, 6, -1), Vector3(80, 0, 0), 40);
    MakeSun(engine::LightShadows::None);
    auto bend = Mat("SlimeBend", "#3ccf6e");
    MakeObject("Bend", engine::PrimitiveType::Box, Vector3(0, 1, 0), bend, Vector3(3, 2, 0.6f));
    // Compares green with the other channels instead of with a fixed colour, so shading does not
    // matter much: #3ccf6e is (60, 207, 110) and passes every condition.
    auto green = [](Rgb c) { return c.g > 100 && c.g > c.r + 40 && c.g > c.b + 30; };
    const RgbaImage straight = Render(1);
    ASSERT_GT(BlobOf(straight, green).count, 500);
    // The test component's values for 30 degrees.
    bend->SetVector("_M0", engine::Vector4(0.866f, 0, 0.5f, 0));
    // 0.866 and 0.5 are the cosine and sine of 30 degrees, and the 0.134 in _Add is 1 - 0.866. The
    // three vectors belong together and have to be changed as a set.
    bend->SetVector("_M2", engine::Vector4(-0.5f, 0, 0.866f, 0));
    bend->SetVector("_Add", engine::Vector4(0.134f, 0, -0.5f, 0));
    const RgbaImage bent = Render(1);
    EXPECT_GT(CountDifferent(straight, bent, 30), 400) << "the bend moves the top of the body";
    // Identity values draw it straight again.
    bend->SetVector("_M0", engine::Vector4(1, 0, 0, 0));
    bend->SetVector("_M2", engine::Vector4(0, 0, 1, 0));
    bend->SetVector("_Add", engine::Vector4(0, 0, 0, 0));
    // Not one pixel may differ by more than 2, so the earlier bend must leave nothing behind in
    // the material or the renderer.
    EXPECT_EQ(CountDifferent(straight, Render(1), 2), 0);
}

TEST_F(GlSceneTest, SeeThroughFoodShowsTheSlimeBehindIt) {
    MakeCamera(Vector3(0, 1, -8), Vector3(0, 0, 0), 40);
    MakeSun(engine::LightShadows::Soft);
    auto slime = Mat("Slime", "#ff4fa3");
    MakeObject("Slime", engine::PrimitiveType::Sphere, Vector3(0, 1, 2), slime, Vector3(2, 2, 2));
    // The camera looks along +z from z = -8, so the box at z = -2 stands in front of the slime at
    // z = 2 and, being wider and taller, covers it.
    auto* food = MakeObject("Food", engine::PrimitiveType::Box, Vector3(0, 1, -2), Mat("Standard", "#fbd38d"),
                            Vector3(3, 3, 1));
    // The 20-pixel square in the middle of the 320 by 320 image, inside the outlines of both
    // objects.
    const Rect centre(160 - 10, 160 - 10, 20, 20);
    // Exactly zero, so the pink found after the change of material must have come through the
    // food.
    EXPECT_EQ(Fraction(Render(1), centre, IsPink), 0.0f) << "opaque food hides the slime";

    auto alpha = Mat("SeeThrough", "#fbd38d");
    // Nearly the same colour as the hex string, now with an alpha of 0.3: 0.98 * 255 is about 250,
    // against 251 for fb.
    alpha->SetColor(engine::Color(0.98f, 0.83f, 0.55f, 0.3f));
    alpha->renderQueue = engine::RenderQueue::Transparent;
    food->SetSharedMaterial(alpha);
    const RgbaImage through = Render(1);
    MaybeDump(through, "see_through");
    EXPECT_GT(Fraction(through, centre, IsPink), 0.8f) << "the slime shows through the clipped food";
    // The food is still there: the slime is tinted by it.
    food->gameObject().SetActive(false);
    // Needed because food that left no trace at all would also pass the pink check above. Hiding
    // the object must change over 200 pixels.
    EXPECT_GT(CountDifferent(through, Render(1), 10), 200);
}

TEST_F(GlSceneTest, ParticlesDrawAsBillboardsWhileAlive) {
    MakeCamera(Vector3(0, 1, -8), Vector3(0, 0, 0), 40);
    auto* o = engine::GameObject::Create("Burst");
    o->transform().SetPosition(Vector3(0, 1, 0));
    auto* ps = o->AddComponent<engine::ParticleSystem>();
    // With no automatic start and a rate of 0, particles appear only through Emit, which makes the
    // count below exact. Zero speed and a lifetime of 10 keep them in place and alive for the
    // frame that is drawn.
    ps->main.playOnAwake = false;
    ps->main.startSpeed = 0.0f;
    ps->main.startSize = 0.8f;
    ps->main.startLifetime = 10.0f;
    ps->main.startColor = *engine::Color::FromHex("#ffe066");
    ps->emission.rateOverTime = 0;
    ps->shape.radius = 1.0f;
    auto* r = o->AddComponent<engine::ParticleSystemRenderer>();
    r->SetSharedMaterial(Mat("Particles", "#ffffff"));
    // The start colour #ffe066 is (255, 224, 102), just under the limit of 110 for blue. The white
    // material leaves that colour unchanged.
    auto yellow = [](Rgb c) { return c.r > 150 && c.g > 120 && c.b < 110; };
    // Shows that the scene holds no yellow of its own before anything is emitted.
    EXPECT_EQ(BlobOf(Render(1), yellow).count, 0);
    ps->Emit(20);
    const RgbaImage shown = Render(1);
    MaybeDump(shown, "particles");
    EXPECT_EQ(frame->Stats().particles, 20);
    EXPECT_GT(BlobOf(shown, yellow).count, 100);
    ps->Clear();
    // Clear must remove the particles at once: they still had most of their lifetime left, so
    // ageing cannot explain the empty image.
    EXPECT_EQ(BlobOf(Render(1), yellow).count, 0);
}

TEST_F(GlSceneTest, UnknownShaderDrawsAsStandardWithOneWarning) {
    MakeCamera(Vector3(0, 1, -6), Vector3(0, 0, 0), 40);
    MakeSun(engine::LightShadows::None);
    MakeObject("A", engine::PrimitiveType::Box, Vector3(-1, 1, 0), Mat("NoSuchShader", "#ff0000"));
    MakeObject("B", engine::PrimitiveType::Box, Vector3(1, 1, 0), Mat("NoSuchShader", "#ff0000"));
    // Capturing begins after both materials exist, so the warning counted is one given while
    // drawing.
    engine::LogCapture log;
    // Two materials over two frames give four occasions to warn, yet the message may appear only
    // once.
    const RgbaImage img = Render(2);
    EXPECT_EQ(log.Count("unknown shader 'NoSuchShader'"), 1u);
    // The boxes must still appear in their own red, so the fallback shader has to use the
    // material's colour.
    EXPECT_GT(BlobOf(img, [](Rgb c) { return c.r > 120 && c.g < 40 && c.b < 40; }).count, 500);
}

}  // namespace
