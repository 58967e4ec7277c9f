// The small fixed groups: "Any", the POSIX classes and the Perl classes.
#include "regex/unicode_groups.h"

namespace zud::quorl {

namespace {

const URange16 kAny16[] = {{0, 0xFFFF}};
// UGroup keeps ranges up to 0xFFFF apart from those above, so the full rune range is cut at
// 0x10000.
const URange32 kAny32[] = {{0x10000, 0x10FFFF}};

const URange16 kDigit16[] = {{'0', '9'}};
// Two ranges step over vertical tab (0x0B), which kPosixSpace16 includes; the tables must stay
// separate.
const URange16 kSpace16[] = {{'\t', '\n'}, {'\f', '\r'}, {' ', ' '}};
const URange16 kWord16[] = {{'0', '9'}, {'A', 'Z'}, {'_', '_'}, {'a', 'z'}};

const URange16 kAlnum16[] = {{'0', '9'}, {'A', 'Z'}, {'a', 'z'}};
const URange16 kAlpha16[] = {{'A', 'Z'}, {'a', 'z'}};
const URange16 kAscii16[] = {{0x00, 0x7F}};
const URange16 kBlank16[] = {{'\t', '\t'}, {' ', ' '}};
const URange16 kCntrl16[] = {{0x00, 0x1F}, {0x7F, 0x7F}};
const URange16 kGraph16[] = {{0x21, 0x7E}};
const URange16 kLower16[] = {{'a', 'z'}};
const URange16 kPrint16[] = {{0x20, 0x7E}};
// The three gaps between these ranges are the digits, the upper-case and the lower-case letters.
const URange16 kPunct16[] = {{0x21, 0x2F}, {0x3A, 0x40}, {0x5B, 0x60}, {0x7B, 0x7E}};
const URange16 kPosixSpace16[] = {{0x09, 0x0D}, {' ', ' '}};
const URange16 kUpper16[] = {{'A', 'Z'}};
const URange16 kXdigit16[] = {{'0', '9'}, {'A', 'F'}, {'a', 'f'}};

// The count comes from sizeof, so table must be a real array, not a pointer. The 32-bit half is
// left null with count 0, which suits tables that end below 0x10000.
#define ZUD_GROUP(name, sign, table) \
  { name, sign, table, static_cast<int>(sizeof(table) / sizeof(table[0])), nullptr, 0 }

}  // namespace

// Spelled out by hand because ZUD_GROUP cannot fill in the 32-bit table.
const UGroup kAnyGroup = {"Any", +1, kAny16, 1, kAny32, 1};

// A negated entry shares its partner's table and differs only in sign, so whoever uses a group
// must apply the sign. Names include the brackets and colons because LookupGroup compares the
// whole text.
const UGroup kPosixGroups[] = {
    ZUD_GROUP("[:alnum:]", +1, kAlnum16),  ZUD_GROUP("[:^alnum:]", -1, kAlnum16),
    ZUD_GROUP("[:alpha:]", +1, kAlpha16),  ZUD_GROUP("[:^alpha:]", -1, kAlpha16),
    ZUD_GROUP("[:ascii:]", +1, kAscii16),  ZUD_GROUP("[:^ascii:]", -1, kAscii16),
    ZUD_GROUP("[:blank:]", +1, kBlank16),  ZUD_GROUP("[:^blank:]", -1, kBlank16),
    ZUD_GROUP("[:cntrl:]", +1, kCntrl16),  ZUD_GROUP("[:^cntrl:]", -1, kCntrl16),
    ZUD_GROUP("[:digit:]", +1, kDigit16),  ZUD_GROUP("[:^digit:]", -1, kDigit16),
    ZUD_GROUP("[:graph:]", +1, kGraph16),  ZUD_GROUP("[:^graph:]", -1, kGraph16),
    ZUD_GROUP("[:lower:]", +1, kLower16),  ZUD_GROUP("[:^lower:]", -1, kLower16),
    ZUD_GROUP("[:print:]", +1, kPrint16),  ZUD_GROUP("[:^print:]", -1, kPrint16),
    ZUD_GROUP("[:punct:]", +1, kPunct16),  ZUD_GROUP("[:^punct:]", -1, kPunct16),
    ZUD_GROUP("[:space:]", +1, kPosixSpace16), ZUD_GROUP("[:^space:]", -1, kPosixSpace16),
    ZUD_GROUP("[:upper:]", +1, kUpper16),  ZUD_GROUP("[:^upper:]", -1, kUpper16),
    ZUD_GROUP("[:word:]", +1, kWord16),    ZUD_GROUP("[:^word:]", -1, kWord16),
    ZUD_GROUP("[:xdigit:]", +1, kXdigit16), ZUD_GROUP("[:^xdigit:]", -1, kXdigit16),
};
const int kNumPosixGroups = sizeof(kPosixGroups) / sizeof(kPosixGroups[0]);

// \d and \w share their tables with [:digit:] and [:word:], so an edit to either table changes
// both syntaxes.
const UGroup kPerlGroups[] = {
    ZUD_GROUP("\\d", +1, kDigit16), ZUD_GROUP("\\D", -1, kDigit16),
    ZUD_GROUP("\\s", +1, kSpace16), ZUD_GROUP("\\S", -1, kSpace16),
    ZUD_GROUP("\\w", +1, kWord16),  ZUD_GROUP("\\W", -1, kWord16),
};
const int kNumPerlGroups = sizeof(kPerlGroups) / sizeof(kPerlGroups[0]);

#undef ZUD_GROUP

// Scans linearly for an exact, case-sensitive match and returns a pointer into the caller's array,
// not to be freed, or null when no name matches.
const UGroup* LookupGroup(std::string_view name, const UGroup* groups, int ngroups) {
  for (int i = 0; i < ngroups; i++) {
    if (name == groups[i].name) return &groups[i];
  }
  return nullptr;
}

}  // namespace zud::quorl
