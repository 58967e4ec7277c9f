#include "offline/search/query/term_match.h"

#include <utility>

namespace zud {

const char* TermMatchKindName(TermMatchKind kind) {
  static constexpr const char* kNames[] = {
      "DOC",    "CAT",       "RANGE",          "REL_NUM",  "REGEXP", "HIGH_PRECISION_POSTAL_CODE",
      "REGEXP_POSTAL_CODE", "REGEXP_PREMISE", "STOPWORD", "REGEXP_SUB_PREMISE"};
  if (kind >= sizeof(kNames) / sizeof(kNames[0])) return "UNKNOWN";
  return kNames[kind];
}

std::string FormatDocId(uint64_t doc_id) {
  return std::to_string(doc_id >> 48) + ":" + std::to_string((doc_id >> 32) & 0xffff) + ":" +
         std::to_string(doc_id & 0xffffffffu);
}

TaggedValue::TaggedValue(DocPayload doc) : tag_(kDocTag), doc_(std::move(doc)) {}
TaggedValue::TaggedValue(CategoryPayload category) : tag_(kCategoryTag), category_(category) {}
TaggedValue::TaggedValue(RangePayload range) : tag_(kRangeTag), range_(range) {}

TaggedValue TaggedValue::WithTag(uint8_t tag) {
  TaggedValue value;
  value.tag_ = tag;
  return value;
}

TaggedValue::TaggedValue(const TaggedValue& other) { *this = other; }

TaggedValue& TaggedValue::operator=(const TaggedValue& other) {
  if (this == &other) return *this;
  doc_ = DocPayload();
  category_ = CategoryPayload();
  range_ = RangePayload();
  switch (other.tag_) {
    case kDocTag:
      doc_ = other.doc_;
      break;
    case kCategoryTag:
      category_ = other.category_;
      break;
    case kRangeTag:
      range_ = other.range_;
      break;
    default:
      tag_ = kNoneTag;
      return *this;
  }
  tag_ = other.tag_;
  return *this;
}

TermMatch TermMatch::Doc(uint64_t doc_id, bool is_direct, std::string text, bool is_prefix) {
  return TermMatch{kDocTerm, TaggedValue(DocPayload{doc_id, is_direct, std::move(text), is_prefix})};
}

TermMatch TermMatch::Category(uint64_t doc_id, uint32_t score_bits) {
  return TermMatch{kCategoryTerm, TaggedValue(CategoryPayload{doc_id, score_bits})};
}

TermMatch TermMatch::Range(uint64_t doc_id, int32_t number, bool is_prefix) {
  return TermMatch{kRangeTerm, TaggedValue(RangePayload{doc_id, number, is_prefix})};
}

TermMatch TermMatch::Bare(TermMatchKind kind) { return TermMatch{kind, TaggedValue()}; }

bool TermMatch::HasDocs() const {
  return kind == kDocTerm || kind == kCategoryTerm || kind == kRangeTerm;
}

bool TermMatch::IsDirect() const {
  switch (kind) {
    case kDocTerm:
      return payload.doc().is_direct;
    case kCategoryTerm:
    case kRangeTerm:
      return true;
    default:
      return false;
  }
}

uint64_t TermMatch::DocId() const {
  switch (kind) {
    case kDocTerm:
      return payload.doc().doc_id;
    case kCategoryTerm:
      return payload.category().doc_id;
    case kRangeTerm:
      return payload.range().doc_id;
    default:
      return 0;
  }
}

std::string TermMatch::DebugString() const {
  switch (kind) {
    case kDocTerm: {
      const DocPayload& doc = payload.doc();
      return std::string(doc.is_direct ? "*" : "") + "DOC(" + FormatDocId(doc.doc_id) + ", " +
             doc.text + (doc.is_prefix ? "...)" : ")");
    }
    case kCategoryTerm:
      return "CAT(" + FormatDocId(payload.category().doc_id) + ")";
    case kRangeTerm: {
      const RangePayload& range = payload.range();
      return "RANGE(" + FormatDocId(range.doc_id) + ", " + std::to_string(range.number) +
             (range.is_prefix ? "...)" : ")");
    }
    default:
      return TermMatchKindName(kind);
  }
}

TermMatchList MakeTermMatchList(const TermMatch* matches, size_t n) {
  return TermMatchList(matches, matches + n);
}

}  // namespace zud
