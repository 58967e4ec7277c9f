// GlProgramBackend: the one interface through which the viewer's drawing classes reach
// OpenGL ES 2.0 programs: uniforms, attributes, program creation and use, locations, the
// viewport and the extension list. GL thread only; nothing is locked.
#ifndef ZUD_IMAGERY_VIEWER_GL_GL_PROGRAM_BACKEND_H_
#define ZUD_IMAGERY_VIEWER_GL_GL_PROGRAM_BACKEND_H_

#include <GLES2/gl2.h>

#include <string>
#include <vector>

#include "util/status.h"

namespace geo_imagery_viewer_lib_render {

class GlProgramBackend {
 public:
  // Reads the extension string of the current context.
  GlProgramBackend();
  GlProgramBackend(const GlProgramBackend&) = delete;
  GlProgramBackend& operator=(const GlProgramBackend&) = delete;
  virtual ~GlProgramBackend() = default;

  // Forwarded unchanged; no GL error is checked.
  virtual void Uniform1f(int location, float x);
  virtual void Uniform1i(int location, int x);
  virtual void Uniform2f(int location, float x, float y);
  virtual void Uniform2i(int location, int x, int y);
  virtual void Uniform3f(int location, float x, float y, float z);
  virtual void Uniform3i(int location, int x, int y, int z);
  virtual void Uniform4f(int location, float x, float y, float z, float w);
  virtual void Uniform4i(int location, int x, int y, int z, int w);
  virtual void UniformMatrix2fv(int location, bool transpose, const float* value);
  virtual void UniformMatrix3fv(int location, bool transpose, const float* value);
  virtual void UniformMatrix4fv(int location, bool transpose, const float* value);
  virtual void VertexAttribPointer(unsigned index, int size, GLenum type, bool normalized,
                                   int stride, const void* pointer);
  virtual void SetVertexAttribArrayEnabled(unsigned index, bool enabled);
  // Compiles both shaders and links them: the program id, or 0 when a stage fails (the
  // fragment shader is not compiled after a failed vertex shader). The failed objects are
  // deleted; last_build_status() and last_info_log() say what failed.
  virtual GLuint CreateProgram(const std::string& vertexSource,
                               const std::string& fragmentSource);
  virtual void UseProgram(unsigned program);
  virtual void DeleteProgram(unsigned program);
  virtual int GetUniformLocation(unsigned program, const std::string& name);
  virtual int GetAttribLocation(unsigned program, const std::string& name);
  virtual void Viewport(int x, int y, int width, int height);
  // Whether the extension list holds exactly `name`.
  virtual bool HasExtension(const std::string& name);

  // The outcome of the last CreateProgram: OK, or an error whose logged code names the stage
  // (gl_status_codes.h); the stage's info log (at most 1,023 bytes) beside it.
  const zud::Status& last_build_status() const { return last_build_status_; }
  const std::string& last_info_log() const { return last_info_log_; }

  const std::vector<std::string>& extensions() const { return extensions_; }
  // The blank-separated names of `text`: every blank ends a name (so two blanks give an empty
  // one), and the text after the last blank is a name unless it is empty. Null: none.
  static std::vector<std::string> SplitExtensions(const char* text);

 private:
  GLuint CompileShader(GLenum stage, const std::string& source, int failure_code);

  std::vector<std::string> extensions_;
  zud::Status last_build_status_;
  std::string last_info_log_;
};

}  // namespace geo_imagery_viewer_lib_render

#endif  // ZUD_IMAGERY_VIEWER_GL_GL_PROGRAM_BACKEND_H_
