/*
 * Converts serialized messages to and from a column form in which a vector of occurrence counts
 * precedes the field values. BuildFields turns a format into a list of fields, each with one
 * nested coder, for both directions. The decoder reads the counts and then loops over the fields,
 * writing a tag and a value for each occurrence. The encoder parses tags, looks up the field by
 * number and passes each value to its coder, filling in the counts at the end. String coders may
 * themselves be message coders, so messages can nest.
 */
#include "offline/search/index/message_coder.h"

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "offline/search/index/int_coder.h"
#include "util/coding/varint.h"

namespace zud {
namespace {

// Bounds the count array: the largest decoder below has 128 entries, indexed 0 to 127.
constexpr int kMaxFieldNumber = 127;

enum WireType : uint32_t {
  kVarint = 0,
  kFixed64 = 1,
  kLengthDelimited = 2,
  kFixed32 = 5,
};

void AppendVarint64(uint64_t value, std::string* out) {
  char buffer[Varint::kMax64];
  // Encode64 returns the end of what it wrote, so this appends the range from buffer to there.
  out->append(buffer, Varint::Encode64(buffer, value));
}

template <typename T>
void AppendLittleEndian(T value, std::string* out) {
  // Shifting the value, not copying its memory, gives the same bytes on every host.
  for (size_t i = 0; i < sizeof(T); ++i) out->push_back(static_cast<char>(value >> (8 * i)));
}

// One field of a format: its number, wire type and the coder that type needs.
template <typename Int32, typename Int64, typename String>
struct FieldCoder {
  int number = 0;
  WireType wire_type = kVarint;
  std::unique_ptr<Int32> int32;
  std::unique_ptr<Int64> int64;
  std::unique_ptr<String> string;
};

using FieldDecoder = FieldCoder<IntDecoder<uint32_t>, IntDecoder<uint64_t>, StringDecoder>;
using FieldEncoder = FieldCoder<IntEncoder<uint32_t>, IntEncoder<uint64_t>, StringEncoder>;

// Builds the coder of each field, in order, checking that numbers increase strictly from at
// least 1 up to `max_number`.
template <typename Field, typename Make32, typename Make64, typename MakeString>
Status BuildFields(const MessageFormat& format, int max_number, std::vector<Field>* fields,
                   const Make32& make32, const Make64& make64, const MakeString& make_string) {
  // Starting from 0 rejects field number 0 as well as repeated or falling numbers: 1, 3, 3 fails
  // at the third field.
  int previous = 0;
  for (const auto& f : format.fields()) {
    if (f.field_number() <= previous || f.field_number() > max_number) return TranscodeFailure();
    previous = f.field_number();
    Field field;
    field.number = f.field_number();
    switch (f.value_format_case()) {
      case MessageFormat::Field::kVarintFormat:
      case MessageFormat::Field::kFixed64Format: {
        // Both wire types carry 64-bit values and share a coder type; they differ only in which
        // format is read and how the value is laid out on the wire.
        const bool varint = f.value_format_case() == MessageFormat::Field::kVarintFormat;
        field.wire_type = varint ? kVarint : kFixed64;
        auto built = make64(varint ? f.varint_format() : f.fixed64_format());
        if (!built.ok()) return std::move(built).status();
        field.int64 = built.ValueOrDie();
        break;
      }
      case MessageFormat::Field::kLengthDelimitedFormat: {
        field.wire_type = kLengthDelimited;
        auto built = make_string(f.length_delimited_format());
        if (!built.ok()) return std::move(built).status();
        field.string = built.ValueOrDie();
        break;
      }
      case MessageFormat::Field::kFixed32Format: {
        field.wire_type = kFixed32;
        auto built = make32(f.fixed32_format());
        if (!built.ok()) return std::move(built).status();
        field.int32 = built.ValueOrDie();
        break;
      }
      // A field with no value format set ends up here.
      default:
        return TranscodeFailure();
    }
    fields->push_back(std::move(field));
  }
  return Status();
}

// N must exceed every field number in `fields`, since counts is indexed by number without a check.
// MakeMessageStringDecoder picks N that way.
template <int N>
class MessageStringDecoder final : public StringDecoder {
 public:
  MessageStringDecoder(std::unique_ptr<FixedVectorIntDecoder> counts,
                       std::vector<FieldDecoder> fields)
      : counts_(std::move(counts)), fields_(std::move(fields)) {}

