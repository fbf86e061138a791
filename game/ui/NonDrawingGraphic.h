#pragma once

#include "engine/ui/Graphic.h"

namespace NewGame {

/// An invisible hit area: it takes part in pointer hit tests but never draws or asks to be rebuilt.
class NonDrawingGraphic : public engine::Graphic {
  NG_OBJECT(NonDrawingGraphic, engine::Graphic)

  void SetVerticesDirty() override {}
  void SetMaterialDirty() override {}
  void OnPopulateMesh(engine::UIMesh& mesh) override { mesh.Clear(); }
};

}  // namespace NewGame
