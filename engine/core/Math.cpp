#include "engine/core/Math.h"

#include <algorithm>
#include <numbers>

namespace engine {

namespace {

constexpr double kRadToDegD = 180.0 / std::numbers::pi;

// Degrees in [0, 360) as float; a tiny negative angle must not round up to 360.
float WrapDegrees360(double degrees) {
  degrees = std::fmod(degrees, 360.0);
  if (degrees < 0.0) degrees += 360.0;
  const float result = static_cast<float>(degrees);
  return (result >= 360.0f || result == 0.0f) ? 0.0f : result;
}

}  // namespace

// ---------------------------------------------------------------------------
// Scalars

float InverseLerp(float a, float b, float value) {
  return a != b ? Clamp01((value - a) / (b - a)) : 0.0f;
}

float Repeat(float t, float length) {
  if (!(length > 0.0f)) return 0.0f;  // avoids NaN from t / 0
  return Clamp(t - std::floor(t / length) * length, 0.0f, length);
}

float DeltaAngle(float current, float target) {
  float delta = Repeat(target - current, 360.0f);
  if (delta > 180.0f) delta -= 360.0f;
  return delta;
}

float LerpAngle(float current, float target, float t) {
  return current + DeltaAngle(current, target) * Clamp01(t);
}

bool Approximately(float a, float b) {
  // Relative tolerance, with an absolute floor so values near zero compare.
  const float scale = std::max(std::fabs(a), std::fabs(b));
  return std::fabs(a - b) <= std::max(1e-6f * scale, 1e-6f);
}

float MoveTowards(float current, float target, float maxDelta) {
  if (std::fabs(target - current) <= maxDelta) return target;
  return current + Sign(target - current) * maxDelta;
}

namespace {

// Exponential decay factor of the critically damped spring, as a cheap
// polynomial approximation of exp(-omega * dt).
float SpringDecay(float omega, float deltaTime) {
  const float x = omega * deltaTime;
  return 1.0f / (1.0f + x + 0.48f * x * x + 0.235f * x * x * x);
}

}  // namespace

float SmoothDamp(float current, float target, float& velocity, float smoothTime, float deltaTime,
                 float maxSpeed) {
  if (!(deltaTime > 0.0f)) return current;
  smoothTime = std::max(0.0001f, smoothTime);
  const float omega = 2.0f / smoothTime;
  const float decay = SpringDecay(omega, deltaTime);

  const float goal = target;
  const float maxChange = maxSpeed * smoothTime;
  const float change = Clamp(current - target, -maxChange, maxChange);
  target = current - change;

  const float temp = (velocity + omega * change) * deltaTime;
  velocity = (velocity - omega * temp) * decay;
  float result = target + (change + temp) * decay;

  // Never overshoot: the spring approximation can cross the goal on big steps.
  if ((goal - current > 0.0f) == (result > goal)) {
    result = goal;
    velocity = 0.0f;
  }
  return result;
}

// ---------------------------------------------------------------------------
// Vector2

Vector2 Vector2::normalized() const {
  const float length = magnitude();
  return length > Epsilon ? *this / length : zero();
}

float Vector2::Distance(Vector2 a, Vector2 b) { return (a - b).magnitude(); }

Vector2 Vector2::Lerp(Vector2 a, Vector2 b, float t) {
  t = Clamp01(t);
  return {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t};
}

// ---------------------------------------------------------------------------
// Vector3

Vector3 Vector3::normalized() const {
  const float length = magnitude();
  return length > Epsilon ? *this / length : zero();
}

float Vector3::Distance(Vector3 a, Vector3 b) { return (a - b).magnitude(); }

Vector3 Vector3::Lerp(Vector3 a, Vector3 b, float t) { return LerpUnclamped(a, b, Clamp01(t)); }

Vector3 Vector3::LerpUnclamped(Vector3 a, Vector3 b, float t) {
  return {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t};
}

Vector3 Vector3::Project(Vector3 v, Vector3 onNormal) {
  const float sqrLength = onNormal.sqrMagnitude();
  if (!(sqrLength > Epsilon * Epsilon)) return zero();
  return onNormal * (Dot(v, onNormal) / sqrLength);
}

Vector3 Vector3::ProjectOnPlane(Vector3 v, Vector3 planeNormal) {
  return v - Project(v, planeNormal);
}

float Vector3::Angle(Vector3 from, Vector3 to) {
  // atan2 of |cross| and dot stays accurate for nearly parallel vectors,
  // where acos of the dot product loses most of its digits.
  const double ax = from.x, ay = from.y, az = from.z;
  const double bx = to.x, by = to.y, bz = to.z;
  const double cx = ay * bz - az * by, cy = az * bx - ax * bz, cz = ax * by - ay * bx;
  const double cross = std::sqrt(cx * cx + cy * cy + cz * cz);
  const double dot = ax * bx + ay * by + az * bz;
  if (cross == 0.0 && dot == 0.0) return 0.0f;
  return static_cast<float>(std::atan2(cross, dot) * kRadToDegD);
}

Vector3 Vector3::MoveTowards(Vector3 current, Vector3 target, float maxDistance) {
  const Vector3 delta = target - current;
  const float distance = delta.magnitude();
  if (distance <= maxDistance || distance == 0.0f) return target;
  return current + delta / distance * maxDistance;
}

Vector3 Vector3::ClampMagnitude(Vector3 v, float maxLength) {
  if (v.sqrMagnitude() > maxLength * maxLength) return v.normalized() * maxLength;
  return v;
}

Vector3 Vector3::Min(Vector3 a, Vector3 b) {
  return {std::min(a.x, b.x), std::min(a.y, b.y), std::min(a.z, b.z)};
}

Vector3 Vector3::Max(Vector3 a, Vector3 b) {
  return {std::max(a.x, b.x), std::max(a.y, b.y), std::max(a.z, b.z)};
}

Vector3 SmoothDamp(Vector3 current, Vector3 target, Vector3& velocity, float smoothTime,
                   float deltaTime, float maxSpeed) {
  if (!(deltaTime > 0.0f)) return current;
  smoothTime = std::max(0.0001f, smoothTime);
  const float omega = 2.0f / smoothTime;
  const float decay = SpringDecay(omega, deltaTime);

  const Vector3 goal = target;
  const Vector3 change = Vector3::ClampMagnitude(current - target, maxSpeed * smoothTime);
  target = current - change;

  const Vector3 temp = (velocity + change * omega) * deltaTime;
  velocity = (velocity - temp * omega) * decay;
  Vector3 result = target + (change + temp) * decay;

  if (Vector3::Dot(goal - current, result - goal) > 0.0f) {
    result = goal;
    velocity = Vector3::zero();
  }
  return result;
}

// ---------------------------------------------------------------------------
// Quaternion

namespace {

// Double-precision working copy, so conversions that cancel badly in float
// (opposite directions, gimbal lock) stay accurate.
struct QuatD {
  double x, y, z, w;
};

Quaternion ToFloatNormalized(QuatD q) {
  const double length = std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w);
  if (!(length > 0.0)) return Quaternion::identity();
  return {static_cast<float>(q.x / length), static_cast<float>(q.y / length),
          static_cast<float>(q.z / length), static_cast<float>(q.w / length)};
}

// Rotation whose columns are the given orthonormal basis.
Quaternion FromBasis(Vector3 right, Vector3 up, Vector3 forward) {
  const double m00 = right.x, m01 = up.x, m02 = forward.x;
  const double m10 = right.y, m11 = up.y, m12 = forward.y;
  const double m20 = right.z, m21 = up.z, m22 = forward.z;
  const double trace = m00 + m11 + m22;
  QuatD q;
  // Branch on the largest diagonal term so the square root never nears zero.
  if (trace > 0.0) {
    const double s = 0.5 / std::sqrt(trace + 1.0);
    q = {(m21 - m12) * s, (m02 - m20) * s, (m10 - m01) * s, 0.25 / s};
  } else if (m00 > m11 && m00 > m22) {
    const double s = 2.0 * std::sqrt(1.0 + m00 - m11 - m22);
    q = {0.25 * s, (m01 + m10) / s, (m02 + m20) / s, (m21 - m12) / s};
  } else if (m11 > m22) {
    const double s = 2.0 * std::sqrt(1.0 + m11 - m00 - m22);
    q = {(m01 + m10) / s, 0.25 * s, (m12 + m21) / s, (m02 - m20) / s};
  } else {
    const double s = 2.0 * std::sqrt(1.0 + m22 - m00 - m11);
    q = {(m02 + m20) / s, (m12 + m21) / s, 0.25 * s, (m10 - m01) / s};
  }
  return ToFloatNormalized(q);
}

}  // namespace

