// ShaderProgram: a GLSL ES program built lazily through a GlProgramBackend, and
// ShaderVariable, a named uniform or attribute of it whose location is looked up on every use.
// GL thread only.
#ifndef ZUD_IMAGERY_VIEWER_GL_SHADER_PROGRAM_H_
#define ZUD_IMAGERY_VIEWER_GL_SHADER_PROGRAM_H_

#include <GLES2/gl2.h>

#include <string>

#include "imagery/viewer/gl/gl_buffer.h"
#include "imagery/viewer/gl/gl_program_backend.h"

namespace geo_imagery_viewer_lib_render {

class ShaderProgram {
 public:
  // `backend` must outlive the program.
  explicit ShaderProgram(GlProgramBackend* backend) : backend_(backend) {}
  ShaderProgram(const ShaderProgram&) = delete;
  ShaderProgram& operator=(const ShaderProgram&) = delete;
  // Deletes the GL program when it was built.
  virtual ~ShaderProgram();

  virtual const std::string& VertexShaderSource() const = 0;
  virtual const std::string& FragmentShaderSource() const = 0;

  // Builds the program when it is not built yet; a failed build stays 0 and is tried again at
  // the next call.
  void EnsureBuilt();
  // EnsureBuilt, then makes the program (0 when it failed) current.
  void Use();

  GLuint programId() const { return programId_; }
  GlProgramBackend* backend() const { return backend_; }

 protected:
  std::string vertexSource_;
  std::string fragmentSource_;

 private:
  GlProgramBackend* backend_;
  GLuint programId_ = 0;
};

class ShaderVariable {
 public:
  ShaderVariable(ShaderProgram* owner, const char* name) : owner_(owner), name_(name) {}

  // Each first builds the program if needed; -1 for a name the program does not use.
  int UniformLocation();
  int AttribLocation();

  // Uniform setters; they return true.
  bool SetInt(int v);
  bool SetFloat(float v);
  bool SetVec2(float x, float y);
  bool SetVec4(float x, float y, float z, float w);
  bool SetVec4(const float v[4]);
  // Column-major, not transposed.
  bool SetMatrix4(const float m[16]);

  // Attribute operations.
  void SetArrayEnabled(bool enabled);
  // Stride 0, offset 0 into the bound buffer.
  void SetPointer(int size, GLenum type, bool normalized);
  // Enables the array, binds `buffer` and points the attribute at it (2 or 3 floats).
  void BindBuffer2(const GlBuffer& buffer);
  void BindBuffer3(const GlBuffer& buffer);

  const std::string& name() const { return name_; }

 private:
  void BindBuffer(const GlBuffer& buffer, int size);

  ShaderProgram* owner_;
  std::string name_;
};

// One preprocessor switch of a shader.
struct ShaderDefine {
  std::string name;
  int value = 0;
};

// "" for value 0; otherwise "#define <name> <value>\n", cut at 127 characters.
std::string MakeShaderDefine(const ShaderDefine& define);

}  // namespace geo_imagery_viewer_lib_render

#endif  // ZUD_IMAGERY_VIEWER_GL_SHADER_PROGRAM_H_
