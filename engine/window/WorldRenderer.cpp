#include "engine/window/WorldRenderer.h"

#define GL_GLEXT_PROTOTYPES 1
#include <GL/glcorearb.h>

#include "engine/app/Engine.h"
#include "engine/core/Log.h"
#include "engine/window/GlProgram.h"
#include "engine/render/Camera.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/RenderSystem.h"
#include "engine/render/Renderer.h"
#include "engine/render/ViewVolume.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneObject.h"
#include "engine/scene/Transform.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>
#include <string>
#include <vector>

namespace engine {
namespace {

constexpr float kTau = 6.2831853f;

struct Vertex {
  float px, py, pz, nx, ny, nz;
  // How far the vertex moves along y per unit of the instance's stretch: the two halves of a
  // capsule move apart by its straight length, so one mesh draws every capsule with round ends.
  float stretch;
};

/// What one instance of a mesh carries: the rows of its 3x4 model matrix, its colour, and
/// (mode, stretch, unused...) where mode picks the surface: 0 lit, 1 unlit, 2 soft shadow, 3 lawn.
struct Instance {
  float rows[12];
  float color[4];
  float params[4];
};

enum Mode { kLit = 0, kUnlit = 1, kShadow = 2, kLawn = 3 };

/// Mesh kinds: the primitive shapes, then the flat disc the shadows are drawn with. Each kind has
/// kDetailLevels slots; the shapes without coarser versions use their first.
constexpr int kDisc = kPrimitiveShapeCount;
constexpr int kMeshKinds = kPrimitiveShapeCount + 1;
constexpr int kMeshSlots = kMeshKinds * kDetailLevels;

bool HasDetailLevels(int kind) { return kind != static_cast<int>(PrimitiveShape::Box) && kind != kDisc; }

/// Rings (pole to pole) and segments (around) of a round mesh at each detail level.
constexpr int kRings[kDetailLevels] = {7, 5, 3};
constexpr int kSegments[kDetailLevels] = {12, 8, 6};

struct Mesh {
  GLuint vao = 0, vbo = 0, ebo = 0;
  GLsizei count = 0;
};

struct Geometry {
  std::vector<Vertex> vertices;
  std::vector<unsigned> indices;
  void Add(Vector3 p, Vector3 n, float stretch = 0) {
    vertices.push_back({p.x, p.y, p.z, n.x, n.y, n.z, stretch});
  }
  unsigned next() const { return static_cast<unsigned>(vertices.size()); }
  /// Quads between consecutive rows of `segments + 1` vertices each, from `first` on.
  void Strip(unsigned first, int rows, int segments) {
    for (int r = 0; r + 1 < rows; ++r)
      for (int s = 0; s < segments; ++s) {
        unsigned a = first + static_cast<unsigned>(r * (segments + 1) + s), b = a + static_cast<unsigned>(segments) + 1;
        indices.insert(indices.end(), {a, a + 1, b, b, a + 1, b + 1});
      }
  }
  /// A flat fan closing a ring at height y; `up` says which way it faces.
  void Cap(float y, bool up, int segments) {
    const Vector3 n{0, up ? 1.0f : -1.0f, 0};
    unsigned centre = next();
    Add({0, y, 0}, n);
    for (int s = 0; s <= segments; ++s) {
      float theta = kTau * static_cast<float>(s) / static_cast<float>(segments);
      Add({0.5f * std::cos(theta), y, 0.5f * std::sin(theta)}, n);
    }
    for (unsigned s = 0; s < static_cast<unsigned>(segments); ++s) {
      if (up)
        indices.insert(indices.end(), {centre, centre + 2 + s, centre + 1 + s});
      else
        indices.insert(indices.end(), {centre, centre + 1 + s, centre + 2 + s});
    }
  }
};

void Fill(Instance& instance, Vector3 t, Quaternion q, Vector3 s, Color color, float mode, float stretch) {
  const Vector3 x = q * Vector3{s.x, 0, 0}, y = q * Vector3{0, s.y, 0}, z = q * Vector3{0, 0, s.z};
  const float rows[12] = {x.x, y.x, z.x, t.x, x.y, y.y, z.y, t.y, x.z, y.z, z.z, t.z};
  std::copy(std::begin(rows), std::end(rows), instance.rows);
  instance.color[0] = color.r;
  instance.color[1] = color.g;
  instance.color[2] = color.b;
  instance.color[3] = color.a;
  instance.params[0] = mode;
  instance.params[1] = stretch;
  instance.params[2] = instance.params[3] = 0;
}

Color Times(Color a, Color b) { return {a.r * b.r, a.g * b.g, a.b * b.b, a.a * b.a}; }

// Every mesh is one unit across (diameter or edge) and centred on its origin, so a size scales it.

Geometry Cube() {
  Geometry g;
  const float n[6][3] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
  for (auto& face : n) {
    Vector3 normal{face[0], face[1], face[2]};
    Vector3 u = std::abs(normal.y) > 0.5f ? Vector3{1, 0, 0} : Vector3{0, 1, 0};
    Vector3 w = Vector3::Cross(normal, u);
    unsigned base = g.next();
    for (auto [a, b] : {std::pair{-1, -1}, {1, -1}, {1, 1}, {-1, 1}})
      g.Add(normal * 0.5f + u * (0.5f * static_cast<float>(a)) + w * (0.5f * static_cast<float>(b)), normal);
    g.indices.insert(g.indices.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
  }
  return g;
}

/// Rows of a sphere of diameter 1 from latitude `fromRing` to `toRing` of `rings` (0 the top pole),
/// each vertex moved by `stretch`; the dome is stretched to twice its height, its normals leaning to match.
void SphereRows(Geometry& g, int fromRing, int toRing, int rings, int segments, float stretch, bool dome) {
  const unsigned first = g.next();
  for (int r = fromRing; r <= toRing; ++r) {
    float phi = kTau * 0.5f * static_cast<float>(r) / static_cast<float>(rings);
    for (int s = 0; s <= segments; ++s) {
      float theta = kTau * static_cast<float>(s) / static_cast<float>(segments);
      Vector3 n{std::sin(phi) * std::cos(theta), std::cos(phi), std::sin(phi) * std::sin(theta)};
      Vector3 p = n * 0.5f;
      if (dome) p = {p.x, n.y - 0.5f, p.z};
      g.Add(p, dome ? Vector3{n.x, n.y * 0.5f, n.z}.normalized() : n, stretch);
    }
  }
  g.Strip(first, toRing - fromRing + 1, segments);
}

Geometry Sphere(int level) {
  Geometry g;
  SphereRows(g, 0, kRings[level], kRings[level], kSegments[level], 0, false);
  return g;
}

/// The upper half of a sphere standing on its flat cut, one unit high.
Geometry Dome(int level) {
  Geometry g;
  const int half = (kRings[level] + 1) / 2;
  SphereRows(g, 0, half, half * 2, kSegments[level], 0, true);
  g.Cap(-0.5f, false, kSegments[level]);
  return g;
}

/// A ball of diameter 1 cut at its equator; the halves move apart with the instance's stretch, and
/// the band between them is the capsule's straight part.
Geometry Capsule(int level) {
  Geometry g;
  const int half = (kRings[level] + 1) / 2, segments = kSegments[level];
  SphereRows(g, 0, half, half * 2, segments, 1, false);
  const unsigned equator = g.next() - static_cast<unsigned>(segments) - 1;
  SphereRows(g, half, half * 2, half * 2, segments, -1, false);
  g.Strip(equator, 2, segments);
  return g;
}

/// A closed cylinder (top diameter 1) or cone (top diameter 0), one unit high along y.
Geometry Round(bool cone, int level) {
  Geometry g;
  const int segments = kSegments[level];
  const float top = cone ? 0.0f : 0.5f;
  // The side leans in by the cone's slope, which tilts its normals up.
  const float rise = cone ? 0.5f : 0.0f;
  for (int s = 0; s <= segments; ++s) {
    float theta = kTau * static_cast<float>(s) / static_cast<float>(segments);
    float x = std::cos(theta), z = std::sin(theta);
    Vector3 n = Vector3{x, rise, z}.normalized();
    g.Add({x * 0.5f, -0.5f, z * 0.5f}, n);
    g.Add({x * top, 0.5f, z * top}, n);
  }
  for (unsigned s = 0; s < static_cast<unsigned>(segments); ++s) {
    unsigned a = s * 2;
    g.indices.insert(g.indices.end(), {a, a + 1, a + 2, a + 2, a + 1, a + 3});
  }
  g.Cap(-0.5f, false, segments);
  if (!cone) g.Cap(0.5f, true, segments);
  return g;
}

/// A flat disc facing up, one unit across.
Geometry Disc() {
  Geometry g;
  const int segments = 16;
  g.Add({0, 0, 0}, {0, 1, 0});
  for (int s = 0; s <= segments; ++s) {
    float theta = kTau * static_cast<float>(s) / segments;
    g.Add({0.5f * std::cos(theta), 0, 0.5f * std::sin(theta)}, {0, 1, 0});
  }
  for (unsigned s = 0; s < static_cast<unsigned>(segments); ++s) g.indices.insert(g.indices.end(), {0, s + 2, s + 1});
  return g;
}

Mesh Upload(const Geometry& g, GLuint instanceBuffer) {
  Mesh mesh;
  glGenVertexArrays(1, &mesh.vao);
  glBindVertexArray(mesh.vao);
  glGenBuffers(1, &mesh.vbo);
  glBindBuffer(GL_ARRAY_BUFFER, mesh.vbo);
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(g.vertices.size() * sizeof(Vertex)), g.vertices.data(),
               GL_STATIC_DRAW);
  glGenBuffers(1, &mesh.ebo);
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, mesh.ebo);
  glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(g.indices.size() * sizeof(unsigned)),
               g.indices.data(), GL_STATIC_DRAW);
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(Vertex), nullptr);
  glEnableVertexAttribArray(1);
  glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, sizeof(Vertex), reinterpret_cast<void*>(3 * sizeof(float)));
  glEnableVertexAttribArray(7);
  glVertexAttribPointer(7, 1, GL_FLOAT, GL_FALSE, sizeof(Vertex), reinterpret_cast<void*>(6 * sizeof(float)));
  glBindBuffer(GL_ARRAY_BUFFER, instanceBuffer);
  for (GLuint a = 2; a <= 6; ++a) {
    glEnableVertexAttribArray(a);
    glVertexAttribDivisor(a, 1);
  }
  mesh.count = static_cast<GLsizei>(g.indices.size());
  glBindVertexArray(0);
  return mesh;
}

