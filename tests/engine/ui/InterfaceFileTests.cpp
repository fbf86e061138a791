/*
 * Loads a small interface from JSON, lets it lay itself out on a wider screen and saves it again.
 * The test follows one anchored element through all three stages: its component must be the right
 * kind of transform, its position must follow its anchors, and its anchors and size must come back
 * out in the saved data.
 */
#include "engine/data/Json.h"
#include "engine/scene/SceneFile.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "tests/engine/ui/UiTestScene.h"

#include <gtest/gtest.h>

using engine::Json;
using engine::RectTransform;
using engine::Vector2;

namespace {

// The saved position is measured from the parent's centre. The canvas is 1920 high, so its bottom
// edge is at -960 and a y of -700 lies 260 above it.
const char* kOverlay = R"({
  "type": "Scene",
  "objects": [
    {"name": "Canvas", "position": [540, 960, 0],
     "components": [{"type": "RectTransform", "sizeDelta": [1080, 1920]}, {"type": "Canvas"}, {"type": "GraphicRaycaster"}],
     "children": [
       {"name": "Retry", "position": [0, -700, 0],
        "components": [
          {"type": "RectTransform", "anchorMin": [0.5, 0], "anchorMax": [0.5, 0], "pivot": [0.5, 0.5],
           "sizeDelta": [300, 120]},
          {"type": "Image", "color": [1, 1, 1, 0.5], "raycastTarget": true}]}
     ]}
  ]
})";

TEST(InterfaceFile, ARectTransformNamedAsAComponentReplacesThePlainTransformAndRoundTrips) {
  ui_testing::UiScene s;
  auto roots = engine::LoadObjects(s.t.scene(), Json::parse(kOverlay), nullptr, "Scenes/Overlay");
  ASSERT_EQ(roots.size(), 1u);
  // Laid out on a 1080 x 1920 canvas and shown on a wider screen: the anchors keep it at the bottom.
  s.t.engine().screen().width = 1440;
  // The new width takes effect in the frame, when the canvas refits itself to the screen.
  s.t.StepFrames(1);
  engine::Transform* retry = roots[0]->transform().Find("Retry");
  ASSERT_NE(retry, nullptr);
  auto* rect = dynamic_cast<RectTransform*>(retry);
  // The cast gives null if the object kept a plain transform.
  ASSERT_NE(rect, nullptr);
  EXPECT_EQ(rect->sizeDelta(), (Vector2{300, 120}));
  // The saved position is the local one; anchored at the bottom middle of a 1920-high canvas.
  EXPECT_EQ(rect->anchoredPosition(), (Vector2{0, 260}));
  // The canvas now spans 1440, so its bottom middle is at x = 720, not 540, while the 260 above
  // the bottom edge is kept.
  EXPECT_EQ(rect->position(), (engine::Vector3{720, 260, 0}));
  // Looking for the base type finds the rectangle as well, so a count of one means that the plain
  // transform was replaced and not left beside it.
  EXPECT_EQ(rect->object().GetComponents<engine::Transform>().size(), 1u);
  EXPECT_FLOAT_EQ(rect->object().GetComponent<engine::Image>()->color().a, 0.5f);

  Json saved = engine::SaveObjects(roots, "Scene");
  const Json& retryEntry = saved["objects"][0]["children"][0];
  // The transform is expected as the first entry of the components, which the checks below rely on
  // when they index it.
  EXPECT_EQ(retryEntry["components"][0]["type"], "RectTransform");
  EXPECT_EQ(retryEntry["components"][0]["anchorMin"], Json::parse("[0.5, 0.0]"));
  EXPECT_EQ(retryEntry["components"][0]["sizeDelta"], Json::parse("[300.0, 120.0]"));
}

}  // namespace
