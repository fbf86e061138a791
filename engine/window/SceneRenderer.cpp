#include "engine/window/SceneRenderer.h"

#define GL_GLEXT_PROTOTYPES 1
#include <GL/glcorearb.h>

#include "engine/app/Engine.h"
#include "engine/core/FileIO.h"
#include "engine/core/Log.h"
#include "engine/physics/Collider.h"
#include "engine/render/Camera.h"
#include "engine/render/Renderer.h"
#include "engine/scene/Scene.h"
#include "engine/window/CanvasRenderer.h"

#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb/stb_image_write.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <set>

namespace engine {
namespace {

/// Column-major 4x4 matrix, as OpenGL reads it.
struct Mat4 {
  std::array<float, 16> m{};
  static Mat4 Identity() {
    Mat4 r;
    r.m[0] = r.m[5] = r.m[10] = r.m[15] = 1;
    return r;
  }
  float& at(int row, int col) { return m[static_cast<size_t>(col * 4 + row)]; }
  float at(int row, int col) const { return m[static_cast<size_t>(col * 4 + row)]; }
  friend Mat4 operator*(const Mat4& a, const Mat4& b) {
    Mat4 r;
    for (int i = 0; i < 4; ++i)
      for (int j = 0; j < 4; ++j) {
        float s = 0;
        for (int k = 0; k < 4; ++k) s += a.at(i, k) * b.at(k, j);
        r.at(i, j) = s;
      }
    return r;
  }
  /// Translation, then rotation, then scale applied to a point: T * R * S.
  static Mat4 TRS(Vector3 t, Quaternion q, Vector3 s) {
    Mat4 r = Identity();
    Vector3 axes[3] = {q * Vector3{1, 0, 0}, q * Vector3{0, 1, 0}, q * Vector3{0, 0, 1}};
    float scale[3] = {s.x, s.y, s.z};
    for (int c = 0; c < 3; ++c) {
      r.at(0, c) = axes[c].x * scale[c];
      r.at(1, c) = axes[c].y * scale[c];
      r.at(2, c) = axes[c].z * scale[c];
    }
    r.at(0, 3) = t.x;
    r.at(1, 3) = t.y;
    r.at(2, 3) = t.z;
    return r;
  }
  /// The camera's view and projection: camera space looks along +z, clip space along -z.
  static Mat4 ViewProjection(Vector3 eye, Quaternion rotation, float fovDegrees, float aspect, float nearPlane,
                             float farPlane) {
    Quaternion inv = Quaternion::Inverse(rotation);
    Mat4 view = TRS(Vector3{}, inv, Vector3::one()) * TRS(eye * -1.0f, Quaternion::identity(), Vector3::one());
    float f = 1.0f / std::tan(fovDegrees * 0.5f * Deg2Rad);
    Mat4 p;
    p.at(0, 0) = f / aspect;
    p.at(1, 1) = f;
    // Depth grows with camera-space z (forward).
    p.at(2, 2) = (farPlane + nearPlane) / (farPlane - nearPlane);
    p.at(2, 3) = -2 * farPlane * nearPlane / (farPlane - nearPlane);
    p.at(3, 2) = 1;
    return p * view;
  }
};

struct Mesh {
  GLuint vao = 0, vbo = 0, ebo = 0;
  GLsizei count = 0;
};

struct Vertex3 {
  float px, py, pz, nx, ny, nz;
};

Mesh Upload(const std::vector<Vertex3>& vertices, const std::vector<unsigned>& indices) {
  Mesh mesh;
  glGenVertexArrays(1, &mesh.vao);
  glBindVertexArray(mesh.vao);
  glGenBuffers(1, &mesh.vbo);
  glBindBuffer(GL_ARRAY_BUFFER, mesh.vbo);
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vertices.size() * sizeof(Vertex3)), vertices.data(),
               GL_STATIC_DRAW);
  glGenBuffers(1, &mesh.ebo);
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, mesh.ebo);
  glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(indices.size() * sizeof(unsigned)), indices.data(),
               GL_STATIC_DRAW);
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(Vertex3), nullptr);
  glEnableVertexAttribArray(1);
  glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, sizeof(Vertex3), reinterpret_cast<void*>(3 * sizeof(float)));
  mesh.count = static_cast<GLsizei>(indices.size());
  glBindVertexArray(0);
  return mesh;
}

