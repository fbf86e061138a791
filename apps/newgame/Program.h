#pragma once

namespace newgame {

/// Parses the command line, runs the game and returns the process exit code:
/// 0 when the run ended as asked, 1 when the loop stopped on an error first, 2 for a bad command line.
int RunProgram(int argc, char** argv);

}  // namespace newgame
