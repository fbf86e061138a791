/*
 * Draws the interface of a scene with OpenGL. Create links the shader, describes the vertex layout
 * and bakes the font atlas; Draw then sorts the canvases, gathers their graphics and turns each
 * into world-space triangles in one shared vertex list. Neighbouring elements with the same mode
 * and texture are merged into batches, and Flush uploads the list once and draws the batches in
 * order. That order alone decides what lies on top, since depth testing is off.
 */
#include "engine/window/CanvasRenderer.h"

#define GL_GLEXT_PROTOTYPES 1
#include <GL/glcorearb.h>

#include "engine/core/FileIO.h"
#include "engine/core/Log.h"
#include "engine/window/GlProgram.h"
#include "engine/data/Resources.h"
#include "engine/scene/Scene.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Sprite.h"
#include "engine/ui/Text.h"

#define STB_IMAGE_IMPLEMENTATION
#include <stb/stb_image.h>
#define STB_TRUETYPE_IMPLEMENTATION
#include <stb/stb_truetype.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <string>
#include <vector>

namespace engine {
namespace {

// Positions arrive in pixels with y up and are mapped to clip space: on a screen 800 wide, x = 400
// becomes 0 and x = 800 becomes 1.
const char* kFlatVertex = R"(#version 330 core
layout(location = 0) in vec2 position;
layout(location = 1) in vec4 color;
layout(location = 2) in vec2 uv;
uniform vec2 screen;
out vec4 vertexColor;
out vec2 texCoord;
void main() {
  vertexColor = color;
  texCoord = uv;
  gl_Position = vec4(position / screen * 2.0 - 1.0, 0.0, 1.0);
})";

// mode 0: colour only; 1: colour times texture; 2: colour with the texture's red channel as alpha (glyphs).
const char* kFlatFragment = R"(#version 330 core
in vec4 vertexColor;
in vec2 texCoord;
uniform sampler2D picture;
uniform int mode;
out vec4 fragColor;
void main() {
  if (mode == 1) fragColor = vertexColor * texture(picture, texCoord);
  else if (mode == 2) fragColor = vec4(vertexColor.rgb, vertexColor.a * texture(picture, texCoord).r);
  else fragColor = vertexColor;
})";

// Used both for baking and for turning glyph boxes into texture coordinates, so the two stay in
// step.
constexpr int kAtlasSize = 1024;
constexpr float kBakedPixelHeight = 72;
constexpr const char* kFontPath = "Fonts/DejaVuSans-Bold.ttf";

struct FlatVertex {
  float x, y, r, g, b, a, u, v;
};

// The graphics on active objects under `object`, itself first, in hierarchy order (the drawing order).
void CollectGraphics(const SceneObject& object, std::vector<Graphic*>& out) {
  // An inactive object hides its whole subtree. Disabled graphics are still collected here and are
  // skipped later in Draw.
  if (!object.activeInHierarchy()) return;
  for (const auto& c : object.components())
    if (auto* graphic = dynamic_cast<Graphic*>(c.get()); graphic && !graphic->destroyPending()) out.push_back(graphic);
  for (const Transform* child : object.transform().children()) CollectGraphics(child->object(), out);
}

}  // namespace

struct CanvasRenderer::State {
  std::filesystem::path resourceRoot;
  GLuint flat = 0;
  // Uniform locations, looked up once when the program is linked.
  GLint flatMode = -1, flatScreen = -1, flatPicture = -1;
  GLuint flatVao = 0, flatVbo = 0;
  // Font atlas for interface text.
  GLuint fontTexture = 0;
  // One entry for each character code from 32 to 127, indexed by the code minus 32; the baking
  // call and the range checks in AddText must agree with this.
  std::array<stbtt_bakedchar, 96> glyphs{};
  bool hasFont = false;
  // Keyed by resource path without the extension; a value of 0 records a picture that could not be
  // loaded.
  std::map<std::string, GLuint> textures;
  // Consecutive elements drawn alike share one draw call.
  struct Batch {
    // Both count vertices in the frame's shared list, not elements.
    GLint first;
    GLsizei count;
    int mode;
    GLuint texture;
  };
  // Kept between frames, so a settled frame draws without allocating.
  std::vector<FlatVertex> vertices;  // of every element of the frame, in drawing order
  std::vector<Batch> batches;
  std::vector<Canvas*> canvases;
  std::vector<Graphic*> graphics;  // of the canvas being gathered, in hierarchy order

