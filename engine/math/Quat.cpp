#include "engine/math/Quat.h"

#include <cmath>

namespace eng {
namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kD2R = kPi / 180.0;
constexpr double kR2D = 180.0 / kPi;

struct QD {
  double x, y, z, w;
};
QD Mul(const QD& a, const QD& b) {
  return {a.w * b.x + a.x * b.w + a.y * b.z - a.z * b.y,
          a.w * b.y + a.y * b.w + a.z * b.x - a.x * b.z,
          a.w * b.z + a.z * b.w + a.x * b.y - a.y * b.x,
          a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z};
}
Quat ToQuat(const QD& q) {
  double n = std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w);
  if (n <= 0.0) return Quat::Identity();
  return {float(q.x / n), float(q.y / n), float(q.z / n), float(q.w / n)};
}
// Degrees wrapped into [0, 360) (a float just below 360 that rounds to 360 reads 0).
float Wrap360(double deg) {
  double r = std::fmod(deg, 360.0);
  if (r < 0.0) r += 360.0;
  float f = float(r);
  if (f >= 360.0f) f = 0.0f;
  return f;
}
// Rotation matrix (row, col) to quaternion (Shepperd's method), in double.
QD FromMatrix(double m00, double m01, double m02, double m10, double m11, double m12, double m20,
              double m21, double m22) {
  double tr = m00 + m11 + m22;
  if (tr > 0.0) {
    double s = std::sqrt(tr + 1.0) * 2.0;
    return {(m21 - m12) / s, (m02 - m20) / s, (m10 - m01) / s, 0.25 * s};
  }
  if (m00 > m11 && m00 > m22) {
    double s = std::sqrt(1.0 + m00 - m11 - m22) * 2.0;
    return {0.25 * s, (m01 + m10) / s, (m02 + m20) / s, (m21 - m12) / s};
  }
  if (m11 > m22) {
    double s = std::sqrt(1.0 + m11 - m00 - m22) * 2.0;
    return {(m01 + m10) / s, 0.25 * s, (m12 + m21) / s, (m02 - m20) / s};
  }
  double s = std::sqrt(1.0 + m22 - m00 - m11) * 2.0;
  return {(m02 + m20) / s, (m12 + m21) / s, 0.25 * s, (m10 - m01) / s};
}

}  // namespace

Quat Quat::Euler(float x, float y, float z) {
  double hx = double(x) * kD2R * 0.5, hy = double(y) * kD2R * 0.5, hz = double(z) * kD2R * 0.5;
  QD qx{std::sin(hx), 0, 0, std::cos(hx)};
  QD qy{0, std::sin(hy), 0, std::cos(hy)};
  QD qz{0, 0, std::sin(hz), std::cos(hz)};
  return ToQuat(Mul(qy, Mul(qx, qz)));
}

Vec3 Quat::eulerAngles() const {
  double n = std::sqrt(double(x) * x + double(y) * y + double(z) * z + double(w) * w);
  if (n <= 0.0) return {};
  double qx = x / n, qy = y / n, qz = z / n, qw = w / n;
  // R = Ry * Rx * Rz; its row 1 is (cx sz, cx cz, -sx), its column 2 is (sy cx, -sx, cy cx).
  double r00 = 1.0 - 2.0 * (qy * qy + qz * qz);
  double r02 = 2.0 * (qx * qz + qw * qy);
  double r10 = 2.0 * (qx * qy + qw * qz);
  double r11 = 1.0 - 2.0 * (qx * qx + qz * qz);
  double r12 = 2.0 * (qy * qz - qw * qx);
  double r20 = 2.0 * (qx * qz - qw * qy);
  double r22 = 1.0 - 2.0 * (qx * qx + qy * qy);
  double cx = std::sqrt(r10 * r10 + r11 * r11);
  double ax = std::atan2(-r12, cx);
  double ay, az;
  if (cx > 1e-4) {  // float inputs carry ~1e-7 noise; below this x is within 0.006 deg of +-90
    ay = std::atan2(r02, r22);
    az = std::atan2(r10, r11);
  } else {
    // Gimbal lock (x = +-90): y and z turn about the same axis; put it all into y.
    // With z = 0, R = Ry * Rx has row 0 = (cy, sy sx, 0) and row 2 = (-sy, cy sx, 0).
    az = 0.0;
    ay = std::atan2(-r20, r00);
  }
  return {Wrap360(ax * kR2D), Wrap360(ay * kR2D), Wrap360(az * kR2D)};
}

Quat Quat::AngleAxis(float deg, Vec3 axis) {
  double ax = axis.x, ay = axis.y, az = axis.z;
  double len = std::sqrt(ax * ax + ay * ay + az * az);
  if (len < 1e-12) return Identity();
  double h = double(deg) * kD2R * 0.5;
  double s = std::sin(h) / len;
  return ToQuat({ax * s, ay * s, az * s, std::cos(h)});
}