// The world is drawn by three programs, each doing only its own surface's work: on a software
// rasteriser the fragment program is the costly part of a multisampled frame, so what can be worked
// out per vertex is. They share the instance layout and the placing of a vertex.
const char* kInstanceHeader = R"(#version 330 core
layout(location = 0) in vec3 position;
layout(location = 1) in vec3 normal;
layout(location = 2) in vec4 row0;
layout(location = 3) in vec4 row1;
layout(location = 4) in vec4 row2;
layout(location = 5) in vec4 color;
layout(location = 6) in vec4 params;
layout(location = 7) in float stretch;
uniform mat4 viewProjection;
uniform vec3 eye;
uniform vec3 sunDirection;
uniform vec3 fogColor;
uniform vec2 fogRange;
mat4 Model() { return transpose(mat4(row0, row1, row2, vec4(0.0, 0.0, 0.0, 1.0))); }
vec3 Placed() { return position + vec3(0.0, stretch * params.y, 0.0); }
float Fog(vec3 world) {
  float f = clamp((distance(eye, world) - fogRange.x) / (fogRange.y - fogRange.x), 0.0, 1.0);
  return f * f;
}
)";

// Shapes: lit (mode 0) or unlit (1) at each vertex, fogged, so each fragment only takes its colour.
const char* kShapeVertex = R"(
out vec4 shade;
void main() {
  mat4 model = Model();
  vec4 world = model * vec4(Placed(), 1.0);
  vec3 lit = color.rgb;
  if (int(params.x + 0.5) != 1) {
    // Normals of a scaled shape: the model is a turn times a scale, whose inverse transpose is the
    // turn times the inverse scale, so divide by each axis's squared length.
    mat3 axes = mat3(model);
    vec3 squared = vec3(dot(axes[0], axes[0]), dot(axes[1], axes[1]), dot(axes[2], axes[2]));
    vec3 n = normalize(axes * (normal / max(squared, vec3(1e-8))));
    float sun = max(dot(n, sunDirection), 0.0);
    vec3 sky = mix(vec3(0.42, 0.40, 0.38), vec3(0.62, 0.66, 0.74), n.y * 0.5 + 0.5);
    vec3 toEye = normalize(eye - world.xyz);
    float rim = pow(1.0 - max(dot(n, toEye), 0.0), 3.0) * 0.18;
    lit = color.rgb * (sky + vec3(1.0, 0.96, 0.88) * sun * 0.72) + rim;
  }
  shade = vec4(mix(lit, fogColor, Fog(world.xyz)), color.a);
  gl_Position = viewProjection * world;
})";