  // Loads a picture on first use and answers from the cache afterwards. Failures are cached as 0
  // too, so a missing file is read and reported once rather than on every frame.
  GLuint Texture(const std::string& path) {
    auto it = textures.find(path);
    if (it != textures.end()) return it->second;
    GLuint id = 0;
    if (Resources::IsSafePath(path)) {
      int w = 0, h = 0, channels = 0;
      std::filesystem::path file = resourceRoot / (path + ".png");
      // The final 4 makes the decoder return four channels whatever the file holds, as the RGBA
      // upload below expects.
      unsigned char* pixels = stbi_load(file.c_str(), &w, &h, &channels, 4);
      if (pixels) {
        glGenTextures(1, &id);
        // This may happen while elements are being gathered; Flush binds the texture of each batch
        // itself, so the binding left here does not affect drawing.
        glBindTexture(GL_TEXTURE_2D, id);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        stbi_image_free(pixels);
      } else {
        Log::Warning(fmt::format("Texture {} cannot be read", file.string()));
      }
    }
    textures[path] = id;
    return id;
  }

  /// Ends an element whose vertices from `first` on were just added.
  void EndElement(size_t first, int mode, GLuint texture) {
    const auto count = static_cast<GLsizei>(vertices.size() - first);
    if (count == 0) return;
    // Without a texture the element falls back to plain colour, which also lets it merge with
    // other untextured neighbours.
    if (!texture) mode = 0;
    if (mode == 0) texture = 0;
    // Only the last batch is a candidate, because its vertices end exactly where the new ones
    // begin. Elements with textures A, B, A therefore make three batches; joining the two A's
    // would change the drawing order.
    if (!batches.empty() && batches.back().mode == mode && batches.back().texture == texture) {
      batches.back().count += count;
      return;
    }
    batches.push_back({static_cast<GLint>(first), count, mode, texture});
  }

