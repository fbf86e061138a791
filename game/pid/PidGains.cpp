#include "game/pid/PidGains.h"

namespace NewGame {

PidGains::PidGains(float p, float i, float d) {
  // Strict comparisons: the first of equal values wins, though only the value matters.
  float largest = p;
  if (i > largest) largest = i;
  if (d > largest) largest = d;
  if (largest == 0) {
    multiplier = 1;
    return;
  }
  baseP = p / largest;
  baseI = i / largest;
  baseD = d / largest;
  multiplier = largest;
}

}  // namespace NewGame
