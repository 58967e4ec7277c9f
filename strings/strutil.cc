/*
 * Finds a path's directory part with one backward search for the last slash.
 */
#include "strings/strutil.h"

namespace zud {

StringPiece SplitPath(StringPiece path) {
  size_t slash = path.rfind('/');
  if (slash == StringPiece::npos) return StringPiece(path.data(), 0);
  if (slash == 0) return StringPiece(path.data(), 1);
  return StringPiece(path.data(), slash);
}

}  // namespace zud
