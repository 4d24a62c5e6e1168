/*
 * Builds transform, camera and projection matrices, takes them apart again, and multiplies and
 * inverts them. Rotate goes through TRS, View transposes a Rotate result, and LookAt only works
 * out a rotation for View, so the quaternion-to-matrix formula exists once, in TRS. The functions
 * keep no state and return new values. Writes through m use column-major indices (12 to 14 are the
 * translation), while r(row, col) is used where the formula reads better by row.
 */
#include "engine/math/Mat4.h"

#include <cmath>
#include <cstring>

namespace eng {

Mat4 Mat4::Translate(Vec3 t) {
  Mat4 r = Identity();
  r.m[12] = t.x;
  r.m[13] = t.y;
  r.m[14] = t.z;
  return r;
}

Mat4 Mat4::Scale(Vec3 s) {
  Mat4 r = Identity();
  r.m[0] = s.x;
  r.m[5] = s.y;
  r.m[10] = s.z;
  return r;
}

Mat4 Mat4::Rotate(Quat q) { return TRS(Vec3::zero(), q, Vec3::one()); }

// Writes the product T * R * S directly instead of multiplying three matrices: each rotation
// column is scaled by one component of s, and p fills column 3. The formula needs a unit
// quaternion. For 90 degrees about Z, z = w = 0.7071, so column 0 is (0, 1, 0): +X turns to +Y.
Mat4 Mat4::TRS(Vec3 p, Quat q, Vec3 s) {
  float x = q.x, y = q.y, z = q.z, w = q.w;
  float xx = x * x, yy = y * y, zz = z * z;
  float xy = x * y, xz = x * z, yz = y * z, wx = w * x, wy = w * y, wz = w * z;
  Mat4 r;
  // Column 0: R * (1,0,0) * s.x
  r.m[0] = (1 - 2 * (yy + zz)) * s.x;
  r.m[1] = 2 * (xy + wz) * s.x;
  r.m[2] = 2 * (xz - wy) * s.x;
  r.m[3] = 0;
  // Column 1
  r.m[4] = 2 * (xy - wz) * s.y;
  r.m[5] = (1 - 2 * (xx + zz)) * s.y;
  r.m[6] = 2 * (yz + wx) * s.y;
  r.m[7] = 0;
  // Column 2
  r.m[8] = 2 * (xz + wy) * s.z;
  r.m[9] = 2 * (yz - wx) * s.z;
  r.m[10] = (1 - 2 * (xx + yy)) * s.z;
  r.m[11] = 0;
  // Column 3
  r.m[12] = p.x;
  r.m[13] = p.y;
  r.m[14] = p.z;
  r.m[15] = 1;
  return r;
}

// c is the cotangent of half the field of view, 1 for 90 degrees. Needs a non-zero aspect and n !=
// f.
Mat4 Mat4::Perspective(float fovYdeg, float aspect, float n, float f) {
  float c = 1.0f / std::tan(fovYdeg * Mathf::Deg2Rad * 0.5f);
  Mat4 r;
  r(0, 0) = c / aspect;
  r(1, 1) = c;
  // Together with the divide by w these two terms send z = n to -1 and z = f to +1. With n = 1, f
  // = 3 they are 2 and -3: z = 1 gives (2 - 3) / 1 = -1, z = 3 gives (6 - 3) / 3 = 1.
  r(2, 2) = (f + n) / (f - n);
  r(2, 3) = -2.0f * f * n / (f - n);
  r(3, 2) = 1.0f;  // w_clip = z_view (camera looks down +Z)
  return r;
}

// Scales each axis to a length of 2, then shifts its middle to 0. For l = 0, rt = 4 the terms are
// 0.5 and -1, so x = 0 lands on -1 and x = 4 on +1. Opposite planes must differ. The bottom row
// stays (0, 0, 0, 1), so w remains 1.
Mat4 Mat4::Ortho(float l, float rt, float b, float t, float n, float f) {
  Mat4 r = Identity();
  r(0, 0) = 2.0f / (rt - l);
  r(1, 1) = 2.0f / (t - b);
  r(2, 2) = 2.0f / (f - n);
  r(0, 3) = -(rt + l) / (rt - l);
  r(1, 3) = -(t + b) / (t - b);
  r(2, 3) = -(f + n) / (f - n);
  return r;
}

// The transpose stands in for the inverse, which holds only for a pure rotation, so rot must be a
// unit quaternion.
Mat4 Mat4::View(Vec3 pos, Quat rot) {
  // inverse(T * R) = R^T * T(-pos)
  Mat4 r = Rotate(rot).transpose();
  // The offset has to be rotated into view space as well. An unrotated camera at (0, 0, -10) gets
  // t = (0, 0, 10), which puts the world origin 10 units in front of it.
  Vec3 t = r.MultiplyVector(-pos);
  r.m[12] = t.x;
  r.m[13] = t.y;
  r.m[14] = t.z;
  return r;
}

Mat4 Mat4::LookAt(Vec3 eye, Vec3 target, Vec3 up) {
  return View(eye, Quat::LookRotation(target - eye, up));
}

// Normalising the columns strips the scale that TRS multiplied into them, leaving the rotated
// axes.
Quat Mat4::rotation() const {
  Vec3 c0 = Vec3{m[0], m[1], m[2]}.normalized();
  Vec3 c1 = Vec3{m[4], m[5], m[6]}.normalized();
  Vec3 c2 = Vec3{m[8], m[9], m[10]}.normalized();
  return Quat::FromAxes(c0, c1, c2);
}

// Lengths carry no sign, so a scale of -2 is reported as 2.
Vec3 Mat4::lossyScale() const {
  return {Vec3{m[0], m[1], m[2]}.magnitude(), Vec3{m[4], m[5], m[6]}.magnitude(),
          Vec3{m[8], m[9], m[10]}.magnitude()};
}

Mat4 Mat4::transpose() const {
  Mat4 r;
  for (int c = 0; c < 4; ++c)
    for (int k = 0; k < 4; ++k) r.m[c * 4 + k] = m[k * 4 + c];
  return r;
}

Mat4 Mat4::inverse() const {
  // Cofactor expansion (as in MESA's gluInvertMatrix), accumulated in double.
  double a[16], inv[16];
  // The 16 sums below form the adjugate, the transposed matrix of cofactors; dividing it by the
  // determinant gives the inverse.
  for (int i = 0; i < 16; ++i) a[i] = m[i];
  inv[0] = a[5] * a[10] * a[15] - a[5] * a[11] * a[14] - a[9] * a[6] * a[15] +
           a[9] * a[7] * a[14] + a[13] * a[6] * a[11] - a[13] * a[7] * a[10];
  inv[4] = -a[4] * a[10] * a[15] + a[4] * a[11] * a[14] + a[8] * a[6] * a[15] -
           a[8] * a[7] * a[14] - a[12] * a[6] * a[11] + a[12] * a[7] * a[10];
  inv[8] = a[4] * a[9] * a[15] - a[4] * a[11] * a[13] - a[8] * a[5] * a[15] +
           a[8] * a[7] * a[13] + a[12] * a[5] * a[11] - a[12] * a[7] * a[9];
  inv[12] = -a[4] * a[9] * a[14] + a[4] * a[10] * a[13] + a[8] * a[5] * a[14] -
            a[8] * a[6] * a[13] - a[12] * a[5] * a[10] + a[12] * a[6] * a[9];
  inv[1] = -a[1] * a[10] * a[15] + a[1] * a[11] * a[14] + a[9] * a[2] * a[15] -
           a[9] * a[3] * a[14] - a[13] * a[2] * a[11] + a[13] * a[3] * a[10];
  inv[5] = a[0] * a[10] * a[15] - a[0] * a[11] * a[14] - a[8] * a[2] * a[15] +
           a[8] * a[3] * a[14] + a[12] * a[2] * a[11] - a[12] * a[3] * a[10];
  inv[9] = -a[0] * a[9] * a[15] + a[0] * a[11] * a[13] + a[8] * a[1] * a[15] -
           a[8] * a[3] * a[13] - a[12] * a[1] * a[11] + a[12] * a[3] * a[9];
  inv[13] = a[0] * a[9] * a[14] - a[0] * a[10] * a[13] - a[8] * a[1] * a[14] +
            a[8] * a[2] * a[13] + a[12] * a[1] * a[10] - a[12] * a[2] * a[9];
  inv[2] = a[1] * a[6] * a[15] - a[1] * a[7] * a[14] - a[5] * a[2] * a[15] +
           a[5] * a[3] * a[14] + a[13] * a[2] * a[7] - a[13] * a[3] * a[6];
  inv[6] = -a[0] * a[6] * a[15] + a[0] * a[7] * a[14] + a[4] * a[2] * a[15] -
           a[4] * a[3] * a[14] - a[12] * a[2] * a[7] + a[12] * a[3] * a[6];
  inv[10] = a[0] * a[5] * a[15] - a[0] * a[7] * a[13] - a[4] * a[1] * a[15] +
            a[4] * a[3] * a[13] + a[12] * a[1] * a[7] - a[12] * a[3] * a[5];
  inv[14] = -a[0] * a[5] * a[14] + a[0] * a[6] * a[13] + a[4] * a[1] * a[14] -
            a[4] * a[2] * a[13] - a[12] * a[1] * a[6] + a[12] * a[2] * a[5];
  inv[3] = -a[1] * a[6] * a[11] + a[1] * a[7] * a[10] + a[5] * a[2] * a[11] -
           a[5] * a[3] * a[10] - a[9] * a[2] * a[7] + a[9] * a[3] * a[6];
  inv[7] = a[0] * a[6] * a[11] - a[0] * a[7] * a[10] - a[4] * a[2] * a[11] +
           a[4] * a[3] * a[10] + a[8] * a[2] * a[7] - a[8] * a[3] * a[6];
  inv[11] = -a[0] * a[5] * a[11] + a[0] * a[7] * a[9] + a[4] * a[1] * a[11] -
            a[4] * a[3] * a[9] - a[8] * a[1] * a[7] + a[8] * a[3] * a[5];
  inv[15] = a[0] * a[5] * a[10] - a[0] * a[6] * a[9] - a[4] * a[1] * a[10] +
            a[4] * a[2] * a[9] + a[8] * a[1] * a[6] - a[8] * a[2] * a[5];
  // Expands along column 0, reusing cofactors already computed. For Scale({2, 4, 5}) inv[0] is 20
  // and det is 40, so the first element becomes 0.5.
  double det = a[0] * inv[0] + a[1] * inv[4] + a[2] * inv[8] + a[3] * inv[12];
  Mat4 r;
  // Only an exact zero or a non-finite determinant is rejected; a tiny one still goes through the
  // division.
  if (det == 0.0 || !std::isfinite(det)) return r;  // singular: zero matrix
  double id = 1.0 / det;
  for (int i = 0; i < 16; ++i) r.m[i] = float(inv[i] * id);
  return r;
}

// For affine matrices w is 1 and the divide changes nothing; after Perspective w is the view-space
// z, so the point must not lie at z = 0.
Vec3 Mat4::MultiplyPoint(Vec3 p) const {
  float x = m[0] * p.x + m[4] * p.y + m[8] * p.z + m[12];
  float y = m[1] * p.x + m[5] * p.y + m[9] * p.z + m[13];
  float z = m[2] * p.x + m[6] * p.y + m[10] * p.z + m[14];
  float w = m[3] * p.x + m[7] * p.y + m[11] * p.z + m[15];
  float iw = 1.0f / w;
  return {x * iw, y * iw, z * iw};
}

Mat4 operator*(const Mat4& a, const Mat4& b) {
  // Column c of the product is a's columns weighted by column c of b, four rows at a time (GCC and
  // Clang vector types, so the browser build has it too). Each element still adds its four
  // products to zero in the order k = 0..3: bit for bit the row-by-column sum.
  typedef float Column __attribute__((vector_size(16)));
  Column ac[4];
  // Copied rather than cast, because m is a plain float array without the 16-byte alignment the
  // vector type expects.
  std::memcpy(ac, a.m, sizeof ac);
  Mat4 r;
  const Column zero = {0.f, 0.f, 0.f, 0.f};
  for (int c = 0; c < 4; ++c) {
    const float* w = b.m + c * 4;
    // Starting from zero matters for signed zeros: 0 + -0 is +0, whereas the bare product would
    // keep -0.
    Column sum = zero + ac[0] * w[0];
    sum += ac[1] * w[1];
    sum += ac[2] * w[2];
    sum += ac[3] * w[3];
    std::memcpy(r.m + c * 4, &sum, sizeof sum);
  }
  return r;
}

// Compares values, not bytes: 0 equals -0, and a matrix containing NaN differs from itself.
bool operator==(const Mat4& a, const Mat4& b) {
  for (int i = 0; i < 16; ++i)
    if (a.m[i] != b.m[i]) return false;
  return true;
}

}  // namespace eng
