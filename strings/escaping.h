// Binary-to-text codings after RFC 4648: base64 with a caller-chosen alphabet and padding, the
// decoder of the URL- and file-name-safe base64 alphabet, and base32. Thread-safe (constant
// tables only).
#ifndef ZUD_STRINGS_ESCAPING_H_
#define ZUD_STRINGS_ESCAPING_H_

#include <cstddef>
#include <string>

#include "strings/stringpiece.h"

namespace zud {

// The 64 characters of each base64 alphabet; a character's value is its index.
extern const char kBase64Chars[];         // "A-Za-z0-9+/"
extern const char kWebSafeBase64Chars[];  // "A-Za-z0-9-_"

// Number of characters the encoders write for `length` source bytes.
size_t Base64EncodedLength(size_t length, bool pad);

// Encodes `length` bytes into `dest` (at most `dest_size` characters, no NUL), in 3-byte groups
// of 4 characters, the last 1 or 2 bytes as 2 or 3 characters followed by "==" or "=" when
// `pad`. Returns the number of characters written, or 0 when `dest_size` is too small.
size_t Base64EscapeInternal(const unsigned char* source, size_t length, char* dest,
                            size_t dest_size, const char* alphabet, bool pad);

// Replaces `dest` with the encoding of the bytes.
void Base64EncodeWithAlphabet(const unsigned char* source, size_t length, std::string* dest,
                              bool pad, const char* alphabet);
// Standard alphabet with padding; URL-safe alphabet without padding.
void Base64Escape(StringPiece source, std::string* dest);
void WebSafeBase64Escape(StringPiece source, std::string* dest);

// Decodes URL-safe base64. Blanks (the ASCII space class) are skipped anywhere; the data ends
// at the end of the input, a NUL, or the padding character '=' or '.'. After the data only
// padding and blanks may follow (up to the end or a NUL), and the padding count must be 0 or
// exactly what the last group needs (2 after two characters, 1 after three). Returns true with
// the bytes in `dest`; false with `dest` emptied for an invalid character (standard-only '+'
// and '/' included), a single dangling character, or wrong padding. Never reads past the input.
bool Base64Unescape(StringPiece source, std::string* dest);

// RFC 4648 base32 ("A-Z2-7") with '=' padding to a multiple of 8 characters; always true.
bool Base32Encode(StringPiece source, std::string* dest);

}  // namespace zud

#endif  // ZUD_STRINGS_ESCAPING_H_
