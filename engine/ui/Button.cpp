#include "engine/ui/Button.h"

#include "engine/data/TypeRegistry.h"

namespace engine {

NG_REGISTER(Button)

void Button::Click() {
  // A listener may add or clear listeners; run the ones present at the click.
  auto listeners = listeners_;
  for (auto& listener : listeners)
    if (listener) listener();
}

void Button::OnPointerClick(PointerEventData&) {
  if (interactable && isActiveAndEnabled()) Click();
}

}  // namespace engine
