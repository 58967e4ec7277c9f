// TermMatch: one matched query term of a retrieved document, and TermMatchList, one reading
// of a document as the matched terms in query order.
//
// The records are plain values: copies are deep, moves take over strings. Thread-compatible.
#ifndef ZUD_OFFLINE_SEARCH_QUERY_TERM_MATCH_H_
#define ZUD_OFFLINE_SEARCH_QUERY_TERM_MATCH_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace zud {

enum TermMatchKind : uint32_t {
  kDocTerm = 0,
  kCategoryTerm = 1,
  kRangeTerm = 2,
  kRelNumTerm = 3,
  kRegexpTerm = 4,
  kHighPrecisionPostalCodeTerm = 5,
  kRegexpPostalCodeTerm = 6,
  kRegexpPremiseTerm = 7,
  kStopwordTerm = 8,
  kRegexpSubPremiseTerm = 9,
};

// "DOC", "CAT", ..., "REGEXP_SUB_PREMISE"; "UNKNOWN" outside the ten kinds.
const char* TermMatchKindName(TermMatchKind kind);

// A document id as "top 16 bits:next 16 bits:low 32 bits" in decimal, e.g. "0:0:42".
std::string FormatDocId(uint64_t doc_id);

// The payload of a DOC match.
struct DocPayload {
  uint64_t doc_id = 0;
  bool is_direct = false;  // the document itself matched, not a document related to it
  std::string text;        // the matched text
  bool is_prefix = false;  // matched as the typed beginning of a word
};

// The payload of a CAT match.
struct CategoryPayload {
  uint64_t doc_id = 0;
  uint32_t score_bits = 0;  // the bit pattern of the float score of the token payload
};

// The payload of a RANGE match.
struct RangePayload {
  uint64_t doc_id = 0;
  int32_t number = 0;      // the house number
  bool is_prefix = false;  // more digits may follow
};

// A tagged union: tag 0 document, 1 category, 2 range, 3 nothing. A copy keeps the present
// alternative; any tag other than 0, 1 or 2 copies as tag 3. The accessors of an absent
// alternative give its zero value.
class TaggedValue {
 public:
  static constexpr uint8_t kDocTag = 0;
  static constexpr uint8_t kCategoryTag = 1;
  static constexpr uint8_t kRangeTag = 2;
  static constexpr uint8_t kNoneTag = 3;

  TaggedValue() = default;
  explicit TaggedValue(DocPayload doc);
  explicit TaggedValue(CategoryPayload category);
  explicit TaggedValue(RangePayload range);
  // A value carrying `tag` and no alternative's contents (zero values under tags 0 to 2).
  static TaggedValue WithTag(uint8_t tag);

  TaggedValue(const TaggedValue& other);
  TaggedValue& operator=(const TaggedValue& other);
  TaggedValue(TaggedValue&&) noexcept = default;
  TaggedValue& operator=(TaggedValue&&) noexcept = default;

  uint8_t tag() const { return tag_; }
  const DocPayload& doc() const { return doc_; }
  const CategoryPayload& category() const { return category_; }
  const RangePayload& range() const { return range_; }

 private:
  uint8_t tag_ = kNoneTag;
  DocPayload doc_;
  CategoryPayload category_;
  RangePayload range_;
};

using TermPayload = TaggedValue;

struct TermMatch {
  TermMatchKind kind = kDocTerm;
  TaggedValue payload;

  static TermMatch Doc(uint64_t doc_id, bool is_direct, std::string text, bool is_prefix);
  static TermMatch Category(uint64_t doc_id, uint32_t score_bits);
  static TermMatch Range(uint64_t doc_id, int32_t number, bool is_prefix);
  // A match of a kind without payload (REL_NUM and the kinds after it).
  static TermMatch Bare(TermMatchKind kind);

  // True for DOC, CAT and RANGE.
  bool HasDocs() const;
  // DOC: the payload's is_direct; CAT and RANGE: true; the others false.
  bool IsDirect() const;
  // The payload's document for DOC, CAT and RANGE, 0 for the others.
  uint64_t DocId() const;
  uint64_t docs() const { return DocId(); }
  // "*DOC(1:2:3, main...)", "CAT(0:0:5)", "RANGE(0:0:7, 12)", or the kind's name.
  std::string DebugString() const;
};

using TermMatchList = std::vector<TermMatch>;

// Copies of matches[0, n), in order.
TermMatchList MakeTermMatchList(const TermMatch* matches, size_t n);

}  // namespace zud

#endif  // ZUD_OFFLINE_SEARCH_QUERY_TERM_MATCH_H_
