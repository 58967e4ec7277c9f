/*
 * Passes uniform, attribute and program calls straight to OpenGL ES and adds two things of its
 * own: a cached extension list and a build report. CreateProgram clears the report, sends the
 * stages through CompileShader and links the results; the step that fails stores its code and info
 * log, and the result is 0. The constructor queries GL, so a context must be current before the
 * object is made.
 */
#include "imagery/viewer/gl/gl_program_backend.h"

#include <cstring>

#include "imagery/viewer/gl/gl_status_codes.h"

namespace geo_imagery_viewer_lib_render {

namespace {

constexpr int kInfoLogSize = 1024;

}  // namespace

std::vector<std::string> GlProgramBackend::SplitExtensions(const char* text) {
  std::vector<std::string> names;
  if (text == nullptr) return names;
  const char* position = text;
  // For "A  B " the blanks end "A", an empty name and "B"; position then rests on the terminator,
  // so the check after the loop adds nothing.
  while (const char* blank = std::strchr(position, ' ')) {
    names.emplace_back(position, blank);
    position = blank + 1;
  }
  if (*position != '\0') names.emplace_back(position);
  return names;
}

// glGetString gives null on an error; SplitExtensions turns that into an empty list, and
// HasExtension then answers false to every name.
GlProgramBackend::GlProgramBackend()
    : extensions_(SplitExtensions(reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS)))) {}

void GlProgramBackend::Uniform1f(int location, float x) { glUniform1f(location, x); }
void GlProgramBackend::Uniform1i(int location, int x) { glUniform1i(location, x); }
void GlProgramBackend::Uniform2f(int location, float x, float y) { glUniform2f(location, x, y); }
void GlProgramBackend::Uniform2i(int location, int x, int y) { glUniform2i(location, x, y); }
void GlProgramBackend::Uniform3f(int location, float x, float y, float z) {
  glUniform3f(location, x, y, z);
}
void GlProgramBackend::Uniform3i(int location, int x, int y, int z) {
  glUniform3i(location, x, y, z);
}
void GlProgramBackend::Uniform4f(int location, float x, float y, float z, float w) {
  glUniform4f(location, x, y, z, w);
}
void GlProgramBackend::Uniform4i(int location, int x, int y, int z, int w) {
  glUniform4i(location, x, y, z, w);
}
// The count of 1 sends one matrix per call. ES 2.0 accepts only false for transpose and raises
// GL_INVALID_VALUE otherwise, so values must be laid out column by column.
void GlProgramBackend::UniformMatrix2fv(int location, bool transpose, const float* value) {
  glUniformMatrix2fv(location, 1, transpose, value);
}
void GlProgramBackend::UniformMatrix3fv(int location, bool transpose, const float* value) {
  glUniformMatrix3fv(location, 1, transpose, value);
}
void GlProgramBackend::UniformMatrix4fv(int location, bool transpose, const float* value) {
  glUniformMatrix4fv(location, 1, transpose, value);
}
void GlProgramBackend::VertexAttribPointer(unsigned index, int size, GLenum type, bool normalized,
                                           int stride, const void* pointer) {
  glVertexAttribPointer(index, size, type, normalized, stride, pointer);
}
void GlProgramBackend::SetVertexAttribArrayEnabled(unsigned index, bool enabled) {
  if (enabled) {
    glEnableVertexAttribArray(index);
  } else {
    glDisableVertexAttribArray(index);
  }
}

// Returns a shader the caller must delete, or 0 after recording failure_code and the log and
// deleting the object.
GLuint GlProgramBackend::CompileShader(GLenum stage, const std::string& source,
                                       int failure_code) {
  const GLuint shader = glCreateShader(stage);
  const char* text = source.c_str();
  glShaderSource(shader, 1, &text, nullptr);
  glCompileShader(shader);
  GLint status = 0;
  glGetShaderiv(shader, GL_COMPILE_STATUS, &status);
  if (status == 1) return shader;
  // The zero fill keeps the log a valid, empty string even if GL writes nothing.
  char log[kInfoLogSize] = {};
  glGetShaderInfoLog(shader, kInfoLogSize - 1, nullptr, log);
  last_info_log_ = log;
  last_build_status_ = zud::Status(zud::kCodeFailure, failure_code);
  glDeleteShader(shader);
  return 0;
}

GLuint GlProgramBackend::CreateProgram(const std::string& vertexSource,
                                       const std::string& fragmentSource) {
  last_build_status_ = zud::Status();
  last_info_log_.clear();
  const GLuint vertex = CompileShader(GL_VERTEX_SHADER, vertexSource, kVertexShaderCompileFailed);
  if (vertex == 0) return 0;
  const GLuint fragment =
      CompileShader(GL_FRAGMENT_SHADER, fragmentSource, kFragmentShaderCompileFailed);
  // The vertex shader has compiled by now and would leak on this early return.
  if (fragment == 0) {
    glDeleteShader(vertex);
    return 0;
  }
  GLuint program = glCreateProgram();
  glAttachShader(program, vertex);
  glAttachShader(program, fragment);
  glLinkProgram(program);
  GLint status = 0;
  glGetProgramiv(program, GL_LINK_STATUS, &status);
  if (status != 1) {
    char log[kInfoLogSize] = {};
    glGetProgramInfoLog(program, kInfoLogSize - 1, nullptr, log);
    last_info_log_ = log;
    last_build_status_ = zud::Status(zud::kCodeFailure, kProgramLinkFailed);
    glDeleteProgram(program);
    program = 0;
  }
  // Deleting an attached shader only marks it; GL frees it once the program is deleted too. After
  // a failed link the program has already been deleted, so nothing keeps the shaders.
  glDeleteShader(vertex);
  glDeleteShader(fragment);
  return program;
}

void GlProgramBackend::UseProgram(unsigned program) { glUseProgram(program); }
void GlProgramBackend::DeleteProgram(unsigned program) { glDeleteProgram(program); }
int GlProgramBackend::GetUniformLocation(unsigned program, const std::string& name) {
  return glGetUniformLocation(program, name.c_str());
}
int GlProgramBackend::GetAttribLocation(unsigned program, const std::string& name) {
  return glGetAttribLocation(program, name.c_str());
}
void GlProgramBackend::Viewport(int x, int y, int width, int height) {
  glViewport(x, y, width, height);
}

// Compares whole names, so a name that is merely a prefix of a listed one does not match.
bool GlProgramBackend::HasExtension(const std::string& name) {
  for (const std::string& extension : extensions_) {
    if (extension == name) return true;
  }
  return false;
}

}  // namespace geo_imagery_viewer_lib_render