const char* kShapeFragment = R"(#version 330 core
in vec4 shade;
out vec4 fragColor;
void main() { fragColor = shade; })";

// The lawn faces up, so its light is the same everywhere and comes with the colour; its pattern and
// fog change across one face and are worked out per fragment.
const char* kLawnVertex = R"(
out vec3 worldPosition;
out vec3 base;
void main() {
  vec4 world = Model() * vec4(Placed(), 1.0);
  worldPosition = world.xyz;
  base = color.rgb * (vec3(0.62, 0.66, 0.74) + vec3(1.0, 0.96, 0.88) * max(sunDirection.y, 0.0) * 0.72);
  gl_Position = viewProjection * world;
})";

const char* kLawnFragment = R"(#version 330 core
in vec3 worldPosition;
in vec3 base;
uniform vec3 eye;
uniform vec3 fogColor;
uniform vec2 fogRange;
out vec4 fragColor;
void main() {
  // Mown stripes four units wide and a faint checker of tiles, so motion over the lawn shows.
  vec2 cell = worldPosition.xz / 8.0;
  float stripe = smoothstep(0.46, 0.54, abs(fract(cell.y) - 0.5) * 2.0);
  float tile = smoothstep(0.46, 0.54, abs(fract(cell.x) - 0.5) * 2.0);
  float fog = clamp((distance(eye, worldPosition) - fogRange.x) / (fogRange.y - fogRange.x), 0.0, 1.0);
  fragColor = vec4(mix(base * (0.88 + 0.14 * stripe + 0.04 * tile), fogColor, fog * fog), 1.0);
})";

// Soft shadow discs: dark in the middle, gone at the rim.
const char* kShadowVertex = R"(
out vec2 across;
out float strength;
void main() {
  across = position.xz * 2.0;
  strength = color.a;
  gl_Position = viewProjection * (Model() * vec4(Placed(), 1.0));
})";

const char* kShadowFragment = R"(#version 330 core
in vec2 across;
in float strength;
out vec4 fragColor;
void main() { fragColor = vec4(0.05, 0.08, 0.04, strength * (1.0 - smoothstep(0.35, 1.0, length(across)))); })";

const char* kRibbonVertex = R"(#version 330 core
layout(location = 0) in vec3 position;
layout(location = 1) in vec4 color;
uniform mat4 viewProjection;
out vec4 vertexColor;
void main() {
  vertexColor = color;
  gl_Position = viewProjection * vec4(position, 1.0);
})";

const char* kRibbonFragment = R"(#version 330 core
in vec4 vertexColor;
out vec4 fragColor;
void main() { fragColor = vertexColor; })";

struct RibbonVertex {
  float x, y, z, r, g, b, a;
};

/// Column-major view-projection of a camera looking along its +z with y up.
std::array<float, 16> ViewProjection(Vector3 eye, Quaternion rotation, float fovDegrees, float aspect, float nearPlane,
                                     float farPlane) {
  const Quaternion inv = Quaternion::Inverse(rotation);
  const Vector3 x = inv * Vector3{1, 0, 0}, y = inv * Vector3{0, 1, 0}, z = inv * Vector3{0, 0, 1};
  const Vector3 t = inv * (eye * -1.0f);
  // View rows: camera-space x, y, z of a world point.
  const float view[3][4] = {{x.x, y.x, z.x, t.x}, {x.y, y.y, z.y, t.y}, {x.z, y.z, z.z, t.z}};
  const float f = 1.0f / std::tan(fovDegrees * 0.5f * Deg2Rad);
  const float a = (farPlane + nearPlane) / (farPlane - nearPlane), b = -2 * farPlane * nearPlane / (farPlane - nearPlane);
  std::array<float, 16> m{};
  for (int c = 0; c < 4; ++c) {
    m[static_cast<size_t>(c * 4 + 0)] = f / aspect * view[0][c];
    m[static_cast<size_t>(c * 4 + 1)] = f * view[1][c];
    // Depth grows with camera-space z (forward); clip w is that z.
    m[static_cast<size_t>(c * 4 + 2)] = a * view[2][c] + (c == 3 ? b : 0);
    m[static_cast<size_t>(c * 4 + 3)] = view[2][c];
  }
  return m;
}

}  // namespace

