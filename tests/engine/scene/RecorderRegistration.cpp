/*
 * Registers Recorder with the engine, outside the header that tests include.
 */
#include "tests/engine/scene/Recorder.h"

namespace scene_tests {
NG_REGISTER(Recorder)
}
