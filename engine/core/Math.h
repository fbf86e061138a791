#pragma once

#include <cmath>
#include <concepts>
#include <limits>

namespace engine {

constexpr float Rad2Deg = 57.29578f;
constexpr float Deg2Rad = 0.017453292f;
/// Vectors no longer than this normalise to zero.
constexpr float Epsilon = 1e-5f;

// ---------------------------------------------------------------------------
// Scalar helpers

constexpr float Clamp(float value, float lo, float hi) {
  return value < lo ? lo : (value > hi ? hi : value);
}
// A template so that Clamp(0.5f, 0, 1) still picks the float version.
template <std::integral T>
constexpr T Clamp(T value, T lo, T hi) {
  return value < lo ? lo : (value > hi ? hi : value);
}
constexpr float Clamp01(float value) { return Clamp(value, 0.0f, 1.0f); }

/// a..b by t, t clamped to 0..1.
constexpr float Lerp(float a, float b, float t) { return a + (b - a) * Clamp01(t); }
constexpr float LerpUnclamped(float a, float b, float t) { return a + (b - a) * t; }
/// Where value lies between a and b, clamped to 0..1; 0 when a == b.
float InverseLerp(float a, float b, float value);

/// Wraps t into 0..length (t - floor(t / length) * length, clamped).
float Repeat(float t, float length);
/// Signed shortest turn from current to target in degrees, in (-180, 180].
float DeltaAngle(float current, float target);
/// Blends headings in degrees the short way round; t clamped to 0..1.
float LerpAngle(float current, float target, float t);

/// True when a and b differ by no more than rounding noise at their scale.
bool Approximately(float a, float b);
/// 1 for values >= 0 (including +0 and -0), else -1.
constexpr float Sign(float value) { return value >= 0.0f ? 1.0f : -1.0f; }
/// Steps current towards target by at most maxDelta without overshooting.
float MoveTowards(float current, float target, float maxDelta);

/// Critically damped spring towards target. smoothTime and deltaTime in
/// seconds, velocity in units per second (kept by the caller between calls),
/// maxSpeed in units per second. A deltaTime <= 0 changes nothing.
float SmoothDamp(float current, float target, float& velocity, float smoothTime, float deltaTime,
                 float maxSpeed = std::numeric_limits<float>::infinity());

// ---------------------------------------------------------------------------

struct Vector2 {
  float x = 0, y = 0;

  static constexpr Vector2 zero() { return {0, 0}; }
  static constexpr Vector2 one() { return {1, 1}; }

  float magnitude() const { return std::sqrt(sqrMagnitude()); }
  constexpr float sqrMagnitude() const { return x * x + y * y; }
  /// Unit vector, or zero when the length is not above Epsilon.
  Vector2 normalized() const;

  static constexpr float Dot(Vector2 a, Vector2 b) { return a.x * b.x + a.y * b.y; }
  static float Distance(Vector2 a, Vector2 b);
  /// t clamped to 0..1.
  static Vector2 Lerp(Vector2 a, Vector2 b, float t);

  constexpr Vector2 operator-() const { return {-x, -y}; }
  constexpr Vector2& operator+=(Vector2 o) {
    x += o.x;
    y += o.y;
    return *this;
  }
  constexpr Vector2& operator-=(Vector2 o) {
    x -= o.x;
    y -= o.y;
    return *this;
  }
  constexpr Vector2& operator*=(float s) {
    x *= s;
    y *= s;
    return *this;
  }
  constexpr bool operator==(const Vector2&) const = default;
};

constexpr Vector2 operator+(Vector2 a, Vector2 b) { return {a.x + b.x, a.y + b.y}; }
constexpr Vector2 operator-(Vector2 a, Vector2 b) { return {a.x - b.x, a.y - b.y}; }
constexpr Vector2 operator*(Vector2 v, float s) { return {v.x * s, v.y * s}; }
constexpr Vector2 operator*(float s, Vector2 v) { return {v.x * s, v.y * s}; }
constexpr Vector2 operator/(Vector2 v, float s) { return {v.x / s, v.y / s}; }

// ---------------------------------------------------------------------------

/// y up, x right, z forward.
struct Vector3 {
  float x = 0, y = 0, z = 0;

