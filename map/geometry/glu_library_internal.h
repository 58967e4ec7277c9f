// The GLU tessellator functions, resolved from Debian's libGLU.so.1 when first needed rather
// than linked: libGLU pulls in the GL dispatch library, whose load-time initialisers read the
// environment, and loading this library must run nothing but its own initialisation.
//
// Thread-safe: the first call loads the library once; the table is immutable afterwards.
#ifndef ZUD_MAP_GEOMETRY_GLU_LIBRARY_INTERNAL_H_
#define ZUD_MAP_GEOMETRY_GLU_LIBRARY_INTERNAL_H_

#include <GL/glu.h>

namespace zud {

struct GluTessFunctions {
  decltype(&gluNewTess) new_tess;
  decltype(&gluDeleteTess) delete_tess;
  decltype(&gluTessCallback) tess_callback;
  decltype(&gluTessNormal) tess_normal;
  decltype(&gluTessProperty) tess_property;
  decltype(&gluTessBeginPolygon) tess_begin_polygon;
  decltype(&gluTessBeginContour) tess_begin_contour;
  decltype(&gluTessVertex) tess_vertex;
  decltype(&gluTessEndContour) tess_end_contour;
  decltype(&gluTessEndPolygon) tess_end_polygon;
};

// The functions, or null when libGLU.so.1 or one of them cannot be found.
const GluTessFunctions* GetGluTessFunctions();

}  // namespace zud

#endif  // ZUD_MAP_GEOMETRY_GLU_LIBRARY_INTERNAL_H_
