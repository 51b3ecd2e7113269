/*
 * Builds transform and projection matrices, inverts general ones and projects points. TRS and
 * Perspective leave the elements they skip at the zero a new matrix starts with, whereas Ortho
 * starts from identity. The determinant and the inverse share one set of 2x2 minors, computed in
 * double and narrowed to float only at the end, which limits the precision lost when products
 * cancel.
 */
#include "engine/math/Matrix4x4.h"

#include <cmath>

namespace engine {

// Writes the combined matrix directly instead of multiplying three: each rotation column is scaled
// by its own axis factor, and the position fills column 3. rot must have unit length, since
// nothing here normalises it.
Matrix4x4 Matrix4x4::TRS(const Vector3& pos, const Quaternion& rot, const Vector3& scale) {
    float x = rot.x, y = rot.y, z = rot.z, w = rot.w;
    float xx = x * x, yy = y * y, zz = z * z;
    float xy = x * y, xz = x * z, yz = y * z, wx = w * x, wy = w * y, wz = w * z;
    Matrix4x4 r;
    // A quarter turn about z has z = w = 0.7071, so this column becomes (0, scale.x, 0).
    r.m[0] = (1.0f - 2.0f * (yy + zz)) * scale.x;
    r.m[1] = 2.0f * (xy + wz) * scale.x;
    r.m[2] = 2.0f * (xz - wy) * scale.x;
    r.m[4] = 2.0f * (xy - wz) * scale.y;
    r.m[5] = (1.0f - 2.0f * (xx + zz)) * scale.y;
    r.m[6] = 2.0f * (yz + wx) * scale.y;
    r.m[8] = 2.0f * (xz + wy) * scale.z;
    r.m[9] = 2.0f * (yz - wx) * scale.z;
    r.m[10] = (1.0f - 2.0f * (xx + yy)) * scale.z;
    r.m[12] = pos.x;
    r.m[13] = pos.y;
    r.m[14] = pos.z;
    r.m[15] = 1.0f;
    return r;
}

// aspect must not be 0 and zNear must differ from zFar, as aspect and their difference are
// divisors.
Matrix4x4 Matrix4x4::Perspective(float fovYDeg, float aspect, float zNear, float zFar) {
    float f = 1.0f / std::tan(fovYDeg * Mathf::Deg2Rad * 0.5f);
    float depth = zNear - zFar;
    Matrix4x4 r;
    r(0, 0) = f / aspect;
    r(1, 1) = f;
    // With zNear = 1 and zFar = 3 the two depth terms are -2 and -3: view z = -1 gives -1 / 1 =
    // -1, and z = -3 gives 3 / 3 = 1.
    r(2, 2) = (zFar + zNear) / depth;
    r(2, 3) = 2.0f * zFar * zNear / depth;
    // Puts -z into w, so the later divide by w shrinks distant points.
    r(3, 2) = -1.0f;
    return r;
}

Matrix4x4 Matrix4x4::Ortho(float left, float right, float bottom, float top, float zNear, float zFar) {
    Matrix4x4 r = identity();
    r(0, 0) = 2.0f / (right - left);
    r(1, 1) = 2.0f / (top - bottom);
    r(2, 2) = -2.0f / (zFar - zNear);
    // With left = 0 and right = 10 the scale is 0.2 and this offset is -1, so x = 0 maps to -1 and
    // x = 10 to 1.
    r(0, 3) = -(right + left) / (right - left);
    r(1, 3) = -(top + bottom) / (top - bottom);
    r(2, 3) = -(zFar + zNear) / (zFar - zNear);
    return r;
}

namespace {

// Cofactor expansion in double: 2x2 minors of the top two and bottom two rows.
struct Minors {
    // The s minors come from rows 0 and 1, the c minors from rows 2 and 3. In det each s meets the
    // c of the other two columns: s0 uses columns 0 and 1, c5 columns 2 and 3.
    double s0, s1, s2, s3, s4, s5, c0, c1, c2, c3, c4, c5;
    double det() const { return s0 * c5 - s1 * c4 + s2 * c3 + s3 * c2 - s4 * c1 + s5 * c0; }
};

Minors ComputeMinors(const Matrix4x4& a) {
    auto e = [&](int row, int col) { return static_cast<double>(a(row, col)); };
    Minors n;
    n.s0 = e(0, 0) * e(1, 1) - e(1, 0) * e(0, 1);
    n.s1 = e(0, 0) * e(1, 2) - e(1, 0) * e(0, 2);
    n.s2 = e(0, 0) * e(1, 3) - e(1, 0) * e(0, 3);
    n.s3 = e(0, 1) * e(1, 2) - e(1, 1) * e(0, 2);
    n.s4 = e(0, 1) * e(1, 3) - e(1, 1) * e(0, 3);
    n.s5 = e(0, 2) * e(1, 3) - e(1, 2) * e(0, 3);
    n.c5 = e(2, 2) * e(3, 3) - e(3, 2) * e(2, 3);
    n.c4 = e(2, 1) * e(3, 3) - e(3, 1) * e(2, 3);
    n.c3 = e(2, 1) * e(3, 2) - e(3, 1) * e(2, 2);
    n.c2 = e(2, 0) * e(3, 3) - e(3, 0) * e(2, 3);
    n.c1 = e(2, 0) * e(3, 2) - e(3, 0) * e(2, 2);
    n.c0 = e(2, 0) * e(3, 1) - e(3, 0) * e(2, 1);
    return n;
}

}  // namespace

float Matrix4x4::determinant() const { return static_cast<float>(ComputeMinors(*this).det()); }

Matrix4x4 Matrix4x4::inverse() const {
    Minors n = ComputeMinors(*this);
    double det = n.det();
    // The test is for exact zero, so a nearly singular matrix is still inverted and can give very
    // large elements.
    if (det == 0.0 || !std::isfinite(det)) return zero();
    double k = 1.0 / det;
    auto e = [&](int row, int col) { return static_cast<double>((*this)(row, col)); };
    double inv[4][4];  // [row][col]
    // Each element is a signed cofactor, already transposed, times 1 / det. Columns 0 and 1 of the
    // result use the c minors, columns 2 and 3 the s minors.
    inv[0][0] = (e(1, 1) * n.c5 - e(1, 2) * n.c4 + e(1, 3) * n.c3) * k;
    inv[0][1] = (-e(0, 1) * n.c5 + e(0, 2) * n.c4 - e(0, 3) * n.c3) * k;
    inv[0][2] = (e(3, 1) * n.s5 - e(3, 2) * n.s4 + e(3, 3) * n.s3) * k;
    inv[0][3] = (-e(2, 1) * n.s5 + e(2, 2) * n.s4 - e(2, 3) * n.s3) * k;
    inv[1][0] = (-e(1, 0) * n.c5 + e(1, 2) * n.c2 - e(1, 3) * n.c1) * k;
    inv[1][1] = (e(0, 0) * n.c5 - e(0, 2) * n.c2 + e(0, 3) * n.c1) * k;
    inv[1][2] = (-e(3, 0) * n.s5 + e(3, 2) * n.s2 - e(3, 3) * n.s1) * k;
    inv[1][3] = (e(2, 0) * n.s5 - e(2, 2) * n.s2 + e(2, 3) * n.s1) * k;
    inv[2][0] = (e(1, 0) * n.c4 - e(1, 1) * n.c2 + e(1, 3) * n.c0) * k;
    inv[2][1] = (-e(0, 0) * n.c4 + e(0, 1) * n.c2 - e(0, 3) * n.c0) * k;
    inv[2][2] = (e(3, 0) * n.s4 - e(3, 1) * n.s2 + e(3, 3) * n.s0) * k;
    inv[2][3] = (-e(2, 0) * n.s4 + e(2, 1) * n.s2 - e(2, 3) * n.s0) * k;
    inv[3][0] = (-e(1, 0) * n.c3 + e(1, 1) * n.c1 - e(1, 2) * n.c0) * k;
    inv[3][1] = (e(0, 0) * n.c3 - e(0, 1) * n.c1 + e(0, 2) * n.c0) * k;
    inv[3][2] = (-e(3, 0) * n.s3 + e(3, 1) * n.s1 - e(3, 2) * n.s0) * k;
    inv[3][3] = (e(2, 0) * n.s3 - e(2, 1) * n.s1 + e(2, 2) * n.s0) * k;
    Matrix4x4 r;
    for (int row = 0; row < 4; ++row)
        for (int col = 0; col < 4; ++col) r(row, col) = static_cast<float>(inv[row][col]);
    return r;
}

Vector3 Matrix4x4::MultiplyPoint(const Vector3& p) const {
    // w must not come out as 0, or the result is not finite; with a Perspective matrix that
    // happens at view z = 0.
    Vector4 v = *this * Vector4(p, 1.0f);
    float invW = 1.0f / v.w;
    return {v.x * invW, v.y * invW, v.z * invW};
}

}  // namespace engine
