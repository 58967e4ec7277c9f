// DictionaryDecoder and DictionaryEncoder: the dictionary coders of integers and of strings. An
// index below the number of entries names an entry; the index equal to it escapes to a value
// coded by the escape coder (when the format has one); anything else fails with code 2,
// detail 0. Immutable after building.
#ifndef ZUD_OFFLINE_SEARCH_INDEX_DICTIONARY_CODER_INTERNAL_H_
#define ZUD_OFFLINE_SEARCH_INDEX_DICTIONARY_CODER_INTERNAL_H_

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "offline/search/index/int_coder.h"

namespace zud {

// Integer decoders set their value; string decoders append to theirs.
template <typename T>
void PutEntry(const T& entry, T* out) {
  *out = entry;
}
inline void PutEntry(const std::string& entry, std::string* out) { out->append(entry); }

// `Decoder` is IntDecoder<T> with Value T, or StringDecoder with Value std::string.
template <typename Decoder, typename Value>
class DictionaryDecoder final : public Decoder {
 public:
  DictionaryDecoder(std::unique_ptr<IntDecoder<uint32_t>> index, std::unique_ptr<Decoder> escape,
                    std::vector<Value> entries)
      : index_(std::move(index)), escape_(std::move(escape)), entries_(std::move(entries)) {}

  Status Decode(StringPiece* input, Value* out) const override {
    uint32_t i = 0;
    ZUD_RETURN_IF_ERROR(index_->Decode(input, &i));
    if (i < entries_.size()) {
      PutEntry(entries_[i], out);
      return Status();
    }
    if (i == entries_.size() && escape_ != nullptr) return escape_->Decode(input, out);
    return TranscodeFailure();
  }

  Status Skip(StringPiece* input) const override {
    uint32_t i = 0;
    ZUD_RETURN_IF_ERROR(index_->Decode(input, &i));
    if (i < entries_.size()) return Status();
    if (i == entries_.size() && escape_ != nullptr) return escape_->Skip(input);
    return TranscodeFailure();
  }

 private:
  std::unique_ptr<IntDecoder<uint32_t>> index_;
  std::unique_ptr<Decoder> escape_;  // null: no escape
  std::vector<Value> entries_;
};

// `Encoder` is IntEncoder<T> with Key and Arg T, or StringEncoder with Key std::string and Arg
// StringPiece.
template <typename Encoder, typename Key, typename Arg>
class DictionaryEncoder final : public Encoder {
 public:
  // `indexes` maps each entry to its position (a value listed twice keeps its last one).
  DictionaryEncoder(std::unique_ptr<IntEncoder<uint32_t>> index, std::unique_ptr<Encoder> escape,
                    std::map<Key, uint32_t> indexes, uint32_t entries)
      : index_(std::move(index)), escape_(std::move(escape)), indexes_(std::move(indexes)),
        escape_index_(entries) {}

  Status Encode(Arg value, std::string* out) const override {
    const auto it = indexes_.find(Key(value));
    if (it != indexes_.end()) return index_->Encode(it->second, out);
    if (escape_ == nullptr) return TranscodeFailure();
    ZUD_RETURN_IF_ERROR(index_->Encode(escape_index_, out));
    return escape_->Encode(value, out);
  }

 private:
  std::unique_ptr<IntEncoder<uint32_t>> index_;
  std::unique_ptr<Encoder> escape_;
  std::map<Key, uint32_t> indexes_;  // ordered bytewise for strings
  uint32_t escape_index_;            // the number of entries
};

}  // namespace zud

#endif  // ZUD_OFFLINE_SEARCH_INDEX_DICTIONARY_CODER_INTERNAL_H_