  /// One upload for the whole interface, then a draw call per batch.
  void Flush() {
    if (!vertices.empty()) {
      glBindVertexArray(flatVao);
      glBindBuffer(GL_ARRAY_BUFFER, flatVbo);
      glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vertices.size() * sizeof(FlatVertex)), vertices.data(),
                   GL_STREAM_DRAW);
      for (const Batch& batch : batches) {
        glUniform1i(flatMode, batch.mode);
        glBindTexture(GL_TEXTURE_2D, batch.texture);
        glDrawArrays(GL_TRIANGLES, batch.first, batch.count);
      }
    }
    // Clearing keeps the vectors' capacity for the next frame.
    vertices.clear();
    batches.clear();
  }

  void AddGraphic(Graphic& graphic) {
    // Must come before the mesh is read, or a changed colour or rectangle would show its old
    // shape.
    graphic.Rebuild();
    const UIMesh& mesh = graphic.mesh();
    const size_t first = vertices.size();
    const RectTransform& rt = graphic.rectTransform();
    // Indices are expanded because Flush draws without an index buffer: a quad's four vertices
    // become six here.
    for (int index : mesh.indices) {
      const UIVertex& v = mesh.vertices.at(static_cast<size_t>(index));
      Vector3 p = rt.TransformPoint(v.position);
      // The mesh has v = 1 at the top, while the decoded picture's first row is its top and is
      // uploaded at v = 0, hence the flip.
      vertices.push_back({p.x, p.y, v.color.r, v.color.g, v.color.b, v.color.a, v.uv.x, 1 - v.uv.y});
    }
    GLuint texture = 0;
    if (auto* image = dynamic_cast<Image*>(&graphic); image && image->sprite() && !image->sprite()->texture.empty())
      texture = Texture(image->sprite()->texture);
    EndElement(first, 1, texture);
  }

  // Builds glyph quads straight from the string and does not use the element's mesh, so the dirty
  // flags play no part here.
  void AddText(const Text& text) {
    if (!hasFont || text.text().empty()) return;
    const RectTransform& rt = text.rectTransform();
    Rect r = rt.rect();
    // World space under a canvas is pixels, so the element's scale already holds the canvas's.
    const float unitsToPixels = std::abs(rt.lossyScale().y);
    const float pixelHeight = text.fontSize * unitsToPixels;
    const float scale = pixelHeight / kBakedPixelHeight;
    float width = 0;
    // Bytes are read as unsigned so that those above 127 fail the range check instead of turning
    // negative. The width must skip the same characters as the drawing loop, or centred and
    // right-aligned lines would shift.
    for (unsigned char c : text.text())
      if (c >= 32 && c < 128) width += glyphs[c - 32].xadvance * scale;
    const float across = text.alignment == TextAlignment::Left    ? r.x
                         : text.alignment == TextAlignment::Right ? r.x + r.width
                                                                  : r.x + r.width * 0.5f;
    // The alignment point is transformed first and the text width subtracted afterwards, because
    // the width is already in pixels.
    const Vector3 anchor = rt.TransformPoint({across, r.y + r.height * 0.5f, 0});
    const float startX = text.alignment == TextAlignment::Left    ? anchor.x
                         : text.alignment == TextAlignment::Right ? anchor.x - width
                                                                  : anchor.x - width * 0.5f;
    // Cap height is about 0.73 of the em; this puts capitals in the middle of the rectangle.
    const float baseline = anchor.y - pixelHeight * 0.36f;
    const size_t first = vertices.size();
    auto addLine = [&](float dx, float dy, Color c) {
      float penX = startX + dx;
      for (unsigned char ch : text.text()) {
        if (ch < 32 || ch >= 128) continue;
        const stbtt_bakedchar& g = glyphs[ch - 32];
        float x0 = penX + g.xoff * scale, x1 = x0 + static_cast<float>(g.x1 - g.x0) * scale;
        // Glyph offsets grow downwards from the baseline while y grows upwards here, so they are
        // subtracted: at scale 1, an offset of -50 and a height of 50 give a quad from the
        // baseline to 50 above it.
        float y0 = baseline + dy - (g.yoff + static_cast<float>(g.y1 - g.y0)) * scale;
        float y1 = baseline + dy - g.yoff * scale;
        float u0 = g.x0 / float(kAtlasSize), u1 = g.x1 / float(kAtlasSize);
        // The glyph's lower edge has the larger row number in the atlas, so the bottom vertices
        // take y1.
        float v0 = g.y1 / float(kAtlasSize), v1 = g.y0 / float(kAtlasSize);
        FlatVertex bl{x0, y0, c.r, c.g, c.b, c.a, u0, v0}, br{x1, y0, c.r, c.g, c.b, c.a, u1, v0},
            tr{x1, y1, c.r, c.g, c.b, c.a, u1, v1}, tl{x0, y1, c.r, c.g, c.b, c.a, u0, v1};
        vertices.insert(vertices.end(), {bl, br, tr, bl, tr, tl});
        penX += g.xadvance * scale;
      }
    };
    const float outline = text.outlineWidth * unitsToPixels;
    if (outline > 0) {
      // Eight shifted copies under the line make an outline that holds on any background.
      Color ink = text.outlineColor;
      // The outline fades with the text: a text alpha of 0.5 turns an outline alpha of 0.9 into
      // 0.45.
      ink.a *= text.color().a;
      for (int k = 0; k < 8; ++k) {
        // Steps of an eighth of a turn, in radians.
        const float angle = static_cast<float>(k) * 0.7853982f;
        addLine(std::cos(angle) * outline, std::sin(angle) * outline, ink);
      }
    }
    // Added after the outline copies so that it blends over them; all copies end up in the same
    // element and batch.
    addLine(0, 0, text.color());
    EndElement(first, 2, fontTexture);
  }
};

