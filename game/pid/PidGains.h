#pragma once

namespace NewGame {

/// Gains of a PID controller as three shares (0..1) and one common scale. The shares fix the
/// ratio of the proportional, integral and derivative terms; the multiplier scales all three.
struct PidGains {
  float baseP = 0;
  float baseI = 0;
  float baseD = 0;
  float multiplier = 0;

  PidGains() = default;
  /// Stores the four values as they are.
  PidGains(float baseP, float baseI, float baseD, float multiplier)
      : baseP(baseP), baseI(baseI), baseD(baseD), multiplier(multiplier) {}
  /// Splits effective gains into shares of the largest one and that largest one as the multiplier;
  /// all zero gives zero shares and a multiplier of 1.
  PidGains(float p, float i, float d);

  /// P 8, I 3, D 1: the gains every control target starts with.
  static PidGains Default() { return PidGains(0.8f, 0.3f, 0.1f, 10); }

  /// Effective gains: force per metre of error, per metre-second of integral, per metre per second.
  float P() const { return baseP * multiplier; }
  float I() const { return baseI * multiplier; }
  float D() const { return baseD * multiplier; }

  template <class V>
  void Fields(V& v) {
    v("baseP", baseP);
    v("baseI", baseI);
    v("baseD", baseD);
    v("multiplier", multiplier);
  }
};

}  // namespace NewGame
