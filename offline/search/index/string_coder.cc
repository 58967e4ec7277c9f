/*
 * Turns a StringFormat into a decoder or encoder by switching on its format case. Integer coders
 * for lengths and indexes are built first, and a failure there is returned before any string coder
 * exists. A dictionary's escape format goes through the same builder again, so formats can nest,
 * and each finished coder owns the coders it was built from. The decoding and encoding branches
 * mirror each other and must stay in step, or written columns would no longer read back.
 */
#include "offline/search/index/string_coder.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "offline/search/index/dictionary_coder_internal.h"
#include "offline/search/index/int_coder.h"
#include "offline/search/index/message_coder.h"

namespace zud {
namespace {

class PrefixLengthStringDecoder final : public StringDecoder {
 public:
  explicit PrefixLengthStringDecoder(std::unique_ptr<IntDecoder<uint32_t>> length)
      : length_(std::move(length)) {}

  Status Decode(StringPiece* input, std::string* out) const override {
    uint32_t n = 0;
    ZUD_RETURN_IF_ERROR(length_->Decode(input, &n));
    // The length is already consumed here, so a failure leaves the input just after it. For the
    // bytes 05 61 62 n is 5 but only 2 bytes remain, and nothing is appended.
    if (input->size() < n) return TranscodeFailure();
    out->append(input->data(), n);
    input->remove_prefix(n);
    return Status();
  }

  Status Skip(StringPiece* input) const override {
    uint32_t n = 0;
    ZUD_RETURN_IF_ERROR(length_->Decode(input, &n));
    if (input->size() < n) return TranscodeFailure();
    // Moves past the same bytes as Decode without copying them, so the two can be mixed freely on
    // one input.
    input->remove_prefix(n);
    return Status();
  }

 private:
  std::unique_ptr<IntDecoder<uint32_t>> length_;
};

class PrefixLengthStringEncoder final : public StringEncoder {
 public:
  explicit PrefixLengthStringEncoder(std::unique_ptr<IntEncoder<uint32_t>> length)
      : length_(std::move(length)) {}

  Status Encode(StringPiece value, std::string* out) const override {
    // Without this check the cast below would wrap: a value of 2^32 bytes would be written with
    // the length 0, followed by all its bytes.
    if (value.size() > UINT32_MAX) return TranscodeFailure();
    ZUD_RETURN_IF_ERROR(length_->Encode(static_cast<uint32_t>(value.size()), out));
    out->append(value.data(), value.size());
    return Status();
  }

 private:
  std::unique_ptr<IntEncoder<uint32_t>> length_;
};

}  // namespace

StatusOr<std::unique_ptr<StringDecoder>> MakeStringDecoder(const StringFormat& format) {
  switch (format.format_case()) {
    case StringFormat::kPrefixLength: {
      auto length = MakeIntDecoder32(format.prefix_length().length_format());
      if (!length.ok()) return std::move(length).status();
      return std::unique_ptr<StringDecoder>(new PrefixLengthStringDecoder(length.ValueOrDie()));
    }
    case StringFormat::kDictionary: {
      const StringFormat::Dictionary& dictionary = format.dictionary();
      auto index = MakeIntDecoder32(dictionary.index_format());
      if (!index.ok()) return std::move(index).status();
      // Stays null when the format has no escape, and the dictionary coder is then built without
      // one.
      std::unique_ptr<StringDecoder> escape;
      if (dictionary.has_escape_format()) {
        auto built = MakeStringDecoder(dictionary.escape_format());
        if (!built.ok()) return std::move(built).status();
        escape = built.ValueOrDie();
      }
      // Keeps the listed order and any duplicates, because a string's place in this list is its
      // coded index.
      std::vector<std::string> values(dictionary.values().begin(), dictionary.values().end());
      return std::unique_ptr<StringDecoder>(new DictionaryDecoder<StringDecoder, std::string>(
          index.ValueOrDie(), std::move(escape), std::move(values)));
    }
    case StringFormat::kMessage:
      return MakeMessageStringDecoder(format.message());
    default:
      return TranscodeFailure();
  }
}

StatusOr<std::unique_ptr<StringEncoder>> MakeStringEncoder(const StringFormat& format) {
  switch (format.format_case()) {
    case StringFormat::kPrefixLength: {
      auto length = MakeIntEncoder32(format.prefix_length().length_format());
      if (!length.ok()) return std::move(length).status();
      return std::unique_ptr<StringEncoder>(new PrefixLengthStringEncoder(length.ValueOrDie()));
    }
    case StringFormat::kDictionary: {
      const StringFormat::Dictionary& dictionary = format.dictionary();
      auto index = MakeIntEncoder32(dictionary.index_format());
      if (!index.ok()) return std::move(index).status();
      std::unique_ptr<StringEncoder> escape;
      if (dictionary.has_escape_format()) {
        auto built = MakeStringEncoder(dictionary.escape_format());
        if (!built.ok()) return std::move(built).status();
        escape = built.ValueOrDie();
      }
      std::map<std::string, uint32_t> indexes;
      uint32_t position = 0;
      // A repeated value keeps its last place: a, b, a gives a=2 and b=1. The position still ends
      // at 3, counting the duplicate, so the encoder's entry count agrees with the decoder's list
      // of three values.
      for (const std::string& v : dictionary.values()) indexes[v] = position++;
      return std::unique_ptr<StringEncoder>(
          new DictionaryEncoder<StringEncoder, std::string, StringPiece>(
              index.ValueOrDie(), std::move(escape), std::move(indexes), position));
    }
    case StringFormat::kMessage:
      return MakeMessageStringEncoder(format.message());
    default:
      return TranscodeFailure();
  }
}

}  // namespace zud
