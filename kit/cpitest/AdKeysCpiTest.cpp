#include "kit/cpitest/AdKeysCpiTest.h"

namespace Vantor::HyperCasual {

// Declared after the game's own key set, which therefore wins.
NG_DECLARE_KEY_SET(AdKeysCpiTest, 100)

}  // namespace Vantor::HyperCasual
