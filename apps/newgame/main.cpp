// The game: loads the main scene and runs the frame loop, in a window or headless.
#include "apps/newgame/Program.h"

int main(int argc, char** argv) { return newgame::RunProgram(argc, argv); }
