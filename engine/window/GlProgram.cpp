/*
 * Turns a vertex and a fragment source into one linked OpenGL program, logging each shader that
 * does not compile under the program's name.
 */
#include "engine/window/GlProgram.h"

#define GL_GLEXT_PROTOTYPES 1
#include <GL/glcorearb.h>

#include "engine/core/Log.h"

#include <fmt/format.h>

namespace engine {
namespace {

GLuint Compile(GLenum type, const char* source, const char* what) {
  GLuint shader = glCreateShader(type);
  glShaderSource(shader, 1, &source, nullptr);
  glCompileShader(shader);
  GLint ok = 0;
  glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
  if (!ok) {
    char log[1024];
    glGetShaderInfoLog(shader, sizeof log, nullptr, log);
    Log::Error(fmt::format("{} shader does not compile: {}", what, log));
  }
  // Returned even after a failed compile: linking then fails too, so the caller need test only the
  // link status.
  return shader;
}

}  // namespace

unsigned LinkGlProgram(const char* vertex, const char* fragment, const char* what) {
  GLuint program = glCreateProgram();
  GLuint vs = Compile(GL_VERTEX_SHADER, vertex, what), fs = Compile(GL_FRAGMENT_SHADER, fragment, what);
  glAttachShader(program, vs);
  glAttachShader(program, fs);
  glLinkProgram(program);
  // A shader still attached is only marked here; OpenGL frees it once the program is deleted.
  glDeleteShader(vs);
  glDeleteShader(fs);
  GLint ok = 0;
  glGetProgramiv(program, GL_LINK_STATUS, &ok);
  return ok ? program : 0;
}

}  // namespace engine