/// A world program and its uniforms, looked up once when it is linked.
struct WorldProgram {
  GLuint id = 0;
  GLint viewProjection = -1, eye = -1, sunDirection = -1, fogColor = -1, fogRange = -1;

  bool Link(const char* vertex, const char* fragment, const char* what) {
    const std::string source = std::string(kInstanceHeader) + vertex;
    id = LinkGlProgram(source.c_str(), fragment, what);
    if (!id) return false;
    viewProjection = glGetUniformLocation(id, "viewProjection");
    eye = glGetUniformLocation(id, "eye");
    sunDirection = glGetUniformLocation(id, "sunDirection");
    fogColor = glGetUniformLocation(id, "fogColor");
    fogRange = glGetUniformLocation(id, "fogRange");
    return true;
  }
};

struct WorldRenderer::State {
  WorldProgram shapes, lawn, shadows;
  GLuint ribbon = 0;
  GLint ribbonViewProjection = -1;
  GLuint instanceBuffer = 0;
  size_t instanceCapacity = 0;
  GLuint ribbonVao = 0, ribbonBuffer = 0;
  size_t ribbonCapacity = 0;
  std::array<Mesh, kMeshSlots> meshes;
  /// One pass's instances in the order they were collected, each with its mesh slot, put in slot
  /// order (keeping the order within a slot) when drawn. The lists grow with the pass's whole count,
  /// which settles; a list per slot would reach a new peak whenever particles or detail levels shift.
  struct Bucket {
    std::vector<Instance> instances;
    std::vector<unsigned char> slots;
    std::array<size_t, kMeshSlots> counts{};
    void Clear() {
      instances.clear();
      slots.clear();
      counts.fill(0);
    }
    void Reserve(size_t n) {
      instances.reserve(n);
      slots.reserve(n);
    }
  };
  static_assert(kMeshSlots <= 256, "a slot is kept in a byte");
  // Solid instances, the lawn (after the solids), see-through ones (after both), and the screen-space ones.
  Bucket solid, ground, blended, overlay;
  // The view being collected for: what lies outside it is left out, and small round things get coarse meshes.
  std::optional<ViewVolume> view;
  // A bucket's instances in slot order, as uploaded.
  std::vector<Instance> sorted;
  std::vector<RibbonVertex> ribbons;
  // Multisampled target, resolved into the window's framebuffer.
  GLuint msFramebuffer = 0, msColor = 0, msDepth = 0;
  int msWidth = 0, msHeight = 0;
  int samples = 4;
  bool multisample = true;
  int drawCalls = 0, instances = 0;
  // The first frame is drawn without multisampling: the window shows sooner, and the multisampled
  // target (its memory and the rasteriser's code for it) is made for the second.
  int framesDrawn = 0;

  const Color fog{0.70f, 0.80f, 0.72f, 1};

  void Push(Bucket& bucket, int kind, Vector3 t, Quaternion q, Vector3 s, Color color, float mode,
            float stretch = 0) {
    int level = 0;
    if (view) {
      // Every mesh fits in a unit box, so half the scaled box's diagonal bounds it (a capsule's
      // halves move apart by its stretch).
      const float radius = 0.5f * Vector3{s.x, s.y * (1 + 2 * stretch), s.z}.magnitude();
      if (!view->Touches(t, radius)) return;
      if (HasDetailLevels(kind)) level = DetailLevelFor(view->PixelsAcross(t, 2 * radius));
    }
    const int slot = kind * kDetailLevels + level;
    bucket.instances.emplace_back();
    Fill(bucket.instances.back(), t, q, s, color, mode, stretch);
    bucket.slots.push_back(static_cast<unsigned char>(slot));
    ++bucket.counts[static_cast<size_t>(slot)];
  }

  Bucket& BucketFor(Color color) { return color.a < 0.999f ? blended : solid; }

  void PushShape(PrimitiveShape shape, Vector3 center, Quaternion q, Vector3 size, Color color, float mode) {
    // The lawn fills the screen: drawn after the solids, it is shaded only where nothing stands.
    auto& bucket = mode == static_cast<float>(kLawn) && color.a >= 0.999f ? ground : BucketFor(color);
    if (shape != PrimitiveShape::Capsule) {
      Push(bucket, static_cast<int>(shape), center, q, size, color, mode);
      return;
    }
    // A capsule: a ball whose halves move apart by its straight length, so its ends stay round
    // however long it is. In the mesh's units (y scaled by the diameter) each half moves by
    // half that length over the diameter.
    const float diameter = std::min(size.x, size.z);
    const float body = std::max(0.0f, size.y - diameter);
    Push(bucket, static_cast<int>(PrimitiveShape::Capsule), center, q, {size.x, diameter, size.z}, color, mode,
         diameter > 1e-6f ? body * 0.5f / diameter : 0.0f);
  }

