#pragma once

namespace engine::physics_detail {

/// Routes Bullet's heap blocks through free lists kept by size, so a settled world allocates
/// nothing. Main thread only, as the physics world is; called before the first world is made.
void InstallBulletAllocator();

}  // namespace engine::physics_detail