  static constexpr Vector3 zero() { return {0, 0, 0}; }
  static constexpr Vector3 one() { return {1, 1, 1}; }
  static constexpr Vector3 up() { return {0, 1, 0}; }
  static constexpr Vector3 down() { return {0, -1, 0}; }
  static constexpr Vector3 forward() { return {0, 0, 1}; }
  static constexpr Vector3 back() { return {0, 0, -1}; }
  static constexpr Vector3 right() { return {1, 0, 0}; }
  static constexpr Vector3 left() { return {-1, 0, 0}; }

  float magnitude() const { return std::sqrt(sqrMagnitude()); }
  constexpr float sqrMagnitude() const { return x * x + y * y + z * z; }
  /// Unit vector, or zero when the length is not above Epsilon.
  Vector3 normalized() const;
  /// Normalises in place by the same rule as normalized().
  void Normalize() { *this = normalized(); }

  static constexpr float Dot(Vector3 a, Vector3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
  static constexpr Vector3 Cross(Vector3 a, Vector3 b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
  }
  static constexpr Vector3 Scale(Vector3 a, Vector3 b) { return {a.x * b.x, a.y * b.y, a.z * b.z}; }
  static float Distance(Vector3 a, Vector3 b);
  /// t clamped to 0..1.
  static Vector3 Lerp(Vector3 a, Vector3 b, float t);
  static Vector3 LerpUnclamped(Vector3 a, Vector3 b, float t);
  /// v projected onto the line along onNormal; zero if onNormal is too short.
  static Vector3 Project(Vector3 v, Vector3 onNormal);
  /// v with its component along planeNormal removed.
  static Vector3 ProjectOnPlane(Vector3 v, Vector3 planeNormal);
  /// Unsigned angle between two directions in degrees, 0..180; 0 if either is zero.
  static float Angle(Vector3 from, Vector3 to);
  /// Steps current towards target by at most maxDistance without overshooting.
  static Vector3 MoveTowards(Vector3 current, Vector3 target, float maxDistance);
  /// v shortened to maxLength if it is longer.
  static Vector3 ClampMagnitude(Vector3 v, float maxLength);
  static Vector3 Min(Vector3 a, Vector3 b);
  static Vector3 Max(Vector3 a, Vector3 b);

  constexpr Vector3 operator-() const { return {-x, -y, -z}; }
  constexpr Vector3& operator+=(Vector3 o) {
    x += o.x;
    y += o.y;
    z += o.z;
    return *this;
  }
  constexpr Vector3& operator-=(Vector3 o) {
    x -= o.x;
    y -= o.y;
    z -= o.z;
    return *this;
  }
  constexpr Vector3& operator*=(float s) {
    x *= s;
    y *= s;
    z *= s;
    return *this;
  }
  constexpr bool operator==(const Vector3&) const = default;
};

constexpr Vector3 operator+(Vector3 a, Vector3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
constexpr Vector3 operator-(Vector3 a, Vector3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
constexpr Vector3 operator*(Vector3 v, float s) { return {v.x * s, v.y * s, v.z * s}; }
constexpr Vector3 operator*(float s, Vector3 v) { return {v.x * s, v.y * s, v.z * s}; }
constexpr Vector3 operator/(Vector3 v, float s) { return {v.x / s, v.y / s, v.z / s}; }

/// Vector form of SmoothDamp: the spring acts along the line to target, and
/// maxSpeed limits the distance covered per second.
Vector3 SmoothDamp(Vector3 current, Vector3 target, Vector3& velocity, float smoothTime,
                   float deltaTime, float maxSpeed = std::numeric_limits<float>::infinity());

// ---------------------------------------------------------------------------

/// Rotation as a unit quaternion. q1 * q2 turns by q2 first, then q1.
struct Quaternion {
  float x = 0, y = 0, z = 0, w = 1;

  static constexpr Quaternion identity() { return {0, 0, 0, 1}; }

  /// Turn of angle degrees about axis (any length; zero gives identity). A
  /// positive turn about up takes forward towards right.
  static Quaternion AngleAxis(float angle, Vector3 axis);
  /// Angles in degrees, applied z first, then x, then y.
  static Quaternion Euler(float x, float y, float z);
  static Quaternion Euler(Vector3 degrees) { return Euler(degrees.x, degrees.y, degrees.z); }
  /// Rotation taking +z along forward with +y as near up as possible. A zero
  /// forward gives identity.
  static Quaternion LookRotation(Vector3 forward, Vector3 up = Vector3::up());
  /// Shortest rotation taking direction from onto direction to.
  static Quaternion FromToRotation(Vector3 from, Vector3 to);
  /// Spherical blend the short way round; t clamped to 0..1.
  static Quaternion Slerp(Quaternion a, Quaternion b, float t);
  static Quaternion SlerpUnclamped(Quaternion a, Quaternion b, float t);
  /// Normalised linear blend the short way round; t clamped to 0..1. Cheaper
  /// than Slerp but not at constant angular speed.
  static Quaternion Lerp(Quaternion a, Quaternion b, float t);
  /// Turns from towards to by at most maxDegrees without overshooting.
  static Quaternion RotateTowards(Quaternion from, Quaternion to, float maxDegrees);
  /// Angle between two rotations in degrees, 0..180.
  static float Angle(Quaternion a, Quaternion b);
  static constexpr float Dot(Quaternion a, Quaternion b) {
    return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w;
  }
  /// Opposite rotation, for unit quaternions.
  static constexpr Quaternion Inverse(Quaternion q) { return {-q.x, -q.y, -q.z, q.w}; }
  /// Unit length copy; a near-zero quaternion gives identity.
  static Quaternion Normalize(Quaternion q);

  Quaternion normalized() const { return Normalize(*this); }
  /// Euler angles in degrees, each in [0, 360), such that Euler(result) is
  /// this rotation.
  Vector3 eulerAngles() const;
  /// Angle in degrees (0..360) and unit axis; identity gives axis right.
  void ToAngleAxis(float& angle, Vector3& axis) const;

  constexpr bool operator==(const Quaternion&) const = default;
};

constexpr Quaternion operator*(Quaternion a, Quaternion b) {
  return {
      a.w * b.x + a.x * b.w + a.y * b.z - a.z * b.y, a.w * b.y + a.y * b.w + a.z * b.x - a.x * b.z,
      a.w * b.z + a.z * b.w + a.x * b.y - a.y * b.x, a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z};
}

/// Rotates v by q.
constexpr Vector3 operator*(Quaternion q, Vector3 v) {
  // v + w*t + u x t with t = 2 (u x v): avoids building the full matrix.
  const Vector3 u{q.x, q.y, q.z};
  const Vector3 t = Vector3::Cross(u, v) * 2.0f;
  return v + t * q.w + Vector3::Cross(u, t);
}

// ---------------------------------------------------------------------------

/// Linear RGBA, components 0..1.
struct Color {
  float r = 0, g = 0, b = 0, a = 1;

  static constexpr Color white() { return {1, 1, 1, 1}; }
  static constexpr Color black() { return {0, 0, 0, 1}; }
  static constexpr Color red() { return {1, 0, 0, 1}; }
  static constexpr Color green() { return {0, 1, 0, 1}; }
  static constexpr Color clear() { return {0, 0, 0, 0}; }

  /// Componentwise blend, t clamped to 0..1.
  static Color Lerp(Color a, Color b, float t);

  constexpr bool operator==(const Color&) const = default;
};

// ---------------------------------------------------------------------------

inline bool IsFinite(float v) { return std::isfinite(v); }
inline bool IsFinite(Vector2 v) { return IsFinite(v.x) && IsFinite(v.y); }
inline bool IsFinite(Vector3 v) { return IsFinite(v.x) && IsFinite(v.y) && IsFinite(v.z); }
inline bool IsFinite(Quaternion q) {
  return IsFinite(q.x) && IsFinite(q.y) && IsFinite(q.z) && IsFinite(q.w);
}

}  // namespace engine
