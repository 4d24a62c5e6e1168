#pragma once
// 4x4 matrix, column-major (OpenGL layout): element (row, col) is m[col * 4 + row], so data()
// can go straight to glUniformMatrix4fv(..., GL_FALSE, ...). Points are columns: p' = M * p.
// View space is left-handed like the world (+X right, +Y up, camera looks down +Z);
// Perspective/Ortho map it to GL clip space (NDC z: near -1, far +1).
#include <string>

#include "engine/math/Quat.h"
#include "engine/math/Vec3.h"
#include "engine/math/Vec4.h"

namespace eng {

struct Mat4 {
  float m[16] = {0};

  static constexpr Mat4 Identity() {
    return {{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}};
  }
  static constexpr Mat4 Zero() { return {}; }

  // T * R * S: scale, then rotate, then translate.
  static Mat4 TRS(Vec3 pos, Quat rot, Vec3 scale);
  static Mat4 Translate(Vec3 t);
  static Mat4 Rotate(Quat q);
  static Mat4 Scale(Vec3 s);
  // fovYdeg: full vertical field of view in degrees; near/far > 0 along +Z.
  static Mat4 Perspective(float fovYdeg, float aspect, float zNear, float zFar);
  // View-space box [l, r] x [b, t] x [n, f] (z along +Z) to NDC [-1, 1]^3.
  static Mat4 Ortho(float l, float r, float b, float t, float n, float f);
  // World-to-view matrix of a camera at pos with rotation rot: inverse(TRS(pos, rot, 1)).
  static Mat4 View(Vec3 camPos, Quat camRot);
  // World-to-view matrix of a camera at eye looking at target (View(eye, LookRotation(...))).
  static Mat4 LookAt(Vec3 eye, Vec3 target, Vec3 up = Vec3::up());

  float operator()(int row, int col) const { return m[col * 4 + row]; }
  float& operator()(int row, int col) { return m[col * 4 + row]; }
  const float* data() const { return m; }
  float* data() { return m; }

  Vec4 GetColumn(int c) const { return {m[c * 4], m[c * 4 + 1], m[c * 4 + 2], m[c * 4 + 3]}; }
  Vec4 GetRow(int r) const { return {m[r], m[4 + r], m[8 + r], m[12 + r]}; }
  void SetColumn(int c, Vec4 v) { m[c * 4] = v.x; m[c * 4 + 1] = v.y; m[c * 4 + 2] = v.z; m[c * 4 + 3] = v.w; }
  void SetRow(int r, Vec4 v) { m[r] = v.x; m[4 + r] = v.y; m[8 + r] = v.z; m[12 + r] = v.w; }
  // Translation part (column 3).
  Vec3 GetPosition() const { return {m[12], m[13], m[14]}; }
  // Rotation of the upper 3x3 (columns normalised; assumes no shear).
  Quat rotation() const;
  // Lengths of the upper 3x3 columns.
  Vec3 lossyScale() const;

  // General 4x4 inverse; the zero matrix when singular.
  Mat4 inverse() const;
  Mat4 transpose() const;
  static Mat4 Inverse(const Mat4& a) { return a.inverse(); }
  static Mat4 Transpose(const Mat4& a) { return a.transpose(); }

  // Full transform with the divide by w.
  Vec3 MultiplyPoint(Vec3 p) const;
  // Affine transform (ignores the bottom row): fast path for TRS matrices.
  Vec3 MultiplyPoint3x4(Vec3 p) const {
    return {m[0] * p.x + m[4] * p.y + m[8] * p.z + m[12],
            m[1] * p.x + m[5] * p.y + m[9] * p.z + m[13],
            m[2] * p.x + m[6] * p.y + m[10] * p.z + m[14]};
  }
  // Direction transform (upper 3x3 only).
  Vec3 MultiplyVector(Vec3 v) const {
    return {m[0] * v.x + m[4] * v.y + m[8] * v.z,
            m[1] * v.x + m[5] * v.y + m[9] * v.z,
            m[2] * v.x + m[6] * v.y + m[10] * v.z};
  }
};

Mat4 operator*(const Mat4& a, const Mat4& b);
inline Vec4 operator*(const Mat4& a, Vec4 v) {
  const float* m = a.m;
  return {m[0] * v.x + m[4] * v.y + m[8] * v.z + m[12] * v.w,
          m[1] * v.x + m[5] * v.y + m[9] * v.z + m[13] * v.w,
          m[2] * v.x + m[6] * v.y + m[10] * v.z + m[14] * v.w,
          m[3] * v.x + m[7] * v.y + m[11] * v.z + m[15] * v.w};
}
inline Mat4& operator*=(Mat4& a, const Mat4& b) { return a = a * b; }
// Exact comparison.
bool operator==(const Mat4& a, const Mat4& b);
inline bool operator!=(const Mat4& a, const Mat4& b) { return !(a == b); }

// Four rows "(a, b, c, d)\n" each, row by row.
std::string ToString(const Mat4& m);

}  // namespace eng
