/*
 * Opens the GLU library on first request and looks up its ten tessellator functions by name into
 * one static table. A caller gets the complete table or null, and that outcome, failure included,
 * stands for the rest of the process.
 */
#include <dlfcn.h>

#include "map/geometry/glu_library_internal.h"

namespace zud {
namespace {

constexpr char kGluLibrary[] = "libGLU.so.1";

template <typename F>
bool Resolve(void* library, const char* name, F* function) {
  *function = reinterpret_cast<F>(dlsym(library, name));
  return *function != nullptr;
}

// The library stays loaded for the life of the process.
const GluTessFunctions* Load() {
  void* library = dlopen(kGluLibrary, RTLD_NOW | RTLD_LOCAL);
  if (library == nullptr) return nullptr;
  static GluTessFunctions functions;
  // The chain stops at the first missing symbol and leaves the later entries null, so a partly
  // filled table must not be handed out.
  bool found = Resolve(library, "gluNewTess", &functions.new_tess) &&
               Resolve(library, "gluDeleteTess", &functions.delete_tess) &&
               Resolve(library, "gluTessCallback", &functions.tess_callback) &&
               Resolve(library, "gluTessNormal", &functions.tess_normal) &&
               Resolve(library, "gluTessProperty", &functions.tess_property) &&
               Resolve(library, "gluTessBeginPolygon", &functions.tess_begin_polygon) &&
               Resolve(library, "gluTessBeginContour", &functions.tess_begin_contour) &&
               Resolve(library, "gluTessVertex", &functions.tess_vertex) &&
               Resolve(library, "gluTessEndContour", &functions.tess_end_contour) &&
               Resolve(library, "gluTessEndPolygon", &functions.tess_end_polygon);
  return found ? &functions : nullptr;
}

}  // namespace

const GluTessFunctions* GetGluTessFunctions() {
  // The initialiser runs once even when threads race here; a null result is not retried.
  static const GluTessFunctions* const functions = Load();
  return functions;
}

}  // namespace zud
