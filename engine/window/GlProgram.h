#pragma once

namespace engine {

/// Compiles and links a shader program from its two sources; 0 when it does not link. A shader that
/// does not compile is logged with its log and with `what` naming the program.
unsigned LinkGlProgram(const char* vertex, const char* fragment, const char* what);

}  // namespace engine