  Status Decode(StringPiece* input, std::string* out) const override {
    uint32_t counts[N] = {};  // counts a shorter vector lacks stay 0
    ZUD_RETURN_IF_ERROR(counts_->Decode(input, counts, N));
    // *out may already hold earlier bytes, so the size limit is measured from here.
    const size_t start = out->size();
    for (const FieldDecoder& field : fields_) {
      // The shift binds tighter than the bitwise or: field 5 with wire type 2 gives 5 * 8 + 2 =
      // 42.
      const uint32_t tag = static_cast<uint32_t>(field.number) << 3 | field.wire_type;
      for (uint32_t i = 0; i < counts[field.number]; ++i) {
        AppendVarint64(tag, out);
        ZUD_RETURN_IF_ERROR(DecodeValue(field, input, out));
        // Tested after each value, so a large count stops soon after the limit is passed instead
        // of running to its end.
        if (out->size() - start > kMaxDecodedMessageBytes) return TranscodeFailure();
      }
    }
    return Status();
  }

  // Has to move the input exactly as far as Decode would, so it goes through the counts and fields
  // in the same order.
  Status Skip(StringPiece* input) const override {
    uint32_t counts[N] = {};
    ZUD_RETURN_IF_ERROR(counts_->Decode(input, counts, N));
    for (const FieldDecoder& field : fields_) {
      for (uint32_t i = 0; i < counts[field.number]; ++i) {
        const size_t before = input->size();
        ZUD_RETURN_IF_ERROR(SkipValue(field, input));
        // A value that took no bytes takes none the next time either (the same coder at the
        // same position): the remaining occurrences change nothing.
        if (input->size() == before) break;
      }
    }
    return Status();
  }

 private:
  static Status DecodeValue(const FieldDecoder& field, StringPiece* input, std::string* out) {
    switch (field.wire_type) {
      case kVarint: {
        uint64_t v = 0;
        ZUD_RETURN_IF_ERROR(field.int64->Decode(input, &v));
        AppendVarint64(v, out);
        return Status();
      }
      case kFixed64: {
        uint64_t v = 0;
        ZUD_RETURN_IF_ERROR(field.int64->Decode(input, &v));
        AppendLittleEndian(v, out);
        return Status();
      }
      case kFixed32: {
        uint32_t v = 0;
        ZUD_RETURN_IF_ERROR(field.int32->Decode(input, &v));
        AppendLittleEndian(v, out);
        return Status();
      }
      case kLengthDelimited: {
        // One byte is reserved for the length, which is known only afterwards; a longer one
        // moves the nested bytes up.
        const size_t length_at = out->size();
        out->push_back('\0');
        ZUD_RETURN_IF_ERROR(field.string->Decode(input, out));
        // The placeholder byte is not part of the nested value, hence the 1 taken off.
        const size_t length = out->size() - length_at - 1;
        if (length > UINT32_MAX) return TranscodeFailure();
        char buffer[Varint::kMax32];
        const char* end = Varint::Encode32(buffer, static_cast<uint32_t>(length));
        // A nested value of 300 bytes needs a two-byte length, so it moves up by one; up to 127
        // bytes the length just overwrites the placeholder.
        out->replace(length_at, 1, buffer, static_cast<size_t>(end - buffer));
        return Status();
      }
    }
    return TranscodeFailure();
  }

