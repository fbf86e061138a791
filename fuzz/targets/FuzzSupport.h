#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>

namespace fuzz_targets {

/// Silences the log once: a fuzzer runs millions of inputs.
void QuietOnce();
/// A scratch folder of this process, made once.
const std::filesystem::path& ScratchFolder();
/// A copy of the game's resources in the scratch folder, made once, into which inputs are written.
const std::filesystem::path& ResourceCopy();
/// Writes the input bytes to `file`.
void WriteInput(const std::filesystem::path& file, const uint8_t* data, size_t size);
/// Stops the run when an invariant of a loader breaks, so the fuzzer keeps the input.
void Require(bool holds, const char* what);

}  // namespace fuzz_targets