// Needs a current OpenGL context. A shader failure returns null, whereas a missing font only
// disables text and leaves the other graphics working.
std::unique_ptr<CanvasRenderer> CanvasRenderer::Create(const std::filesystem::path& resourceRoot) {
  auto state = std::make_unique<State>();
  state->resourceRoot = resourceRoot;
  state->flat = LinkGlProgram(kFlatVertex, kFlatFragment, "Canvas");
  if (!state->flat) {
    Log::Error("The interface shaders do not link; the canvas is not drawn");
    return nullptr;
  }
  state->flatMode = glGetUniformLocation(state->flat, "mode");
  state->flatScreen = glGetUniformLocation(state->flat, "screen");
  state->flatPicture = glGetUniformLocation(state->flat, "picture");
  glGenVertexArrays(1, &state->flatVao);
  glBindVertexArray(state->flatVao);
  glGenBuffers(1, &state->flatVbo);
  glBindBuffer(GL_ARRAY_BUFFER, state->flatVbo);
  glEnableVertexAttribArray(0);
  // The three attributes follow the field order of FlatVertex: position at float 0, colour at
  // float 2, texture coordinates at float 6. A change to that struct must be repeated here.
  glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, sizeof(FlatVertex), nullptr);
  glEnableVertexAttribArray(1);
  glVertexAttribPointer(1, 4, GL_FLOAT, GL_FALSE, sizeof(FlatVertex), reinterpret_cast<void*>(2 * sizeof(float)));
  glEnableVertexAttribArray(2);
  glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, sizeof(FlatVertex), reinterpret_cast<void*>(6 * sizeof(float)));
  glBindVertexArray(0);

  const std::filesystem::path fontFile = resourceRoot / kFontPath;
  auto font = ReadFileBytes(fontFile);
  if (font) {
    std::vector<unsigned char> atlas(static_cast<size_t>(kAtlasSize) * kAtlasSize);
    // A positive result means that all the characters fitted into the atlas; otherwise text stays
    // disabled.
    if (stbtt_BakeFontBitmap(font->data(), 0, kBakedPixelHeight, atlas.data(), kAtlasSize, kAtlasSize, 32, 96,
                             state->glyphs.data()) > 0) {
      glGenTextures(1, &state->fontTexture);
      glBindTexture(GL_TEXTURE_2D, state->fontTexture);
      glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
      // One byte of coverage per pixel, stored in the red channel that shader mode 2 reads as
      // alpha.
      glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, kAtlasSize, kAtlasSize, 0, GL_RED, GL_UNSIGNED_BYTE, atlas.data());
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
      state->hasFont = true;
    }
  }
  if (!state->hasFont)
    Log::Warning(fmt::format("Font {} cannot be read; interface text is not drawn", fontFile.string()));
  return std::unique_ptr<CanvasRenderer>(new CanvasRenderer(std::move(state)));
}

CanvasRenderer::CanvasRenderer(std::unique_ptr<State> state) : state_(std::move(state)) {}
CanvasRenderer::~CanvasRenderer() = default;

// Depth testing is left off and blending on afterwards, so a later pass that needs other settings
// has to set them itself.
void CanvasRenderer::Draw(Scene& scene, int width, int height) {
  State& s = *state_;
  glDisable(GL_DEPTH_TEST);
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  glUseProgram(s.flat);
  // World positions under a canvas are divided by this size, so it has to be in the same pixels.
  glUniform2f(s.flatScreen, static_cast<float>(width), static_cast<float>(height));
  glActiveTexture(GL_TEXTURE0);
  glUniform1i(s.flatPicture, 0);
  s.canvases.clear();
  for (Component* c : scene.Registered<Canvas>())
    if (!c->destroyPending()) s.canvases.push_back(static_cast<Canvas*>(c));
  // An insertion sort keeps equal orders in creation order, as a stable sort does, with no buffer.
  for (size_t i = 1; i < s.canvases.size(); ++i)
    for (size_t j = i; j > 0 && s.canvases[j]->sortingOrder < s.canvases[j - 1]->sortingOrder; --j)
      std::swap(s.canvases[j], s.canvases[j - 1]);
  for (Canvas* canvas : s.canvases) {
    s.graphics.clear();
    CollectGraphics(canvas->object(), s.graphics);
    for (Graphic* graphic : s.graphics) {
      // The walk also enters canvases nested below this one. Their graphics report the nearer
      // canvas and are skipped here, so each is drawn in its own canvas's turn and not twice.
      if (!graphic->isActiveAndEnabled() || graphic->canvas() != canvas) continue;
      if (auto* text = dynamic_cast<Text*>(graphic))
        s.AddText(*text);
      else
        s.AddGraphic(*graphic);
    }
  }
  s.Flush();
  glBindVertexArray(0);
}

}  // namespace engine