  static Status SkipValue(const FieldDecoder& field, StringPiece* input) {
    // The set pointer is enough to choose the coder, because the wire type matters only when
    // writing output.
    if (field.int32 != nullptr) return field.int32->Skip(input);
    if (field.int64 != nullptr) return field.int64->Skip(input);
    return field.string->Skip(input);
  }

  std::unique_ptr<FixedVectorIntDecoder> counts_;
  std::vector<FieldDecoder> fields_;
};

// Gives decoders of different N one return type, so the caller can choose N at run time.
template <int N>
std::unique_ptr<StringDecoder> NewDecoder(std::unique_ptr<FixedVectorIntDecoder> counts,
                                          std::vector<FieldDecoder> fields) {
  return std::make_unique<MessageStringDecoder<N>>(std::move(counts), std::move(fields));
}

// Finds fields by number through entry_. Fields 1 and 3 give entry_ = {none, 0, none, 1}. A format
// without fields has max_number -1 and an empty table, so any tag fails and only the empty message
// gets through the loop.
class MessageStringEncoder final : public StringEncoder {
 public:
  MessageStringEncoder(std::unique_ptr<FixedVectorIntEncoder> counts,
                       std::vector<FieldEncoder> fields, int max_number)
      : counts_(std::move(counts)), fields_(std::move(fields)),
        entry_(static_cast<size_t>(max_number + 1), kNoEntry) {
    for (size_t i = 0; i < fields_.size(); ++i) {
      entry_[static_cast<size_t>(fields_[i].number)] = static_cast<uint32_t>(i);
    }
  }

  Status Encode(StringPiece message, std::string* out) const override;

 private:
  static constexpr uint32_t kNoEntry = UINT32_MAX;

