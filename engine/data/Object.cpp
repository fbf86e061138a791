#include "engine/data/Object.h"

#include <cxxabi.h>

#include <cstdlib>

namespace engine {

std::string DemangledName(const std::type_info& type) {
  int status = 0;
  char* name = abi::__cxa_demangle(type.name(), nullptr, nullptr, &status);
  std::string result = status == 0 && name ? name : type.name();
  std::free(name);
  // Engine and game names read better without their namespaces.
  auto colon = result.rfind("::");
  return colon == std::string::npos ? result : result.substr(colon + 2);
}

}  // namespace engine
