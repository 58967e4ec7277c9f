/*
 * Formats into strings with vsnprintf; both variadic functions wrap StringAppendV, which appends
 * only after a pass has succeeded.
 */
#include "strings/stringprintf.h"

#include <cstdio>
#include <memory>

namespace zud {

void StringAppendV(std::string* out, const char* format, va_list args) {
  char space[1024];
  va_list copy;
  // vsnprintf uses up the list it is given, so each pass gets a fresh copy of args.
  va_copy(copy, args);
  int result = std::vsnprintf(space, sizeof(space), format, copy);
  va_end(copy);
  if (result < 0) return;
  // The result excludes the NUL, so 1023 still fits, while 1024 needs a heap buffer of 1025.
  if (static_cast<size_t>(result) < sizeof(space)) {
    out->append(space, static_cast<size_t>(result));
    return;
  }
  size_t size = static_cast<size_t>(result) + 1;
  std::unique_ptr<char[]> buffer(new char[size]);
  va_copy(copy, args);
  result = std::vsnprintf(buffer.get(), size, format, copy);
  va_end(copy);
  if (result >= 0 && static_cast<size_t>(result) < size) {
    out->append(buffer.get(), static_cast<size_t>(result));
  }
}

std::string StringPrintf(const char* format, ...) {
  std::string out;
  va_list args;
  va_start(args, format);
  StringAppendV(&out, format, args);
  va_end(args);
  return out;
}

void StringAppendF(std::string* out, const char* format, ...) {
  va_list args;
  va_start(args, format);
  StringAppendV(out, format, args);
  va_end(args);
}

}  // namespace zud