/// A cube of edge 1 centred on the origin.
Mesh MakeCube() {
  std::vector<Vertex3> v;
  std::vector<unsigned> idx;
  const float n[6][3] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
  for (auto& face : n) {
    Vector3 normal{face[0], face[1], face[2]};
    Vector3 u = std::abs(normal.y) > 0.5f ? Vector3{1, 0, 0} : Vector3{0, 1, 0};
    Vector3 w = Vector3::Cross(normal, u);
    unsigned base = static_cast<unsigned>(v.size());
    for (auto [a, b] : {std::pair{-1, -1}, {1, -1}, {1, 1}, {-1, 1}}) {
      Vector3 p = normal * 0.5f + u * (0.5f * static_cast<float>(a)) + w * (0.5f * static_cast<float>(b));
      v.push_back({p.x, p.y, p.z, normal.x, normal.y, normal.z});
    }
    idx.insert(idx.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
  }
  return Upload(v, idx);
}

/// A sphere of diameter 1.
Mesh MakeSphere() {
  std::vector<Vertex3> v;
  std::vector<unsigned> idx;
  const int rings = 12, segments = 18;
  for (int r = 0; r <= rings; ++r) {
    float phi = static_cast<float>(M_PI) * static_cast<float>(r) / rings;
    for (int s = 0; s <= segments; ++s) {
      float theta = 2 * static_cast<float>(M_PI) * static_cast<float>(s) / segments;
      Vector3 n{std::sin(phi) * std::cos(theta), std::cos(phi), std::sin(phi) * std::sin(theta)};
      v.push_back({n.x * 0.5f, n.y * 0.5f, n.z * 0.5f, n.x, n.y, n.z});
    }
  }
  for (int r = 0; r < rings; ++r)
    for (int s = 0; s < segments; ++s) {
      unsigned a = static_cast<unsigned>(r * (segments + 1) + s), b = a + segments + 1;
      idx.insert(idx.end(), {a, a + 1, b, b, a + 1, b + 1});
    }
  return Upload(v, idx);
}

/// An open cylinder of diameter 1 and height 1 along y.
Mesh MakeCylinder() {
  std::vector<Vertex3> v;
  std::vector<unsigned> idx;
  const int segments = 18;
  for (int s = 0; s <= segments; ++s) {
    float theta = 2 * static_cast<float>(M_PI) * static_cast<float>(s) / segments;
    float x = std::cos(theta), z = std::sin(theta);
    v.push_back({x * 0.5f, -0.5f, z * 0.5f, x, 0, z});
    v.push_back({x * 0.5f, 0.5f, z * 0.5f, x, 0, z});
  }
  for (unsigned s = 0; s < static_cast<unsigned>(segments); ++s) {
    unsigned a = s * 2;
    idx.insert(idx.end(), {a, a + 1, a + 2, a + 2, a + 1, a + 3});
  }
  return Upload(v, idx);
}

GLuint Compile(GLenum type, const char* source) {
  GLuint shader = glCreateShader(type);
  glShaderSource(shader, 1, &source, nullptr);
  glCompileShader(shader);
  GLint ok = 0;
  glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
  if (!ok) {
    char log[1024];
    glGetShaderInfoLog(shader, sizeof log, nullptr, log);
    Log::Error(fmt::format("Shader does not compile: {}", log));
  }
  return shader;
}

GLuint Program(const char* vertex, const char* fragment) {
  GLuint program = glCreateProgram();
  GLuint vs = Compile(GL_VERTEX_SHADER, vertex), fs = Compile(GL_FRAGMENT_SHADER, fragment);
  glAttachShader(program, vs);
  glAttachShader(program, fs);
  glLinkProgram(program);
  glDeleteShader(vs);
  glDeleteShader(fs);
  GLint ok = 0;
  glGetProgramiv(program, GL_LINK_STATUS, &ok);
  return ok ? program : 0;
}

const char* kLitVertex = R"(#version 330 core
layout(location = 0) in vec3 position;
layout(location = 1) in vec3 normal;
uniform mat4 viewProjection;
uniform mat4 model;
out vec3 worldNormal;
void main() {
  worldNormal = mat3(model) * normal;
  gl_Position = viewProjection * model * vec4(position, 1.0);
})";