void Quat::ToAngleAxis(float& deg, Vec3& axis) const {
  Quat q = normalized();
  double vx = q.x, vy = q.y, vz = q.z;
  double vl = std::sqrt(vx * vx + vy * vy + vz * vz);
  if (vl < 1e-9) {
    deg = 0.0f;
    axis = Vec3::right();
    return;
  }
  deg = Wrap360(2.0 * std::atan2(vl, double(q.w)) * kR2D);
  axis = {float(vx / vl), float(vy / vl), float(vz / vl)};
}

Quat Quat::FromAxes(Vec3 r, Vec3 u, Vec3 f) {
  return ToQuat(FromMatrix(r.x, u.x, f.x, r.y, u.y, f.y, r.z, u.z, f.z));
}

Quat Quat::LookRotation(Vec3 forward, Vec3 up) {
  Vec3 f = forward.normalized();
  if (f == Vec3::zero()) return Identity();
  Vec3 r = Vec3::Cross(up, f);
  float rl = r.magnitude();
  if (rl < 1e-6f) return FromToRotation(Vec3::forward(), f);  // up parallel to forward, or zero
  r = r / rl;
  Vec3 u = Vec3::Cross(f, r);
  return FromAxes(r, u, f);
}

Quat Quat::FromToRotation(Vec3 a, Vec3 b) {
  double al = std::sqrt(double(a.x) * a.x + double(a.y) * a.y + double(a.z) * a.z);
  double bl = std::sqrt(double(b.x) * b.x + double(b.y) * b.y + double(b.z) * b.z);
  if (al < 1e-12 || bl < 1e-12) return Identity();
  double ax = a.x / al, ay = a.y / al, az = a.z / al;
  double bx = b.x / bl, by = b.y / bl, bz = b.z / bl;
  double d = ax * bx + ay * by + az * bz;
  if (d < -1.0 + 1e-7) {
    // Opposite: half a turn about any axis perpendicular to a (prefer one in the up plane).
    double px = 0, py = az, pz = -ay;  // Cross(a, right)... = (0, az, -ay)
    if (py * py + pz * pz < 1e-12) {  // a along X: use Cross(a, up) = (-az, 0, ax)
      px = -az;
      py = 0;
      pz = ax;
    }
    return ToQuat({px, py, pz, 0.0});
  }
  double cx = ay * bz - az * by, cy = az * bx - ax * bz, cz = ax * by - ay * bx;
  double s = std::sqrt((1.0 + d) * 2.0);
  return ToQuat({cx / s, cy / s, cz / s, s * 0.5});
}

Quat Quat::SlerpUnclamped(Quat a, Quat b, float t) {
  double ax = a.x, ay = a.y, az = a.z, aw = a.w;
  double bx = b.x, by = b.y, bz = b.z, bw = b.w;
  double an = std::sqrt(ax * ax + ay * ay + az * az + aw * aw);
  double bn = std::sqrt(bx * bx + by * by + bz * bz + bw * bw);
  if (an <= 0.0 || bn <= 0.0) return Identity();
  ax /= an; ay /= an; az /= an; aw /= an;
  bx /= bn; by /= bn; bz /= bn; bw /= bn;
  double d = ax * bx + ay * by + az * bz + aw * bw;
  if (d < 0.0) {  // shorter arc
    d = -d;
    bx = -bx; by = -by; bz = -bz; bw = -bw;
  }
  double wa, wb;
  if (d > 0.99999) {
    wa = 1.0 - t;
    wb = t;
  } else {
    double th = std::acos(d < 1.0 ? d : 1.0);
    double s = std::sin(th);
    wa = std::sin((1.0 - t) * th) / s;
    wb = std::sin(double(t) * th) / s;
  }
  return ToQuat({wa * ax + wb * bx, wa * ay + wb * by, wa * az + wb * bz, wa * aw + wb * bw});
}

Quat Quat::LerpUnclamped(Quat a, Quat b, float t) {
  if (Dot(a, b) < 0.0f) b = {-b.x, -b.y, -b.z, -b.w};
  double u = 1.0 - t;
  return ToQuat({u * a.x + t * b.x, u * a.y + t * b.y, u * a.z + t * b.z, u * a.w + t * b.w});
}

float Quat::Angle(Quat a, Quat b) {
  float d = Mathf::Min(std::fabs(Dot(a, b)), 1.0f);
  return d > 1.0f - 1e-6f ? 0.0f : float(std::acos(double(d)) * 2.0 * kR2D);
}

Quat Quat::RotateTowards(Quat from, Quat to, float maxDeg) {
  float angle = Angle(from, to);
  if (angle == 0.0f) return to;
  float t = Mathf::Min(1.0f, maxDeg / angle);
  return SlerpUnclamped(from, to, t);
}

}  // namespace eng