  void PushLimb(Vector3 a, Vector3 b, float radius, Color color) {
    Vector3 axis = b - a;
    float length = axis.magnitude();
    if (length < 1e-4f) {
      PushShape(PrimitiveShape::Sphere, a, Quaternion::identity(), Vector3::one() * (radius * 2), color, kLit);
      return;
    }
    PushShape(PrimitiveShape::Capsule, (a + b) * 0.5f, Quaternion::FromToRotation(Vector3::up(), axis / length),
              {radius * 2, length + radius * 2, radius * 2}, color, kLit);
  }

  void PushShadow(Vector3 at, float radius) {
    // Fainter and wider as the body rises off the ground.
    const float height = std::max(0.0f, at.y);
    const float alpha = 0.55f / (1 + height * 0.35f);
    const float size = radius * 2 * (1 + height * 0.08f);
    Push(blended, kDisc, {at.x, 0.02f, at.z}, Quaternion::identity(), {size, 1, size}, {0, 0, 0, alpha}, kShadow);
  }

  void CollectMesh(const MeshRenderer& mesh) {
    const Transform& t = mesh.transform();
    const auto& material = mesh.material();
    const float mode = !material ? kLit
                       : material->unlit ? kUnlit
                       : material->pattern == Material::Pattern::Lawn ? kLawn
                                                                      : kLit;
    PushShape(mesh.shape, t.TransformPoint(mesh.center), t.rotation(), Vector3::Scale(t.lossyScale(), mesh.size),
              mesh.color(), mode);
  }

  void CollectSkin(const SkinnedMeshRenderer& skin) {
    const auto& material = skin.material();
    const Color own = skin.color();
    const bool wholeTint = material && material->tintsWholeModel;
    if (const Transform* root = skin.rootBone.get(); root && skin.shadowRadius > 0)
      PushShadow(root->position(), skin.shadowRadius);
    if (!skin.model) {
      // No model: a limb from each bone to its parent bone.
      for (const auto& ref : skin.bones) {
        const Transform* bone = ref.get();
        if (!bone || !bone->parent()) continue;
        const Transform* parent = bone->parent();
        const bool parentIsBone = std::any_of(skin.bones.begin(), skin.bones.end(),
                                              [&](const Ref<Transform>& b) { return b.get() == parent; });
        if (parentIsBone) PushLimb(parent->position(), bone->position(), skin.thickness, own);
      }
      return;
    }
    const auto& bones = skin.bones;
    auto boneAt = [&](int index) -> const Transform* {
      return index >= 0 && static_cast<size_t>(index) < bones.size() ? bones[static_cast<size_t>(index)].get() : nullptr;
    };
    bool hasHeading = false;
    Quaternion heading;
    if (const Transform *from = boneAt(skin.headingFrom), *to = boneAt(skin.headingTo); from && to) {
      Vector3 line = to->position() - from->position();
      line.y = 0;
      if (line.magnitude() > 1e-4f) {
        heading = Quaternion::LookRotation(line.normalized());
        hasHeading = true;
      }
    }
    const float scale = skin.scale;
    for (const SkinPart& part : skin.model->parts) {
      const Transform* bone = boneAt(part.bone);
      if (!bone) continue;
      const Quaternion frame = hasHeading && !part.ownTurn ? heading : bone->rotation();
      const Vector3 pivot = bone->position() + frame * (part.position * scale);
      Color color = part.tinted || wholeTint ? Times(part.color, own) : part.color;
      color.a = part.color.a;
      if (part.reach >= 0) {
        // A part that spans to a missing bone (a rider without a weapon) is left out.
        const Transform* target = boneAt(part.reach);
        if (!target) continue;
        const Quaternion targetFrame = hasHeading && !part.ownTurn ? heading : target->rotation();
        const Vector3 end = target->position() + targetFrame * (part.reachPoint * scale);
        const Vector3 gap = part.ReachSpan(pivot, end, scale);
        const float length = gap.magnitude();
        if (length < 1e-4f) continue;
        const Quaternion along = Quaternion::FromToRotation(Vector3::up(), gap / length);
        PushShape(part.shape, pivot + gap * 0.5f, along,
                  {part.size.x * scale, length + (part.shape == PrimitiveShape::Capsule ? part.size.x * scale : 0),
                   part.size.z * scale},
                  color, kLit);
        continue;
      }
      Quaternion turn = frame * part.rotation;
      if (part.swing != 0 && skin.swingAmount != 0) {
        const float angle = part.swing * skin.swingAmount * std::sin(skin.swingCycle + part.swingPhase * Deg2Rad);
        turn = turn * Quaternion::AngleAxis(angle, Vector3::right());
      }
      PushShape(part.shape, pivot + turn * (part.center * scale), turn, part.size * scale, color, kLit);
    }
  }

  void CollectParticles(const ParticleSystem& burst, const Camera& camera, float aspect) {
    const auto& material = burst.material();
    const float mode = material && !material->unlit ? kLit : kUnlit;
    const bool screen = burst.space == ParticleSystem::Space::Screen;
    const Transform& ct = camera.transform();
    const float tanV = std::tan(camera.fieldOfView() * 0.5f * Deg2Rad), tanH = tanV * aspect;
    for (const auto& p : burst.particles()) {
      if (p.age >= p.life) continue;
      const float t = p.age / p.life;
      float size = burst.startSize + (burst.endSize - burst.startSize) * t;
      Color color = p.color;
      // The last fifth fades out.
      color.a *= std::min(1.0f, (1 - t) * 5);
      Vector3 at = p.position;
      if (screen) {
        // Hidden under the top bar, fading in over a twentieth of the screen below it.
        if (burst.screenTop > 0) color.a *= Clamp01(((1 - p.position.y) * 0.5f - burst.screenTop) * 20);
        if (color.a <= 0) continue;
        // Camera-relative: x and y span the view at a depth of a few units.
        const float depth = 4 + p.position.z * 2;
        at = ct.position() + ct.rotation() * Vector3{p.position.x * tanH * depth, p.position.y * tanV * depth, depth};
        size *= depth / 4;
        Push(overlay, static_cast<int>(burst.shape), at, ct.rotation() * p.rotation,
             {size, size * 0.12f, size * 0.7f}, color, mode);
        continue;
      }
      Push(BucketFor(color), static_cast<int>(burst.shape), at, p.rotation, Vector3::one() * size, color, mode);
    }
  }