const char* kLitFragment = R"(#version 330 core
in vec3 worldNormal;
uniform vec4 color;
out vec4 fragColor;
void main() {
  vec3 light = normalize(vec3(0.35, 0.9, -0.45));
  float diffuse = max(dot(normalize(worldNormal), light), 0.0);
  fragColor = vec4(color.rgb * (0.38 + 0.62 * diffuse), color.a);
})";

}  // namespace

struct SceneRenderer::State {
  std::filesystem::path resourceRoot;
  GLuint lit = 0;
  // Uniform locations, looked up once when the program is linked.
  GLint litModel = -1, litColor = -1, litViewProjection = -1;
  Mesh cube, sphere, cylinder;
  std::unique_ptr<CanvasRenderer> canvas;

  void DrawMesh(const Mesh& mesh, const Mat4& model, Color color) {
    glUniformMatrix4fv(litModel, 1, GL_FALSE, model.m.data());
    glUniform4f(litColor, color.r, color.g, color.b, color.a);
    glBindVertexArray(mesh.vao);
    glDrawElements(GL_TRIANGLES, mesh.count, GL_UNSIGNED_INT, nullptr);
  }

  /// A capsule from a to b.
  void DrawLimb(Vector3 a, Vector3 b, float radius, Color color) {
    Vector3 axis = b - a;
    float length = axis.magnitude();
    DrawMesh(sphere, Mat4::TRS(a, Quaternion::identity(), Vector3::one() * (radius * 2)), color);
    DrawMesh(sphere, Mat4::TRS(b, Quaternion::identity(), Vector3::one() * (radius * 2)), color);
    if (length < 1e-4f) return;
    Quaternion q = Quaternion::FromToRotation(Vector3::up(), axis / length);
    DrawMesh(cylinder, Mat4::TRS((a + b) * 0.5f, q, {radius * 2, length, radius * 2}), color);
  }

  void DrawCollider(const Collider& collider, Color color) {
    const Transform& t = collider.transform();
    Vector3 scale = t.lossyScale();
    Vector3 center = t.TransformPoint(collider.center);
    Quaternion rotation = t.rotation();
    if (auto* box = dynamic_cast<const BoxCollider*>(&collider)) {
      DrawMesh(cube, Mat4::TRS(center, rotation, Vector3::Scale(box->size, scale)), color);
    } else if (auto* ball = dynamic_cast<const SphereCollider*>(&collider)) {
      float s = ball->radius * 2 * std::max({std::abs(scale.x), std::abs(scale.y), std::abs(scale.z)});
      DrawMesh(sphere, Mat4::TRS(center, rotation, Vector3::one() * s), color);
    } else if (auto* capsule = dynamic_cast<const CapsuleCollider*>(&collider)) {
      Vector3 axis = capsule->direction == 0 ? Vector3::right() : capsule->direction == 2 ? Vector3::forward()
                                                                                           : Vector3::up();
      float radius = capsule->radius * std::max(std::abs(scale.x), std::abs(scale.z));
      float half = std::max(0.0f, capsule->height * 0.5f * std::abs(scale.y) - radius);
      Vector3 world = rotation * axis;
      DrawLimb(center - world * half, center + world * half, radius, color);
    }
  }

};

