#pragma once

#include <cstdint>
#include <string>

namespace engine {

class Scene;

/// A hash of the simulation's state: every body's position, rotation, velocity and
/// angular velocity, in creation order, each quantised (0.1 mm, 1e-5 of a unit
/// quaternion, 0.1 mm/s, 1e-4 rad/s) so that the same run gives the same bits.
uint64_t SimulationHash(const Scene& scene);

}  // namespace engine