  void CollectTrail(const TrailRenderer& trail, Vector3 eyePosition) {
    const int n = trail.pointCount();
    if (n < 2) return;
    const Color c = trail.color();
    auto side = [&](int i) {
      const int j = std::min(i + 1, n - 1), k = std::max(i - 1, 0);
      const Vector3 along = trail.PointAt(k).position - trail.PointAt(j).position;
      const Vector3 toEye = eyePosition - trail.PointAt(i).position;
      return Vector3::Cross(along, toEye).normalized();
    };
    for (int i = 0; i + 1 < n; ++i) {
      const float t0 = trail.PointAt(i).age / trail.duration, t1 = trail.PointAt(i + 1).age / trail.duration;
      const Vector3 p0 = trail.PointAt(i).position, p1 = trail.PointAt(i + 1).position;
      const Vector3 s0 = side(i) * (trail.width * 0.5f * (1 - t0)), s1 = side(i + 1) * (trail.width * 0.5f * (1 - t1));
      const float a0 = c.a * (1 - t0), a1 = c.a * (1 - t1);
      const RibbonVertex v[6] = {{(p0 - s0).x, (p0 - s0).y, (p0 - s0).z, c.r, c.g, c.b, a0},
                                 {(p0 + s0).x, (p0 + s0).y, (p0 + s0).z, c.r, c.g, c.b, a0},
                                 {(p1 + s1).x, (p1 + s1).y, (p1 + s1).z, c.r, c.g, c.b, a1},
                                 {(p0 - s0).x, (p0 - s0).y, (p0 - s0).z, c.r, c.g, c.b, a0},
                                 {(p1 + s1).x, (p1 + s1).y, (p1 + s1).z, c.r, c.g, c.b, a1},
                                 {(p1 - s1).x, (p1 - s1).y, (p1 - s1).z, c.r, c.g, c.b, a1}};
      ribbons.insert(ribbons.end(), std::begin(v), std::end(v));
    }
  }

  /// One instance of no size, which covers no pixel, unless the slot has one: drawing it makes the
  /// driver build its code for the pass's state with the slot's program.
  static void PushNothing(Bucket& bucket, int slot) {
    if (bucket.counts[static_cast<size_t>(slot)] > 0) return;
    bucket.instances.emplace_back();
    Fill(bucket.instances.back(), Vector3::zero(), Quaternion::identity(), Vector3::zero(), {0, 0, 0, 0}, kUnlit, 0);
    bucket.slots.push_back(static_cast<unsigned char>(slot));
    ++bucket.counts[static_cast<size_t>(slot)];
  }

  /// The driver builds its code for a pass's state at the pass's first draw, which for some passes
  /// comes late and in view of the player: the first dust, trail or confetti. So every pass and
  /// program draws at least nothing once, early.
  void PrimePasses() {
    PushNothing(solid, 0);
    PushNothing(ground, 0);
    PushNothing(blended, 0);
    PushNothing(blended, kDisc * kDetailLevels);
    PushNothing(overlay, 0);
    if (ribbons.empty()) ribbons.insert(ribbons.end(), 3, RibbonVertex{});
  }

  void Clear() {
    for (auto* bucket : {&solid, &ground, &blended, &overlay}) bucket->Clear();
    ribbons.clear();
  }

