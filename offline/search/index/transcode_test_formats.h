// Format builders for the transcoder tests.
#ifndef ZUD_OFFLINE_SEARCH_INDEX_TRANSCODE_TEST_FORMATS_H_
#define ZUD_OFFLINE_SEARCH_INDEX_TRANSCODE_TEST_FORMATS_H_

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "offline/search/index/int_coder.h"
#include "offline/search/index/message_coder.h"
#include "offline/search/index/string_coder.h"

namespace zud {

// `mutable_fixed_int()` returns the same submessage on both calls, so the width and the offset
// land in one format.
inline IntFormat Fixed(int num_bytes, uint64_t offset = 0) {
  IntFormat f;
  f.mutable_fixed_int()->set_num_bytes(num_bytes);
  f.mutable_fixed_int()->set_offset(offset);
  return f;
}

// An index or escape format passed as nullopt leaves its field unset, which differs from setting
// an empty format; tests can thus build dictionaries that lack either one. The values keep their
// order and duplicates.
inline IntFormat IntDictionary(const std::optional<IntFormat>& index,
                               const std::optional<IntFormat>& escape,
                               const std::vector<uint64_t>& values) {
  IntFormat f;
  IntFormat::Dictionary* d = f.mutable_dictionary();
  if (index) *d->mutable_index_format() = *index;
  if (escape) *d->mutable_escape_format() = *escape;
  for (uint64_t v : values) d->add_values(v);
  return f;
}

// (num_bits, offset) per element.
inline FixedVectorIntFormat Packing(const std::vector<std::pair<int, uint64_t>>& elements) {
  FixedVectorIntFormat f;
  // Taken before the loop, so an empty element list still yields a format whose bit packing is
  // present, with no values. {{3, 10}, {5, 0}} yields two values, 3 bits with offset 10, then 5
  // bits with offset 0.
  auto* packing = f.mutable_bit_packing();
  for (const auto& [bits, offset] : elements) {
    auto* v = packing->add_values();
    v->set_num_bits(bits);
    v->set_offset(offset);
  }
  return f;
}

inline StringFormat PrefixLength(const IntFormat& length) {
  StringFormat f;
  *f.mutable_prefix_length()->mutable_length_format() = length;
  return f;
}

}  // namespace zud

#endif  // ZUD_OFFLINE_SEARCH_INDEX_TRANSCODE_TEST_FORMATS_H_
