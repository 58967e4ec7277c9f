// Decimal formatting (two digits per table lookup) and parsing with overflow detection.
// Thread-safe: pure functions over constant tables.
#ifndef ZUD_STRINGS_NUMBERS_H_
#define ZUD_STRINGS_NUMBERS_H_

#include <cstdint>
#include <string>

#include "strings/stringpiece.h"

namespace zud {

// Room for any 64-bit decimal with its sign and NUL.
inline constexpr int kFastToBufferSize = 32;

// Write the decimal digits of `value` (no leading zeros, a '-' for negative values) and a NUL
// into `buffer`, which must hold kFastToBufferSize bytes. Return the position of the NUL.
char* FastUInt32ToBufferLeft(uint32_t value, char* buffer);
char* FastUInt64ToBufferLeft(uint64_t value, char* buffer);
char* FastInt32ToBufferLeft(int32_t value, char* buffer);
char* FastInt64ToBufferLeft(int64_t value, char* buffer);

std::string SimpleItoa(int64_t value);
std::string SimpleItoa(uint64_t value);

// Parse a whole text as a decimal integer. Space-class bytes at both ends are ignored, one
// leading '+' or '-' is accepted ('-' fails for the unsigned forms). Returns true and stores the
// value on success. On failure *value is: 0 for empty or missing input, the value accumulated
// before a bad character, or the type's limit on overflow.
bool safe_strto32(StringPiece text, int32_t* value);
bool safe_strto64(StringPiece text, int64_t* value);
bool safe_strtou32(StringPiece text, uint32_t* value);
bool safe_strtou64(StringPiece text, uint64_t* value);

// The same in any base from 2 to 36 (letters are digits 10 to 35 in either case); base 0
// takes 16 after a leading "0x" or "0X", 8 after a leading '0', else 10. Other bases fail.
bool safe_strto32_base(StringPiece text, int32_t* value, int base);
bool safe_strto64_base(StringPiece text, int64_t* value, int base);

}  // namespace zud

#endif  // ZUD_STRINGS_NUMBERS_H_