  /// Uploads a bucket's instances in slot order into the one instance buffer and draws each slot
  /// with one call: the shadow discs with their program, everything else with `program`.
  void DrawBucket(const Bucket& bucket, const WorldProgram& program) {
    if (bucket.instances.empty()) return;
    std::array<size_t, kMeshSlots> next{};
    for (size_t slot = 0, first = 0; slot < next.size(); first += bucket.counts[slot], ++slot) next[slot] = first;
    // Grown by doubling: resize alone fits a list shrunk by a smaller bucket to the exact count.
    if (sorted.capacity() < bucket.instances.size())
      sorted.reserve(std::max(bucket.instances.size(), 2 * sorted.capacity()));
    sorted.resize(bucket.instances.size());
    for (size_t i = 0; i < bucket.instances.size(); ++i) sorted[next[bucket.slots[i]]++] = bucket.instances[i];
    glBindBuffer(GL_ARRAY_BUFFER, instanceBuffer);
    const size_t bytes = sorted.size() * sizeof(Instance);
    if (bytes > instanceCapacity) {
      instanceCapacity = std::max(bytes, instanceCapacity * 2);
      glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(instanceCapacity), nullptr, GL_STREAM_DRAW);
    }
    glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(bytes), sorted.data());
    size_t first = 0;
    for (size_t kind = 0; kind < kMeshSlots; ++kind) {
      const size_t count = bucket.counts[kind];
      if (count == 0) continue;
      const Mesh& mesh = meshes[kind];
      glUseProgram(kind / kDetailLevels == static_cast<size_t>(kDisc) ? shadows.id : program.id);
      glBindVertexArray(mesh.vao);
      const size_t base = first * sizeof(Instance);
      for (GLuint a = 0; a < 5; ++a)
        glVertexAttribPointer(2 + a, 4, GL_FLOAT, GL_FALSE, sizeof(Instance),
                              reinterpret_cast<void*>(base + a * 4 * sizeof(float)));
      glDrawElementsInstanced(GL_TRIANGLES, mesh.count, GL_UNSIGNED_INT, nullptr, static_cast<GLsizei>(count));
      ++drawCalls;
      instances += static_cast<int>(count);
      first += count;
    }
  }

  void DrawRibbons(const std::array<float, 16>& vp) {
    if (ribbons.empty()) return;
    glUseProgram(ribbon);
    glUniformMatrix4fv(ribbonViewProjection, 1, GL_FALSE, vp.data());
    glBindVertexArray(ribbonVao);
    glBindBuffer(GL_ARRAY_BUFFER, ribbonBuffer);
    const size_t bytes = ribbons.size() * sizeof(RibbonVertex);
    if (bytes > ribbonCapacity) {
      ribbonCapacity = std::max(bytes, ribbonCapacity * 2);
      glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(ribbonCapacity), nullptr, GL_STREAM_DRAW);
    }
    glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(bytes), ribbons.data());
    glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(ribbons.size()));
    ++drawCalls;
  }

  /// Sets this frame's view and light in every world program.
  void SetView(const std::array<float, 16>& vp, Vector3 eyePosition) {
    const Vector3 sun = Vector3{0.35f, 0.85f, -0.4f}.normalized();
    for (const WorldProgram* p : {&shapes, &lawn, &shadows}) {
      glUseProgram(p->id);
      glUniformMatrix4fv(p->viewProjection, 1, GL_FALSE, vp.data());
      glUniform3f(p->eye, eyePosition.x, eyePosition.y, eyePosition.z);
      glUniform3f(p->sunDirection, sun.x, sun.y, sun.z);
      glUniform3f(p->fogColor, fog.r, fog.g, fog.b);
      glUniform2f(p->fogRange, 28.0f, 95.0f);
    }
  }

  /// Binds the multisampled target, made or resized as needed; false when the context has none.
  bool BindMultisampled(int width, int height) {
    if (!multisample) return false;
    if (msFramebuffer && (msWidth != width || msHeight != height)) {
      glDeleteFramebuffers(1, &msFramebuffer);
      glDeleteRenderbuffers(1, &msColor);
      glDeleteRenderbuffers(1, &msDepth);
      msFramebuffer = 0;
    }
    if (!msFramebuffer) {
      GLint samples = 0;
      glGetIntegerv(GL_MAX_SAMPLES, &samples);
      const GLint wanted = std::min<GLint>(this->samples, samples);
      if (wanted < 2) {
        multisample = false;
        return false;
      }
      glGenFramebuffers(1, &msFramebuffer);
      glBindFramebuffer(GL_FRAMEBUFFER, msFramebuffer);
      glGenRenderbuffers(1, &msColor);
      glBindRenderbuffer(GL_RENDERBUFFER, msColor);
      glRenderbufferStorageMultisample(GL_RENDERBUFFER, wanted, GL_RGBA8, width, height);
      glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, msColor);
      glGenRenderbuffers(1, &msDepth);
      glBindRenderbuffer(GL_RENDERBUFFER, msDepth);
      glRenderbufferStorageMultisample(GL_RENDERBUFFER, wanted, GL_DEPTH_COMPONENT24, width, height);
      glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, msDepth);
      msWidth = width;
      msHeight = height;
      if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
        Log::Warning("No multisampled framebuffer; edges are drawn without smoothing");
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        multisample = false;
        return false;
      }
    }
    glBindFramebuffer(GL_FRAMEBUFFER, msFramebuffer);
    return true;
  }
};

std::unique_ptr<WorldRenderer> WorldRenderer::Create() {
  auto s = std::make_unique<State>();
  const bool linked = s->shapes.Link(kShapeVertex, kShapeFragment, "World shapes") &&
                      s->lawn.Link(kLawnVertex, kLawnFragment, "World lawn") &&
                      s->shadows.Link(kShadowVertex, kShadowFragment, "World shadows");
  s->ribbon = LinkGlProgram(kRibbonVertex, kRibbonFragment, "World trails");
  if (!linked || !s->ribbon) {
    Log::Error("The world shaders do not link; the world is not drawn");
    return nullptr;
  }
  s->ribbonViewProjection = glGetUniformLocation(s->ribbon, "viewProjection");
  // Room from the start for the stress level (about 2,600 instances in view), so the lists seldom grow in play.
  s->solid.Reserve(4096);
  s->ground.Reserve(16);
  s->blended.Reserve(1024);
  s->overlay.Reserve(1024);
  s->sorted.reserve(4096);
  s->ribbons.reserve(1024);
  glGenBuffers(1, &s->instanceBuffer);
  auto slot = [](auto kind, int level) { return static_cast<size_t>(static_cast<int>(kind) * kDetailLevels + level); };
  s->meshes[slot(PrimitiveShape::Box, 0)] = Upload(Cube(), s->instanceBuffer);
  s->meshes[slot(kDisc, 0)] = Upload(Disc(), s->instanceBuffer);
  for (int level = 0; level < kDetailLevels; ++level) {
    s->meshes[slot(PrimitiveShape::Sphere, level)] = Upload(Sphere(level), s->instanceBuffer);
    s->meshes[slot(PrimitiveShape::Capsule, level)] = Upload(Capsule(level), s->instanceBuffer);
    s->meshes[slot(PrimitiveShape::Cylinder, level)] = Upload(Round(false, level), s->instanceBuffer);
    s->meshes[slot(PrimitiveShape::Cone, level)] = Upload(Round(true, level), s->instanceBuffer);
    s->meshes[slot(PrimitiveShape::Dome, level)] = Upload(Dome(level), s->instanceBuffer);
  }
  glGenVertexArrays(1, &s->ribbonVao);
  glBindVertexArray(s->ribbonVao);
  glGenBuffers(1, &s->ribbonBuffer);
  glBindBuffer(GL_ARRAY_BUFFER, s->ribbonBuffer);
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(RibbonVertex), nullptr);
  glEnableVertexAttribArray(1);
  glVertexAttribPointer(1, 4, GL_FLOAT, GL_FALSE, sizeof(RibbonVertex), reinterpret_cast<void*>(3 * sizeof(float)));
  glBindVertexArray(0);
  return std::unique_ptr<WorldRenderer>(new WorldRenderer(std::move(s)));
}

