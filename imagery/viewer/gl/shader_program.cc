/*
 * Builds GL programs on first use and sets their uniforms and attributes through a backend. Each
 * ShaderVariable call has its owner build the program and then looks the location up by name, so
 * variables can be created before any GL work. GL writes uniforms to the current program, so Use
 * on the owner has to come before the uniform setters.
 */
#include "imagery/viewer/gl/shader_program.h"

#include <cstdio>

namespace geo_imagery_viewer_lib_render {

ShaderProgram::~ShaderProgram() {
  if (programId_ != 0) backend_->DeleteProgram(programId_);
}

void ShaderProgram::EnsureBuilt() {
  if (programId_ == 0) {
    // The sources come from virtual methods of the derived class, which cannot be reached from
    // this class's constructor; that is why building waits for a later call.
    programId_ = backend_->CreateProgram(VertexShaderSource(), FragmentShaderSource());
  }
}

void ShaderProgram::Use() {
  EnsureBuilt();
  backend_->UseProgram(programId_);
}

int ShaderVariable::UniformLocation() {
  owner_->EnsureBuilt();
  return owner_->backend()->GetUniformLocation(owner_->programId(), name_);
}

int ShaderVariable::AttribLocation() {
  owner_->EnsureBuilt();
  return owner_->backend()->GetAttribLocation(owner_->programId(), name_);
}

bool ShaderVariable::SetInt(int v) {
  owner_->backend()->Uniform1i(UniformLocation(), v);
  return true;
}

bool ShaderVariable::SetFloat(float v) {
  owner_->backend()->Uniform1f(UniformLocation(), v);
  return true;
}

bool ShaderVariable::SetVec2(float x, float y) {
  owner_->backend()->Uniform2f(UniformLocation(), x, y);
  return true;
}

bool ShaderVariable::SetVec4(float x, float y, float z, float w) {
  owner_->backend()->Uniform4f(UniformLocation(), x, y, z, w);
  return true;
}

bool ShaderVariable::SetVec4(const float v[4]) { return SetVec4(v[0], v[1], v[2], v[3]); }

bool ShaderVariable::SetMatrix4(const float m[16]) {
  owner_->backend()->UniformMatrix4fv(UniformLocation(), false, m);
  return true;
}

void ShaderVariable::SetArrayEnabled(bool enabled) {
  owner_->backend()->SetVertexAttribArrayEnabled(AttribLocation(), enabled);
}

void ShaderVariable::SetPointer(int size, GLenum type, bool normalized) {
  owner_->backend()->VertexAttribPointer(AttribLocation(), size, type, normalized, 0, nullptr);
}

void ShaderVariable::BindBuffer(const GlBuffer& buffer, int size) {
  SetArrayEnabled(true);
  // The attribute pointer records whichever buffer is bound when it is set, so the bind must come
  // before SetPointer.
  glBindBuffer(buffer.target, buffer.id);
  SetPointer(size, GL_FLOAT, buffer.normalized);
}

void ShaderVariable::BindBuffer2(const GlBuffer& buffer) { BindBuffer(buffer, 2); }

void ShaderVariable::BindBuffer3(const GlBuffer& buffer) { BindBuffer(buffer, 3); }

std::string MakeShaderDefine(const ShaderDefine& define) {
  if (define.value == 0) return std::string();
  char text[128] = {};
  // The newline ends the directive, so the text can be put straight in front of a source: {"_a",
  // 1} gives "#define _a 1" on a line of its own.
  std::snprintf(text, sizeof(text), "#define %s %i\n", define.name.c_str(), define.value);
  return text;
}

}  // namespace geo_imagery_viewer_lib_render
