// Small helpers over byte strings. Thread-safe (no shared state).
#ifndef ZUD_STRINGS_STRUTIL_H_
#define ZUD_STRINGS_STRUTIL_H_

#include <string>

#include "strings/stringpiece.h"

namespace zud {

// A writable pointer to the string's bytes; null for an empty string.
inline char* string_as_array(std::string* s) { return s->empty() ? nullptr : s->data(); }

// The directory part of a path: what precedes the last '/' ("a/b/c" gives "a/b", "a/" gives
// "a"); "/" when that slash is the first byte; the empty piece at the path's start when there is
// no slash. The result points into `path`.
StringPiece SplitPath(StringPiece path);

}  // namespace zud

#endif  // ZUD_STRINGS_STRUTIL_H_
