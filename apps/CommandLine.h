#pragma once

#include <CLI/CLI.hpp>

#include <optional>

namespace apps {

/// Parses the command line. Gives the exit code when the program should stop there: 0 after
/// --help, 2 for a bad command line (CLI11 has printed why); nothing when it should run.
inline std::optional<int> ParseCommandLine(CLI::App& app, int argc, char** argv) {
  try {
    app.parse(argc, argv);
  } catch (const CLI::CallForHelp& e) {
    return app.exit(e);
  } catch (const CLI::ParseError& e) {
    app.exit(e);
    return 2;
  }
  return std::nullopt;
}

}  // namespace apps
