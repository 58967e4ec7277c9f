// Named groups of code points: the Unicode scripts and general categories (Unicode 8.0), "Any",
// the POSIX classes ("[:alpha:]" ...) and the Perl classes ("\d" ...). Immutable tables.
#ifndef ZUD_REGEX_UNICODE_GROUPS_H_
#define ZUD_REGEX_UNICODE_GROUPS_H_

#include <cstdint>
#include <string_view>

namespace zud::quorl {

struct URange16 {
  uint16_t lo;
  uint16_t hi;
};

struct URange32 {
  int32_t lo;
  int32_t hi;
};

struct UGroup {
  const char* name;
  int sign;  // +1, or -1 for a negated group
  const URange16* r16;
  int nr16;
  const URange32* r32;
  int nr32;
};

extern const UGroup kUnicodeGroups[];  // sorted by name
extern const int kNumUnicodeGroups;
extern const UGroup kAnyGroup;
extern const UGroup kPosixGroups[];
extern const int kNumPosixGroups;
extern const UGroup kPerlGroups[];
extern const int kNumPerlGroups;

// The group with exactly this name, or null (linear search).
const UGroup* LookupGroup(std::string_view name, const UGroup* groups, int ngroups);

}  // namespace zud::quorl

#endif  // ZUD_REGEX_UNICODE_GROUPS_H_