Quaternion Quaternion::AngleAxis(float angle, Vector3 axis) {
  const Vector3 n = axis.normalized();
  if (n == Vector3::zero()) return identity();
  const float half = angle * Deg2Rad * 0.5f;
  const float s = std::sin(half);
  return {n.x * s, n.y * s, n.z * s, std::cos(half)};
}

Quaternion Quaternion::Euler(float x, float y, float z) {
  return AngleAxis(y, Vector3::up()) * AngleAxis(x, Vector3::right()) *
         AngleAxis(z, Vector3::forward());
}

Vector3 Quaternion::eulerAngles() const {
  const double len = std::sqrt(double(x) * x + double(y) * y + double(z) * z + double(w) * w);
  if (!(len > 0.0)) return Vector3::zero();
  const double qx = x / len, qy = y / len, qz = z / len, qw = w / len;

  // Rotation matrix terms of qy * qx * qz: m12 = -sin(pitch).
  const double m12 = 2.0 * (qy * qz - qx * qw);
  const double pitch = std::asin(std::clamp(-m12, -1.0, 1.0));
  double yaw, roll;
  if (std::fabs(m12) < 0.999999) {
    yaw = std::atan2(2.0 * (qx * qz + qy * qw), 1.0 - 2.0 * (qx * qx + qy * qy));
    roll = std::atan2(2.0 * (qx * qy + qz * qw), 1.0 - 2.0 * (qx * qx + qz * qz));
  } else {
    // Gimbal lock: yaw and roll turn about the same axis, so put it all in yaw.
    yaw = std::atan2(-2.0 * (qx * qz - qy * qw), 1.0 - 2.0 * (qy * qy + qz * qz));
    roll = 0.0;
  }
  return {WrapDegrees360(pitch * kRadToDegD), WrapDegrees360(yaw * kRadToDegD),
          WrapDegrees360(roll * kRadToDegD)};
}

