#include "tests/kit/cpitest/KitTestSupport.h"

namespace kit_tests {

// Before the kit's own key set, so every kit test runs with keys it controls.
NG_DECLARE_KEY_SET(ScriptedKeys, -1)

}  // namespace kit_tests
