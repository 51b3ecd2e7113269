/*
 * Checks the ground-plane, segment, triangle, random, colour, clip and layer helpers of Extension,
 * along with time formatting, a running average and a calendar type. The plain helpers get literal
 * inputs and are compared with values worked out by hand. The clip and layer tests run on the
 * LayerTest fixture because they build game objects, and the random test seeds the shared
 * generator before it draws. For AvgValue the order of Add, Reset and Value decides the result, so
 * its steps can't be rearranged.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "engine/core/Random.h"
#include "game/common/DateTime.h"
#include "game/common/Extension.h"
#include "tests/support/Fixtures.h"

using engine::Vector2;
using engine::Vector3;

namespace {

TEST(FormattedTimeTest, MinutesAndSeconds) {
    // Whole hours are dropped and fractions are cut, not rounded: 3725 seconds is 62 minutes and 5
    // seconds and shows as 2:05, while 59.99 stays at 0:59.
    const std::pair<float, const char*> cases[] = {
        {65, "1:05"}, {70, "1:10"}, {9.4f, "0:09"}, {3600, "0:00"}, {0, "0:00"}, {59.99f, "0:59"}, {3725, "2:05"},
    };
    for (const auto& [secs, text] : cases) EXPECT_EQ(FormattedTime::FromSeconds(secs), text) << secs;
}

TEST(ExtensionTest, GroundPlaneConversions) {
    const Vector3 v(1, 2, 3);
    EXPECT_EQ(Extension::XZ(v), Vector2(1, 3));
    EXPECT_EQ(Extension::ToV2(v), Vector2(1, 3));
    EXPECT_EQ(Extension::XY(v), Vector2(1, 2));
    EXPECT_EQ(Extension::XYZ(Vector2(4, 5)), Vector3(4, 0, 5));
}

TEST(ExtensionTest, DirXZ) {
    EXPECT_EQ(Extension::DirXZ(Vector3(0, 0, 0), Vector3(0.000005f, 7, 0)), Vector3(0, 0, 0)) << "too close";
    // On the ground the offset is (3, 4) with length 5, hence 0.6 and 0.8; the fall of 7 in height
    // must not enter the length.
    const Vector3 d = Extension::DirXZ(Vector3(1, 5, 1), Vector3(4, -2, 5));
    EXPECT_NEAR(d.x, 0.6f, 1e-6f);
    EXPECT_EQ(d.y, 0.0f);
    EXPECT_NEAR(d.z, 0.8f, 1e-6f);
}

TEST(ExtensionTest, ClosestPointOnSegment) {
    const Vector2 A(10, 0), B(0, 0);
    EXPECT_EQ(Extension::ClosestPointOnLine(Vector2(15, 3), A, B), A);
    EXPECT_EQ(Extension::ClosestPointOnLine(Vector2(-4, -3), A, B), B);
    EXPECT_EQ(Extension::ClosestPointOnLine(Vector2(4, 3), A, B), Vector2(4, 0));
    // Both ends are equal, so the segment's squared length is zero and a projection dividing by it
    // would give NaN instead of the point.
    EXPECT_EQ(Extension::ClosestPointOnLine(Vector2(4, 3), B, B), B) << "a segment of one point";
}

TEST(ExtensionTest, DotInTriangle) {
    const Vector2 tri[] = {Vector2(0, 0), Vector2(4, 0), Vector2(0, 4)};
    EXPECT_TRUE(Extension::DotInTriangle(Vector2(1, 1), tri));
    EXPECT_TRUE(Extension::DotInTriangle(Vector2(4, 0), tri)) << "a vertex";
    EXPECT_TRUE(Extension::DotInTriangle(Vector2(100, 0), tri)) << "far out on an edge's line";
    EXPECT_FALSE(Extension::DotInTriangle(Vector2(3, 3), tri));
    EXPECT_FALSE(Extension::DotInTriangle(Vector2(-1, -2), tri));
    EXPECT_TRUE(Extension::DotInTriangle(Vector2(1, 2), tri[0], Vector3(4, 0, 99), Vector3(0, 4, -99)))
        << "B and C by their x and y";
}

TEST(ExtensionTest, RandomPicks) {
    // The fixed seed makes the 500 draws repeatable, so the lower bound on the farthest point
    // can't fail by chance on some runs.
    engine::Random::InitState(9);
    const Vector3 centre(10, 1, -5);
    float farthest = 0;
    for (int i = 0; i < 500; ++i) {
        const Vector3 p = Extension::RandomPointInCircle(centre, 3);
        EXPECT_EQ(p.y, 1.0f);
        farthest = std::max(farthest, Vector3::Distance(p, centre));
        const float r = Extension::RandomRange(Vector2(-2, 5));
        EXPECT_GE(r, -2.0f);
        EXPECT_LE(r, 5.0f);
    }
    EXPECT_LE(farthest, 3.0f + 1e-4f);
    // Points that stay within the radius could still all huddle near the centre; this bound shows
    // that the outer part of the circle is reached too.
    EXPECT_GT(farthest, 2.5f);
}

TEST(ExtensionTest, SmallHelpers) {
    const int src[] = {3, 1, 2};
    EXPECT_EQ(Extension::Copied(src), (std::vector<int>{3, 1, 2}));
    EXPECT_EQ(Extension::Gray(7), (Color32{7, 7, 7, 255}));
    EXPECT_EQ(Extension::WithAlpha(engine::Color(0.1f, 0.2f, 0.3f, 1), 0.5f), engine::Color(0.1f, 0.2f, 0.3f, 0.5f));
}

class LayerTest : public testsupport::EngineTest {};

TEST_F(LayerTest, AnimationClipQueries) {
    auto* animator = engine::GameObject::Create("clock")->AddComponent<engine::Animator>();
    engine::AnimatorController controller;
    // Two states share a name but differ in length, 0.75 against 9, so the lookup below reveals
    // which of them is used.
    controller.states = {{"Idle", 1.5f, true, {}}, {"ClockAnimation", 0.75f, false, {}}, {"ClockAnimation", 9, false, {}}};
    animator->SetRuntimeAnimatorController(controller);
    EXPECT_TRUE(Extension::Contain(*animator, "ClockAnimation"));
    EXPECT_FALSE(Extension::Contain(*animator, "clockanimation"));
    EXPECT_EQ(Extension::Lenth(*animator, "ClockAnimation"), 0.75f) << "the first clip of that name";
    EXPECT_EQ(Extension::AnimationLenth(*animator, "Idle"), 1.5f);
    EXPECT_EQ(Extension::Lenth(*animator, "Missing"), 0.0f);
}

TEST_F(LayerTest, SetLayerRecursive) {
    engine::GameObject* root = engine::GameObject::Create("root");
    engine::GameObject* child = engine::GameObject::Create("child", &root->transform());
    engine::GameObject* grandChild = engine::GameObject::Create("grandChild", &child->transform());
    engine::GameObject* other = engine::GameObject::Create("other");
    Extension::SetLayerRecursive(*root, 9);
    EXPECT_EQ(root->layer, 9);
    EXPECT_EQ(child->layer, 9);
    EXPECT_EQ(grandChild->layer, 9);
    EXPECT_EQ(other->layer, 0);
}

TEST(AvgValueTest, AverageSinceReset) {
    AvgValue avg;
    avg.Reset();
    EXPECT_EQ(avg.Value(), 0.0f) << "no samples";
    for (float v : {30.0f, 60.0f, 90.0f}) avg.Add(v);
    EXPECT_EQ(avg.Value(), 0.0f) << "only a reset computes the average";
    avg.Reset();
    // Reset publishes (30 + 60 + 90) / 3 = 60 and drops the samples; had they been kept, the next
    // average would be 190 / 4 = 47.5 instead of 10.
    EXPECT_EQ(avg.Value(), 60.0f);
    avg.Add(10);
    avg.Reset();
    EXPECT_EQ(avg.Value(), 10.0f);
}

TEST(DateTimeTest, CalendarAndIsoForm) {
    using Zelvo::DateTime;
    using Zelvo::DateTimeKind;
    const DateTime epoch(1970, 1, 1, 0, 0, 0, 0, DateTimeKind::Utc);
    EXPECT_EQ(epoch.Ticks(), 621'355'968'000'000'000LL);
    const DateTime leap(2024, 2, 29, 23, 59, 59, 999, DateTimeKind::Local, -150);
    EXPECT_EQ(leap.Year(), 2024);
    EXPECT_EQ(leap.Month(), 2);
    EXPECT_EQ(leap.Day(), 29);
    EXPECT_EQ(leap.Millisecond(), 999);
    EXPECT_EQ(leap.ToIsoString(), "2024-02-29T23:59:59.999-02:30");
    EXPECT_EQ(DateTime::ParseIso(leap.ToIsoString()), leap);
    // The offset is in minutes, so -150 is -02:30 and UTC lies two and a half hours ahead, which
    // carries the leap day over into March.
    EXPECT_EQ(leap.ToUniversalTime().ToIsoString(), "2024-03-01T02:29:59.999Z");
    EXPECT_EQ(DateTime::MinValue().ToIsoString(), "0001-01-01T00:00:00");
    EXPECT_DOUBLE_EQ(DateTime(2024, 3, 1, 0, 0, 0, 0, DateTimeKind::Utc).SecondsSince(epoch), 1709251200.0);
    // Bad text yields an empty optional, whereas bad numbers passed to the constructor throw.
    EXPECT_FALSE(DateTime::ParseIso("2023-02-29T00:00:00").has_value());
    EXPECT_THROW(DateTime(2023, 13, 1), std::invalid_argument);
}

}  // namespace