std::unique_ptr<SceneRenderer> SceneRenderer::Create(const std::filesystem::path& resourceRoot) {
  auto state = std::make_unique<State>();
  state->resourceRoot = resourceRoot;
  state->lit = Program(kLitVertex, kLitFragment);
  if (!state->lit) {
    Log::Error("The drawing shaders do not link; the window stays empty");
    return nullptr;
  }
  state->litModel = glGetUniformLocation(state->lit, "model");
  state->litColor = glGetUniformLocation(state->lit, "color");
  state->litViewProjection = glGetUniformLocation(state->lit, "viewProjection");
  state->cube = MakeCube();
  state->sphere = MakeSphere();
  state->cylinder = MakeCylinder();
  state->canvas = CanvasRenderer::Create(resourceRoot);
  return std::unique_ptr<SceneRenderer>(new SceneRenderer(std::move(state)));
}

SceneRenderer::SceneRenderer(std::unique_ptr<State> state) : state_(std::move(state)) {}
SceneRenderer::~SceneRenderer() = default;

void SceneRenderer::Draw(Engine& engine, int width, int height) {
  State& s = *state_;
  Scene& scene = engine.scene();
  glViewport(0, 0, width, height);
  glClearColor(0.53f, 0.74f, 0.90f, 1);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);

  if (Camera* camera = Camera::main(scene)) {
    glEnable(GL_DEPTH_TEST);
    glDisable(GL_BLEND);
    glUseProgram(s.lit);
    const Transform& ct = camera->transform();
    Mat4 vp = Mat4::ViewProjection(ct.position(), ct.rotation(), camera->fieldOfView(),
                                   static_cast<float>(width) / static_cast<float>(std::max(height, 1)),
                                   camera->nearClipPlane, camera->farClipPlane);
    glUniformMatrix4fv(s.litViewProjection, 1, GL_FALSE, vp.m.data());

    for (MeshRenderer* mesh : scene.FindAll<MeshRenderer>()) {
      const Transform& t = mesh->transform();
      Mat4 model = Mat4::TRS(t.TransformPoint(mesh->center), t.rotation(), Vector3::Scale(t.lossyScale(), mesh->size));
      const Mesh& shape = mesh->shape == PrimitiveShape::Box      ? s.cube
                          : mesh->shape == PrimitiveShape::Sphere ? s.sphere
                                                                  : s.cylinder;
      s.DrawMesh(shape, model, mesh->color());
    }
    // Skins with bones draw as limbs; their body parts' colliders then stay hidden.
    std::set<const SceneObject*> skinned;
    for (SkinnedMeshRenderer* skin : scene.FindAll<SkinnedMeshRenderer>()) {
      std::set<const Transform*> bones;
      for (auto& b : skin->bones)
        if (b) bones.insert(b.get());
      for (const Transform* bone : bones) {
        skinned.insert(&bone->object());
        if (bone->parent() && bones.count(bone->parent()))
          s.DrawLimb(bone->parent()->position(), bone->position(), skin->thickness, skin->color());
      }
    }
    for (Collider* collider : scene.FindAll<Collider>()) {
      if (collider->isTrigger || collider->object().GetComponent<MeshRenderer>() ||
          skinned.count(&collider->object()))
        continue;
      auto* look = collider->object().GetComponentInParent<Renderer>();
      s.DrawCollider(*collider, look ? look->color() : Color{0.6f, 0.6f, 0.6f, 1});
    }
  }

  if (s.canvas) s.canvas->Draw(scene, width, height);
  glBindVertexArray(0);
}

bool SceneRenderer::SaveScreenshot(const std::filesystem::path& file, int width, int height) {
  std::vector<unsigned char> pixels(static_cast<size_t>(width) * static_cast<size_t>(height) * 4);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
  stbi_flip_vertically_on_write(1);
  int length = 0;
  unsigned char* png = stbi_write_png_to_mem(pixels.data(), width * 4, width, height, 4, &length);
  if (!png) {
    Log::Error(fmt::format("Screenshot {} cannot be encoded", file.string()));
    return false;
  }
  try {
    WriteFileAtomic(file, png, static_cast<size_t>(length));
  } catch (const std::exception& error) {
    Log::Error(error.what());
    STBIW_FREE(png);
    return false;
  }
  STBIW_FREE(png);
  return true;
}

}  // namespace engine
