/*
 * Derives an asset's name from its path: "Settings/GameSettings" gives "GameSettings".
 */
#include "engine/data/Asset.h"

namespace engine {

std::string Asset::name() const {
  auto slash = path_.rfind('/');
  return slash == std::string::npos ? path_ : path_.substr(slash + 1);
}

}  // namespace engine