  std::unique_ptr<FixedVectorIntEncoder> counts_;
  std::vector<FieldEncoder> fields_;
  std::vector<uint32_t> entry_;  // by field number: the position in fields_
};

// The counts stand before the values but are known only after the whole message has been walked.
// Their place is therefore reserved before the first value is appended and written last.
Status MessageStringEncoder::Encode(StringPiece message, std::string* out) const {
  std::vector<uint32_t> counts(entry_.size(), 0);
  auto reserved = counts_->Reserve(out);
  if (!reserved.ok()) return std::move(reserved).status();
  const char* p = message.data();
  const char* const end = p + message.size();
  uint32_t previous = 1;  // field 0 always fails
  while (p < end) {
    uint32_t tag = 0;
    p = Varint::Parse32WithLimit(p, end, &tag);
    if (p == nullptr) return TranscodeFailure();
    const uint32_t number = tag >> 3;
    const uint32_t wire_type = tag & 7;
    // An equal number is accepted, as that is a repeated field; a lower one fails, because the
    // stored form has no record of the original order. The size test must come before entry_ is
    // indexed.
    if (number < previous || number >= entry_.size() || entry_[number] == kNoEntry) {
      return TranscodeFailure();
    }
    previous = number;
    const FieldEncoder& field = fields_[entry_[number]];
    ++counts[number];
    // Taken after the tag is consumed, so it is the room for the value; the fixed-width cases test
    // it before touching p[i].
    const size_t left = static_cast<size_t>(end - p);
    // Only the coder's width is matched against the wire type.
    switch (wire_type) {
      case kVarint: {
        uint64_t v = 0;
        if (field.int64 == nullptr) return TranscodeFailure();
        p = Varint::Parse64WithLimit(p, end, &v);
        if (p == nullptr) return TranscodeFailure();
        ZUD_RETURN_IF_ERROR(field.int64->Encode(v, out));
        break;
      }
      case kFixed64: {
        if (field.int64 == nullptr || left < 8) return TranscodeFailure();
        uint64_t v = 0;
        // The cast to uint8_t stops bytes of 0x80 and above from being sign-extended into the
        // higher bits.
        for (int i = 0; i < 8; ++i) v |= uint64_t{static_cast<uint8_t>(p[i])} << (8 * i);
        p += 8;
        ZUD_RETURN_IF_ERROR(field.int64->Encode(v, out));
        break;
      }
      case kLengthDelimited: {
        if (field.string == nullptr) return TranscodeFailure();
        uint32_t length = 0;
        p = Varint::Parse32WithLimit(p, end, &length);
        // The null test has to come before end - p, which is meaningless after a failed parse.
        if (p == nullptr || length > static_cast<size_t>(end - p)) return TranscodeFailure();
        ZUD_RETURN_IF_ERROR(field.string->Encode(StringPiece(p, length), out));
        p += length;
        break;
      }
      case kFixed32: {
        if (field.int32 == nullptr || left < 4) return TranscodeFailure();
        uint32_t v = 0;
        for (int i = 0; i < 4; ++i) v |= uint32_t{static_cast<uint8_t>(p[i])} << (8 * i);
        p += 4;
        ZUD_RETURN_IF_ERROR(field.int32->Encode(v, out));
        break;
      }
      default:  // groups and the unused wire types
        return TranscodeFailure();
    }
  }
  // The vector has one element per number from 0 to the largest, with zeros for absent fields:
  // tags for fields 1, 3, 3 give {0, 1, 0, 2}.
  return counts_->Write(counts, reserved.value(), out);
}

}  // namespace

// Looks at the last field only. That is the largest number only if the numbers increase, which
// BuildFields checks before either maker uses the result to size anything.
StatusOr<int> MaxFieldNumber(const MessageFormat& format) {
  if (format.fields().empty()) return -1;
  const int max = format.fields(format.fields_size() - 1).field_number();
  if (max > kMaxFieldNumber) return TranscodeFailure();
  return max;
}

StatusOr<std::unique_ptr<StringDecoder>> MakeMessageStringDecoder(const MessageFormat& format) {
  StatusOr<int> max = MaxFieldNumber(format);
  if (!max.ok()) return std::move(max).status();
  auto counts = MakeFixedVectorIntDecoder(format.field_counts_format());
  if (!counts.ok()) return std::move(counts).status();
  std::vector<FieldDecoder> fields;
  ZUD_RETURN_IF_ERROR(BuildFields(format, kMaxFieldNumber, &fields, MakeIntDecoder32,
                                  MakeIntDecoder64, MakeStringDecoder));
  // The count array includes index 0, so one more than the largest number is needed: 7 gives N =
  // 8, while 8 needs 9 entries and gives N = 16. Without fields, needed is 0 and N is 4.
  const int needed = max.value() + 1;
  if (needed <= 4) return NewDecoder<4>(counts.ValueOrDie(), std::move(fields));
  if (needed <= 8) return NewDecoder<8>(counts.ValueOrDie(), std::move(fields));
  if (needed <= 16) return NewDecoder<16>(counts.ValueOrDie(), std::move(fields));
  if (needed <= 32) return NewDecoder<32>(counts.ValueOrDie(), std::move(fields));
  if (needed <= 64) return NewDecoder<64>(counts.ValueOrDie(), std::move(fields));
  return NewDecoder<128>(counts.ValueOrDie(), std::move(fields));
}

StatusOr<std::unique_ptr<StringEncoder>> MakeMessageStringEncoder(const MessageFormat& format) {
  auto counts = MakeFixedVectorIntEncoder(format.field_counts_format());
  if (!counts.ok()) return std::move(counts).status();
  StatusOr<int> max = MaxFieldNumber(format);
  if (!max.ok()) return std::move(max).status();
  std::vector<FieldEncoder> fields;
  // Passing the format's own maximum guarantees that every accepted number has a slot in the
  // encoder's entry_ table.
  ZUD_RETURN_IF_ERROR(BuildFields(format, max.value(), &fields, MakeIntEncoder32,
                                  MakeIntEncoder64, MakeStringEncoder));
  return std::unique_ptr<StringEncoder>(
      new MessageStringEncoder(counts.ValueOrDie(), std::move(fields), max.value()));
}

}  // namespace zud