Quaternion Quaternion::LookRotation(Vector3 forward, Vector3 up) {
  const Vector3 f = forward.normalized();
  if (f == Vector3::zero()) return identity();
  const Vector3 r = Vector3::Cross(up, f).normalized();
  // Up parallel to forward (or zero) leaves the roll undefined; take the
  // least twisting turn instead.
  if (r == Vector3::zero()) return FromToRotation(Vector3::forward(), f);
  return FromBasis(r, Vector3::Cross(f, r), f);
}

Quaternion Quaternion::FromToRotation(Vector3 from, Vector3 to) {
  if (!(from.magnitude() > Epsilon) || !(to.magnitude() > Epsilon)) return identity();
  // Lengths in double too: in float, (-1, 1e-4, 0) has length exactly 1 and
  // would be mistaken for the exact opposite of right.
  const double fl =
      std::sqrt(double(from.x) * from.x + double(from.y) * from.y + double(from.z) * from.z);
  const double tl = std::sqrt(double(to.x) * to.x + double(to.y) * to.y + double(to.z) * to.z);
  const double ax = from.x / fl, ay = from.y / fl, az = from.z / fl;
  const double bx = to.x / tl, by = to.y / tl, bz = to.z / tl;
  const double dot = ax * bx + ay * by + az * bz;
  if (dot < -1.0 + 1e-12) {
    // Opposite: any axis perpendicular to from gives a shortest half turn.
    // Crossing with the basis axis least aligned with from keeps it well sized.
    const double fx = std::fabs(ax), fy = std::fabs(ay), fz = std::fabs(az);
    double px = 0, py = 0, pz = 0;
    if (fx <= fy && fx <= fz) {
      py = az, pz = -ay;  // from x right
    } else if (fy <= fz) {
      px = -az, pz = ax;  // from x up
    } else {
      px = ay, py = -ax;  // from x forward
    }
    return ToFloatNormalized({px, py, pz, 0.0});
  }
  // Half-way quaternion: (a x b, 1 + a.b) normalised is the turn from a to b.
  return ToFloatNormalized({ay * bz - az * by, az * bx - ax * bz, ax * by - ay * bx, 1.0 + dot});
}

