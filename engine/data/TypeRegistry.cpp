/*
 * Maps type names to factories, so objects can be created from names in files. The table is a
 * function-local static because registrars in other files fill it during static initialisation,
 * whose order across files is not fixed.
 */
#include "engine/data/TypeRegistry.h"

#include <map>

namespace engine {
namespace {

std::map<std::string, TypeRegistry::Factory, std::less<>>& Factories() {
  static std::map<std::string, TypeRegistry::Factory, std::less<>> factories;
  return factories;
}

}  // namespace

void TypeRegistry::Register(std::string_view name, Factory factory) {
  // Registering a name again replaces its factory.
  Factories()[std::string(name)] = std::move(factory);
}

std::unique_ptr<Object> TypeRegistry::Create(std::string_view name) {
  auto it = Factories().find(name);
  return it == Factories().end() ? nullptr : it->second();
}

bool TypeRegistry::Has(std::string_view name) { return Factories().find(name) != Factories().end(); }

std::vector<std::string> TypeRegistry::Names() {
  std::vector<std::string> names;
  for (auto& [name, factory] : Factories()) names.push_back(name);
  return names;
}

}  // namespace engine
