#pragma once

#include <cstddef>
#include <cstdint>

/// One function per loader of outside bytes. Each takes any bytes and must neither crash, hang
/// nor break its own invariants (it aborts when one breaks). The fuzzers call them; the suite
/// calls them on the inputs the fuzzers found.
namespace fuzz_targets {

/// A scene or prefab file loaded through a resource folder that holds the game's resources, so
/// nested prefabs and asset fields are followed; the input may name itself.
int SceneFile(const uint8_t* data, size_t size);
/// A data asset (settings, level table, key, clip, material): any registered type.
int DataAsset(const uint8_t* data, size_t size);
/// The preference store's file: loaded, read, written back and loaded again.
int Preferences(const uint8_t* data, size_t size);
/// A sound file through the resource loader.
int WavFile(const uint8_t* data, size_t size);
/// The scrambled progress file.
int ProgressFile(const uint8_t* data, size_t size);
/// An input recording.
int Recording(const uint8_t* data, size_t size);
/// The kit's outboxes and stored record as the report reads them.
int KitReport(const uint8_t* data, size_t size);

}  // namespace fuzz_targets