Quaternion Quaternion::Slerp(Quaternion a, Quaternion b, float t) {
  return SlerpUnclamped(a, b, Clamp01(t));
}

Quaternion Quaternion::SlerpUnclamped(Quaternion a, Quaternion b, float t) {
  double dot = Dot(a, b);
  double sign = 1.0;
  if (dot < 0.0) {  // q and -q are the same rotation; go the short way
    dot = -dot;
    sign = -1.0;
  }
  double wa, wb;
  if (dot > 0.99999) {
    // Nearly equal: sin(theta) is too small to divide by, and a straight
    // blend is indistinguishable.
    wa = 1.0 - t;
    wb = t;
  } else {
    const double theta = std::acos(dot);
    const double s = std::sin(theta);
    wa = std::sin((1.0 - t) * theta) / s;
    wb = std::sin(t * theta) / s;
  }
  wb *= sign;
  return ToFloatNormalized(
      {wa * a.x + wb * b.x, wa * a.y + wb * b.y, wa * a.z + wb * b.z, wa * a.w + wb * b.w});
}

Quaternion Quaternion::Lerp(Quaternion a, Quaternion b, float t) {
  t = Clamp01(t);
  const float wb = Dot(a, b) < 0.0f ? -t : t;
  const float wa = 1.0f - t;
  return Normalize(
      {wa * a.x + wb * b.x, wa * a.y + wb * b.y, wa * a.z + wb * b.z, wa * a.w + wb * b.w});
}

Quaternion Quaternion::RotateTowards(Quaternion from, Quaternion to, float maxDegrees) {
  const float angle = Angle(from, to);
  if (angle == 0.0f || maxDegrees >= angle) return to;
  return SlerpUnclamped(from, to, maxDegrees / angle);
}

float Quaternion::Angle(Quaternion a, Quaternion b) {
  // Relative turn d = a^-1 b; its angle is 2 atan2(|d.xyz|, |d.w|), which is
  // accurate near zero and does not need unit inputs.
  const Quaternion d = Inverse(a) * b;
  const double v = std::sqrt(double(d.x) * d.x + double(d.y) * d.y + double(d.z) * d.z);
  return static_cast<float>(2.0 * std::atan2(v, std::fabs(double(d.w))) * kRadToDegD);
}

Quaternion Quaternion::Normalize(Quaternion q) {
  const float length = std::sqrt(Dot(q, q));
  if (!(length > Epsilon)) return identity();
  return {q.x / length, q.y / length, q.z / length, q.w / length};
}

void Quaternion::ToAngleAxis(float& angle, Vector3& axis) const {
  const double v = std::sqrt(double(x) * x + double(y) * y + double(z) * z);
  if (!(v > 0.0)) {
    angle = 0.0f;
    axis = Vector3::right();
    return;
  }
  angle = static_cast<float>(2.0 * std::atan2(v, double(w)) * kRadToDegD);
  axis = {static_cast<float>(x / v), static_cast<float>(y / v), static_cast<float>(z / v)};
}

// ---------------------------------------------------------------------------
// Color

Color Color::Lerp(Color a, Color b, float t) {
  t = Clamp01(t);
  return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t,
          a.a + (b.a - a.a) * t};
}

}  // namespace engine
