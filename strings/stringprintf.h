// printf-style formatting into strings. Formatting errors append nothing. Thread-safe.
#ifndef ZUD_STRINGS_STRINGPRINTF_H_
#define ZUD_STRINGS_STRINGPRINTF_H_

#include <cstdarg>
#include <string>

namespace zud {

std::string StringPrintf(const char* format, ...) __attribute__((format(printf, 1, 2)));
void StringAppendF(std::string* out, const char* format, ...)
    __attribute__((format(printf, 2, 3)));
// Formats into a 1,024-byte stack buffer first and, when the result is longer, once more into a
// heap buffer of the exact size.
void StringAppendV(std::string* out, const char* format, va_list args);

}  // namespace zud

#endif  // ZUD_STRINGS_STRINGPRINTF_H_
