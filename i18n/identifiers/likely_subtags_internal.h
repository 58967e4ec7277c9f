// The likely-subtags rows of Unicode CLDR (generated into likely_subtags_data.cc by
// tools/i18n/gen_identifier_data.py): key and value written as the registry writes tags, sorted
// by byte order of the key.
#ifndef ZUD_I18N_IDENTIFIERS_LIKELY_SUBTAGS_INTERNAL_H_
#define ZUD_I18N_IDENTIFIERS_LIKELY_SUBTAGS_INTERNAL_H_

#include <cstddef>

namespace zud {

struct LikelySubtagsRow {
  const char* key;
  const char* value;
};

extern const LikelySubtagsRow kLikelySubtags[];
extern const size_t kLikelySubtagsCount;

}  // namespace zud

#endif  // ZUD_I18N_IDENTIFIERS_LIKELY_SUBTAGS_INTERNAL_H_