WorldRenderer::WorldRenderer(std::unique_ptr<State> state) : state_(std::move(state)) {}
WorldRenderer::~WorldRenderer() = default;

void WorldRenderer::SetSamples(int samples) {
  State& s = *state_;
  if (s.msFramebuffer) {
    glDeleteFramebuffers(1, &s.msFramebuffer);
    glDeleteRenderbuffers(1, &s.msColor);
    glDeleteRenderbuffers(1, &s.msDepth);
    s.msFramebuffer = 0;
  }
  s.samples = std::clamp(samples, 1, 16);
  s.multisample = s.samples > 1;
}

int WorldRenderer::drawCalls() const { return state_->drawCalls; }
int WorldRenderer::instances() const { return state_->instances; }

void WorldRenderer::Draw(Engine& engine, int width, int height) {
  State& s = *state_;
  s.drawCalls = s.instances = 0;
  s.Clear();
  const bool multisampled = s.framesDrawn > 0 && s.BindMultisampled(width, height);
  ++s.framesDrawn;
  glViewport(0, 0, width, height);
  glClearColor(s.fog.r, s.fog.g, s.fog.b, 1);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);

  RenderSystem* system = engine.scene().FindSystem<RenderSystem>();
  Camera* camera = system ? system->mainCamera() : nullptr;
  if (camera) {
    const float aspect = static_cast<float>(width) / static_cast<float>(std::max(height, 1));
    const Transform& ct = camera->transform();
    const Vector3 eyePosition = ct.position();
    const auto vp = ViewProjection(eyePosition, ct.rotation(), camera->fieldOfView(), aspect, camera->nearClipPlane,
                                   camera->farClipPlane);
    s.view.emplace(eyePosition, ct.rotation(), camera->fieldOfView(), aspect, camera->nearClipPlane,
                   static_cast<float>(height));
    for (MeshRenderer* mesh : system->meshes())
      if (!mesh->destroyPending()) s.CollectMesh(*mesh);
    for (SkinnedMeshRenderer* skin : system->skins())
      if (!skin->destroyPending()) s.CollectSkin(*skin);
    for (ParticleSystem* burst : system->particles())
      if (!burst->destroyPending()) s.CollectParticles(*burst, *camera, aspect);
    for (TrailRenderer* trail : system->trails())
      if (!trail->destroyPending()) s.CollectTrail(*trail, eyePosition);
    s.view.reset();
    // On the third frame, after the two that set up the window's drawing.
    if (s.framesDrawn == 3) s.PrimePasses();

    glEnable(GL_DEPTH_TEST);
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
    glEnable(GL_CULL_FACE);
    glCullFace(GL_BACK);
    glFrontFace(GL_CW);
    s.SetView(vp, eyePosition);
    s.DrawBucket(s.solid, s.shapes);
    s.DrawBucket(s.ground, s.lawn);
    // See-through things over the solid ones, without hiding each other.
    glDisable(GL_CULL_FACE);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glDepthMask(GL_FALSE);
    glEnable(GL_POLYGON_OFFSET_FILL);
    glPolygonOffset(-1, -1);
    s.DrawBucket(s.blended, s.shapes);
    glDisable(GL_POLYGON_OFFSET_FILL);
    s.DrawRibbons(vp);
    glDepthMask(GL_TRUE);
  }
  if (multisampled) {
    glBindFramebuffer(GL_READ_FRAMEBUFFER, s.msFramebuffer);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    glBlitFramebuffer(0, 0, width, height, 0, 0, width, height, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
  }
  glBindVertexArray(0);
}

void WorldRenderer::DrawOverlay(Engine& engine, int width, int height) {
  State& s = *state_;
  if (s.overlay.instances.empty()) return;
  RenderSystem* system = engine.scene().FindSystem<RenderSystem>();
  Camera* camera = system ? system->mainCamera() : nullptr;
  if (!camera) return;
  const float aspect = static_cast<float>(width) / static_cast<float>(std::max(height, 1));
  const Transform& ct = camera->transform();
  const auto vp = ViewProjection(ct.position(), ct.rotation(), camera->fieldOfView(), aspect, camera->nearClipPlane,
                                 camera->farClipPlane);
  glViewport(0, 0, width, height);
  glEnable(GL_DEPTH_TEST);
  glDepthMask(GL_TRUE);
  glClear(GL_DEPTH_BUFFER_BIT);
  glDisable(GL_CULL_FACE);
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  s.SetView(vp, ct.position());
  s.DrawBucket(s.overlay, s.shapes);
  glDisable(GL_DEPTH_TEST);
  glBindVertexArray(0);
}

}  // namespace engine
