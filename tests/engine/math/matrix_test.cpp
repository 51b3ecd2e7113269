/*
 * Checks 4x4 matrices from their memory layout up to projection. The layout test fixes where
 * elements live, which the later tests rely on when they index a matrix. A shared table of
 * position, rotation and scale drives two tests: one compares TRS with the same transform done by
 * vector and quaternion operations, the other undoes it with the inverse. The remaining tests
 * cover matrices that are not plain transforms, and the clip-space ranges of the projections.
 */
#include <gtest/gtest.h>

#include "MathTestSupport.h"

namespace {

using engine::Matrix4x4;
using engine::Quaternion;
using engine::Vector3;
using engine::Vector4;
using mathtest::Near;

// Compares element by element and stops at the first one out of tolerance, so a failure message
// names its row and column.
testing::AssertionResult NearIdentity(const Matrix4x4& m, float tol = 1e-5f) {
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            if (std::fabs(m(r, c) - (r == c ? 1.0f : 0.0f)) > tol)
                return testing::AssertionFailure() << "element (" << r << ", " << c << ") = " << m(r, c);
    return testing::AssertionSuccess();
}

TEST(Matrix4x4, LayoutIsColumnMajor) {
    Matrix4x4 t = Matrix4x4::Translate(Vector3(1, 2, 3));
    // The flat index is column * 4 + row, so the translation in column 3 starts at 12, while the
    // call operator takes row first.
    EXPECT_EQ(t.data()[12], 1.0f);
    EXPECT_EQ(t.data()[13], 2.0f);
    EXPECT_EQ(t.data()[14], 3.0f);
    EXPECT_EQ(t(0, 3), 1.0f);
    EXPECT_EQ(t.GetColumn(3), Vector4(1, 2, 3, 1));
    EXPECT_EQ(t.GetRow(0), Vector4(1, 0, 0, 1));
    EXPECT_EQ(t.GetPosition(), Vector3(1, 2, 3));
    EXPECT_EQ(t.transpose()(3, 0), 1.0f);
    Matrix4x4 m;
    m.SetColumn(1, Vector4(5, 6, 7, 8));
    EXPECT_EQ(m.m[4], 5.0f);
    EXPECT_EQ(m(3, 1), 8.0f);
}

struct TrsCase {
    Vector3 pos;
    Vector3 euler;
    Vector3 scale;
};

// The rows include a pitch of 90, where Euler angles degenerate, a mirroring negative scale, and
// small uneven scales that the inverse must enlarge again.
const TrsCase kTrsCases[] = {
    {{0, 0, 0}, {0, 0, 0}, {1, 1, 1}},
    {{1, 2, 3}, {10, 20, 30}, {1, 1, 1}},
    {{-5, 0.5f, 100}, {90, 45, 0}, {2, 3, 0.5f}},
    {{0, -7, 2}, {-30, 200, 75}, {-1, 1, 4}},
    {{100, 0, -100}, {270, 10, 300}, {0.1f, 0.2f, 0.3f}},
};

TEST(Matrix4x4, TrsMatchesScaleRotateTranslate) {
    const Vector3 p(0.3f, -1.2f, 2.5f);
    for (const auto& c : kTrsCases) {
        SCOPED_TRACE(testing::PrintToString(c.pos));
        Quaternion q = Quaternion::Euler(c.euler);
        Matrix4x4 m = Matrix4x4::TRS(c.pos, q, c.scale);
        // The reference result avoids matrices: scale first, then rotate, then translate.
        Vector3 expected = c.pos + q * Vector3::Scale(c.scale, p);
        EXPECT_TRUE(Near(m.MultiplyPoint3x4(p), expected, 1e-3f));
        EXPECT_TRUE(Near(m.MultiplyPoint(p), expected, 1e-3f));
        // Directions ignore the translation, so c.pos is absent here.
        EXPECT_TRUE(Near(m.MultiplyVector(p), q * Vector3::Scale(c.scale, p), 1e-4f));
        // The rightmost matrix acts first, so this product scales before it rotates.
        Matrix4x4 composed = Matrix4x4::Translate(c.pos) * Matrix4x4::Rotate(q) * Matrix4x4::Scale(c.scale);
        EXPECT_TRUE(Near(composed.MultiplyPoint3x4(p), expected, 1e-3f));
    }
}

TEST(Matrix4x4, TrsInverseRoundTrip) {
    const Vector3 points[] = {{0, 0, 0}, {1, 2, 3}, {-4, 0.25f, 9}};
    for (const auto& c : kTrsCases) {
        SCOPED_TRACE(testing::PrintToString(c.pos));
        Matrix4x4 m = Matrix4x4::TRS(c.pos, Quaternion::Euler(c.euler), c.scale);
        Matrix4x4 inv = m.inverse();
        EXPECT_TRUE(NearIdentity(m * inv, 1e-4f));
        EXPECT_TRUE(NearIdentity(inv * m, 1e-4f));
        for (const Vector3& p : points) EXPECT_TRUE(Near(inv.MultiplyPoint3x4(m.MultiplyPoint3x4(p)), p, 1e-3f));
    }
}

TEST(Matrix4x4, InverseOfGeneralAndSingularMatrices) {
    // A perspective matrix has a bottom row other than 0, 0, 0, 1, so an inverse that assumes an
    // affine matrix would fail here.
    Matrix4x4 proj = Matrix4x4::Perspective(60, 1.5f, 0.3f, 1000);
    EXPECT_TRUE(NearIdentity(proj * proj.inverse(), 1e-4f));
    Matrix4x4 skew = Matrix4x4::identity();
    skew(0, 1) = 2;
    skew(2, 0) = -1;
    skew(3, 2) = 0.5f;
    EXPECT_TRUE(NearIdentity(skew * skew.inverse()));
    EXPECT_FLOAT_EQ(Matrix4x4::Scale(Vector3(2, 3, 4)).determinant(), 24.0f);
    // A zero scale on y makes the determinant 0; the inverse is then exactly the zero matrix, not
    // infinities.
    EXPECT_EQ(Matrix4x4::Scale(Vector3(1, 0, 1)).inverse(), Matrix4x4::zero());
}

TEST(Matrix4x4, PerspectiveProjectsIntoGlClipSpace) {
    // 90 degrees vertical, twice as wide as high, near 1, far 101; the camera looks down -Z.
    Matrix4x4 p = Matrix4x4::Perspective(90, 2, 1, 101);
    EXPECT_TRUE(Near(p.MultiplyPoint(Vector3(0, 0, -1)), Vector3(0, 0, -1)));
    EXPECT_TRUE(Near(p.MultiplyPoint(Vector3(0, 0, -101)), Vector3(0, 0, 1), 1e-4f));
    EXPECT_TRUE(Near(p.MultiplyPoint(Vector3(2, 1, -1)), Vector3(1, 1, -1)));    // top-right near corner
    // At depth 2, x is 1 / (2 * 2) = 0.25, y is 0.5 / 2 = 0.25, and z is (1.02 * 2 - 2.02) / 2 =
    // 0.01.
    EXPECT_TRUE(Near(p.MultiplyPoint(Vector3(1, 0.5f, -2)), Vector3(0.25f, 0.25f, 0.01f)));
    Vector4 clip = p * Vector4(Vector3(1, 0.5f, -2), 1.0f);
    // Before the divide, w holds the distance in front of the camera, -z.
    EXPECT_FLOAT_EQ(clip.w, 2.0f);

    Matrix4x4 o = Matrix4x4::Ortho(0, 800, 0, 600, -1, 1);
    EXPECT_TRUE(Near(o.MultiplyPoint(Vector3(800, 600, 0)), Vector3(1, 1, 0)));
    EXPECT_TRUE(Near(o.MultiplyPoint(Vector3(0, 0, 0)), Vector3(-1, -1, 0)));
}

}  // namespace
