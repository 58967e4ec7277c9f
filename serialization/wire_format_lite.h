// WireFormatLite: static helpers that map field values to the message wire format and back:
// tags, one writer and one size function per field type, readers of single, repeated and
// packed values, and the skipping of unknown fields (dropping them or copying them to a
// message's unknown-field bytes).
//
// All readers return false on malformed or truncated input and leave the partly filled target
// as it is. A string longer than 2147483647 bytes at serialization is a fatal check.
//
// Stateless; safe from any thread over caller-owned streams.
#ifndef ZUD_SERIALIZATION_WIRE_FORMAT_LITE_H_
#define ZUD_SERIALIZATION_WIRE_FORMAT_LITE_H_

#include <climits>
#include <cstdint>
#include <cstring>
#include <string>

#include "serialization/coded_input_stream.h"
#include "serialization/coded_output_stream.h"
#include "serialization/message_lite.h"
#include "serialization/repeated_field.h"
#include "serialization/runtime_support.h"

namespace zud {

class WireFormatLite {
 public:
  enum WireType {
    WIRETYPE_VARINT = 0,
    WIRETYPE_FIXED64 = 1,
    WIRETYPE_LENGTH_DELIMITED = 2,
    WIRETYPE_START_GROUP = 3,
    WIRETYPE_END_GROUP = 4,
    WIRETYPE_FIXED32 = 5,
  };

  enum FieldType {
    TYPE_DOUBLE = 1,
    TYPE_FLOAT = 2,
    TYPE_INT64 = 3,
    TYPE_UINT64 = 4,
    TYPE_INT32 = 5,
    TYPE_FIXED64 = 6,
    TYPE_FIXED32 = 7,
    TYPE_BOOL = 8,
    TYPE_STRING = 9,
    TYPE_GROUP = 10,
    TYPE_MESSAGE = 11,
    TYPE_BYTES = 12,
    TYPE_UINT32 = 13,
    TYPE_ENUM = 14,
    TYPE_SFIXED32 = 15,
    TYPE_SFIXED64 = 16,
    TYPE_SINT32 = 17,
    TYPE_SINT64 = 18,
    MAX_FIELD_TYPE = 18,
  };

  // How the extension set stores a value of each field type.
  enum CppType {
    CPPTYPE_INT32 = 1,
    CPPTYPE_INT64 = 2,
    CPPTYPE_UINT32 = 3,
    CPPTYPE_UINT64 = 4,
    CPPTYPE_DOUBLE = 5,
    CPPTYPE_FLOAT = 6,
    CPPTYPE_BOOL = 7,
    CPPTYPE_ENUM = 8,
    CPPTYPE_STRING = 9,
    CPPTYPE_MESSAGE = 10,
  };

  // Indexed by field type; index 0 holds -1 and 0.
  static const int32_t kWireTypeForFieldType[MAX_FIELD_TYPE + 1];
  static const int32_t kFieldTypeToCppTypeMap[MAX_FIELD_TYPE + 1];

  static constexpr int kTagTypeBits = 3;
  static constexpr uint32_t kTagTypeMask = (1 << kTagTypeBits) - 1;
  static constexpr int kFixed32Size = 4;
  static constexpr int kFixed64Size = 8;
  static constexpr int kSFixed32Size = 4;
  static constexpr int kSFixed64Size = 8;
  static constexpr int kFloatSize = 4;
  static constexpr int kDoubleSize = 8;
  static constexpr int kBoolSize = 1;

  static constexpr uint32_t MakeTag(int field_number, WireType type) {
    return (static_cast<uint32_t>(field_number) << kTagTypeBits) | type;
  }
  static constexpr WireType GetTagWireType(uint32_t tag) {
    return static_cast<WireType>(tag & kTagTypeMask);
  }
  static constexpr int GetTagFieldNumber(uint32_t tag) {
    return static_cast<int>(tag >> kTagTypeBits);
  }
  static WireType WireTypeForFieldType(FieldType type) {
    return static_cast<WireType>(kWireTypeForFieldType[type]);
  }
  static CppType FieldTypeToCppType(FieldType type) {
    return static_cast<CppType>(kFieldTypeToCppTypeMap[type]);
  }
  static int TagSize(int field_number, FieldType type) {
    int size = CodedOutputStream::VarintSize32(MakeTag(field_number, WIRETYPE_VARINT));
    return type == TYPE_GROUP ? 2 * size : size;
  }

  static constexpr uint32_t ZigZagEncode32(int32_t n) {
    return (static_cast<uint32_t>(n) << 1) ^ static_cast<uint32_t>(n >> 31);
  }
  static constexpr int32_t ZigZagDecode32(uint32_t n) {
    return static_cast<int32_t>((n >> 1) ^ (~(n & 1) + 1));
  }
  static constexpr uint64_t ZigZagEncode64(int64_t n) {
    return (static_cast<uint64_t>(n) << 1) ^ static_cast<uint64_t>(n >> 63);
  }
  static constexpr int64_t ZigZagDecode64(uint64_t n) {
    return static_cast<int64_t>((n >> 1) ^ (~(n & 1) + 1));
  }

  static uint32_t EncodeFloat(float value) {
    uint32_t bits;
    memcpy(&bits, &value, 4);
    return bits;
  }
  static float DecodeFloat(uint32_t bits) {
    float value;
    memcpy(&value, &bits, 4);
    return value;
  }
  static uint64_t EncodeDouble(double value) {
    uint64_t bits;
    memcpy(&bits, &value, 8);
    return bits;
  }
  static double DecodeDouble(uint64_t bits) {
    double value;
    memcpy(&value, &bits, 8);
    return value;
  }

  // ---- Single values -------------------------------------------------------------------
  // ReadPrimitive<CType, DeclaredType>: one value of the declared type.
  template <typename CType, FieldType DeclaredType>
  static bool ReadPrimitive(CodedInputStream* input, CType* value);

  // A repeated unpacked value: read one and append it.
  template <typename CType, FieldType DeclaredType>
  static bool ReadRepeatedPrimitive(CodedInputStream* input, RepeatedField<CType>* values) {
    CType value;
    if (!ReadPrimitive<CType, DeclaredType>(input, &value)) return false;
    values->Add(value);
    return true;
  }

  // A non-packed repeated fixed-width value and the run of the same field that follows it
  // in the buffer, copied straight into reserved capacity. `tag_size` is 1 or 2.
  template <typename CType, FieldType DeclaredType>
  static bool ReadRepeatedFixedSizePrimitive(int tag_size, uint32_t tag, CodedInputStream* input,
                                             RepeatedField<CType>* values);

  // A varint length, then varint values until the length is used up.
  template <typename CType, FieldType DeclaredType>
  static bool ReadPackedPrimitive(CodedInputStream* input, RepeatedField<CType>* values);

  // A varint length that must be a multiple of the element size, then the values; reserves
  // for all of them only when the length provably fits before a limit.
  template <typename CType, FieldType DeclaredType>
  static bool ReadPackedFixedSizePrimitive(CodedInputStream* input, RepeatedField<CType>* values);

  // Packed enum values: valid ones (all, for a null test) are appended, others go to
  // `unknown` as a varint tag (field_number, wire type 0) and the value as a varint32.
  static bool ReadPackedEnumPreserveUnknowns(CodedInputStream* input, int field_number,
                                             bool (*is_valid)(int), CodedOutputStream* unknown,
                                             RepeatedField<int>* values);

  // A varint length, then that many bytes (string and bytes fields alike; no UTF-8 check).
  static bool ReadBytes(CodedInputStream* input, std::string* value);
  static bool ReadString(CodedInputStream* input, std::string* value) {
    return ReadBytes(input, value);
  }

  // A length-delimited sub-message through the message interface.
  static bool ReadMessage(CodedInputStream* input, MessageLite* value);
  // The same with a direct call to T's parser.
  template <typename T>
  static bool ReadMessageNoVirtual(CodedInputStream* input, T* value);
  // A group of `field_number`: its fields up to the matching end-group tag.
  static bool ReadGroup(int field_number, CodedInputStream* input, MessageLite* value);
  template <typename T>
  static bool ReadGroupNoVirtual(int field_number, CodedInputStream* input, T* value);

  // Whether reading stopped exactly at `end`: PushLimit clips a length that runs past the
  // input or an enclosing limit, and such a clipped value must not pass as complete.
  static bool EndedAt(const CodedInputStream* input, int64_t end) {
    return input->CurrentPosition() == end;
  }

  // ---- Skipping --------------------------------------------------------------------------
  // Skips the field whose tag was just read; with `output`, copies tag and field to it.
  // False for an end-group tag, wire types 6 and 7, a group not closed by its own end-group
  // tag, an exhausted recursion budget and truncated input.
  static bool SkipField(CodedInputStream* input, uint32_t tag);
  static bool SkipField(CodedInputStream* input, uint32_t tag, CodedOutputStream* output);
  // Skips fields up to tag 0 or an end-group tag (copied to `output` too).
  static bool SkipMessage(CodedInputStream* input);
  static bool SkipMessage(CodedInputStream* input, CodedOutputStream* output);

  // ---- Writers (tag and value) ---------------------------------------------------------
  static void WriteTag(int field_number, WireType type, CodedOutputStream* output) {
    output->WriteTag(MakeTag(field_number, type));
  }
  static void WriteInt32NoTag(int32_t value, CodedOutputStream* output) {
    output->WriteVarint32SignExtended(value);
  }
  static void WriteInt64NoTag(int64_t value, CodedOutputStream* output) {
    output->WriteVarint64(static_cast<uint64_t>(value));
  }
  static void WriteUInt32NoTag(uint32_t value, CodedOutputStream* output) {
    output->WriteVarint32(value);
  }
  static void WriteUInt64NoTag(uint64_t value, CodedOutputStream* output) {
    output->WriteVarint64(value);
  }
  static void WriteSInt32NoTag(int32_t value, CodedOutputStream* output) {
    output->WriteVarint32(ZigZagEncode32(value));
  }
  static void WriteSInt64NoTag(int64_t value, CodedOutputStream* output) {
    output->WriteVarint64(ZigZagEncode64(value));
  }
  static void WriteFixed32NoTag(uint32_t value, CodedOutputStream* output) {
    output->WriteLittleEndian32(value);
  }
  static void WriteFixed64NoTag(uint64_t value, CodedOutputStream* output) {
    output->WriteLittleEndian64(value);
  }
  static void WriteSFixed32NoTag(int32_t value, CodedOutputStream* output) {
    output->WriteLittleEndian32(static_cast<uint32_t>(value));
  }
  static void WriteSFixed64NoTag(int64_t value, CodedOutputStream* output) {
    output->WriteLittleEndian64(static_cast<uint64_t>(value));
  }
  static void WriteFloatNoTag(float value, CodedOutputStream* output) {
    output->WriteLittleEndian32(EncodeFloat(value));
  }
  static void WriteDoubleNoTag(double value, CodedOutputStream* output) {
    output->WriteLittleEndian64(EncodeDouble(value));
  }
  static void WriteBoolNoTag(bool value, CodedOutputStream* output) {
    output->WriteVarint32(value ? 1 : 0);
  }
  static void WriteEnumNoTag(int value, CodedOutputStream* output) {
    output->WriteVarint32SignExtended(value);
  }

  static void WriteInt32(int field_number, int32_t value, CodedOutputStream* output) {
    WriteTag(field_number, WIRETYPE_VARINT, output);
    WriteInt32NoTag(value, output);
  }
  static void WriteInt64(int field_number, int64_t value, CodedOutputStream* output) {
    WriteTag(field_number, WIRETYPE_VARINT, output);
    WriteInt64NoTag(value, output);
  }
  static void WriteUInt32(int field_number, uint32_t value, CodedOutputStream* output) {
    WriteTag(field_number, WIRETYPE_VARINT, output);
    WriteUInt32NoTag(value, output);
  }
  static void WriteUInt64(int field_number, uint64_t value, CodedOutputStream* output) {
    WriteTag(field_number, WIRETYPE_VARINT, output);
    WriteUInt64NoTag(value, output);
  }
  static void WriteSInt32(int field_number, int32_t value, CodedOutputStream* output) {
    WriteTag(field_number, WIRETYPE_VARINT, output);
    WriteSInt32NoTag(value, output);
  }
  static void WriteSInt64(int field_number, int64_t value, CodedOutputStream* output) {
    WriteTag(field_number, WIRETYPE_VARINT, output);
    WriteSInt64NoTag(value, output);
  }
  static void WriteFixed32(int field_number, uint32_t value, CodedOutputStream* output) {
    WriteTag(field_number, WIRETYPE_FIXED32, output);
    WriteFixed32NoTag(value, output);
  }
  static void WriteFixed64(int field_number, uint64_t value, CodedOutputStream* output) {
    WriteTag(field_number, WIRETYPE_FIXED64, output);
    WriteFixed64NoTag(value, output);
  }
  static void WriteSFixed32(int field_number, int32_t value, CodedOutputStream* output) {
    WriteTag(field_number, WIRETYPE_FIXED32, output);
    WriteSFixed32NoTag(value, output);
  }
  static void WriteSFixed64(int field_number, int64_t value, CodedOutputStream* output) {
    WriteTag(field_number, WIRETYPE_FIXED64, output);
    WriteSFixed64NoTag(value, output);
  }
  static void WriteFloat(int field_number, float value, CodedOutputStream* output) {
    WriteTag(field_number, WIRETYPE_FIXED32, output);
    WriteFloatNoTag(value, output);
  }
  static void WriteDouble(int field_number, double value, CodedOutputStream* output) {
    WriteTag(field_number, WIRETYPE_FIXED64, output);
    WriteDoubleNoTag(value, output);
  }
  static void WriteBool(int field_number, bool value, CodedOutputStream* output) {
    WriteTag(field_number, WIRETYPE_VARINT, output);
    WriteBoolNoTag(value, output);
  }
  static void WriteEnum(int field_number, int value, CodedOutputStream* output) {
    WriteTag(field_number, WIRETYPE_VARINT, output);
    WriteEnumNoTag(value, output);
  }
  static void WriteString(int field_number, const std::string& value, CodedOutputStream* output);
  static void WriteBytes(int field_number, const std::string& value, CodedOutputStream* output) {
    WriteString(field_number, value, output);
  }
  static void WriteStringMaybeAliased(int field_number, const std::string& value,
                                      CodedOutputStream* output) {
    WriteString(field_number, value, output);
  }
  static void WriteBytesMaybeAliased(int field_number, const std::string& value,
                                     CodedOutputStream* output) {
    WriteString(field_number, value, output);
  }
  // Sub-messages with their cached sizes (ByteSizeLong of the enclosing message ran since the
  // last change).
  static void WriteMessage(int field_number, const MessageLite& value, CodedOutputStream* output);
  static void WriteGroup(int field_number, const MessageLite& value, CodedOutputStream* output);
  template <typename T>
  static void WriteMessageNoVirtual(int field_number, const T& value, CodedOutputStream* output) {
    WriteTag(field_number, WIRETYPE_LENGTH_DELIMITED, output);
    output->WriteVarint32(static_cast<uint32_t>(value.T::GetCachedSize()));
    value.T::SerializeWithCachedSizes(output);
  }

  // ---- Sizes of values (tags not included) -----------------------------------------------
  static int Int32Size(int32_t value) { return CodedOutputStream::VarintSize32SignExtended(value); }
  static int Int64Size(int64_t value) {
    return CodedOutputStream::VarintSize64(static_cast<uint64_t>(value));
  }
  static int UInt32Size(uint32_t value) { return CodedOutputStream::VarintSize32(value); }
  static int UInt64Size(uint64_t value) { return CodedOutputStream::VarintSize64(value); }
  static int SInt32Size(int32_t value) { return UInt32Size(ZigZagEncode32(value)); }
  static int SInt64Size(int64_t value) { return UInt64Size(ZigZagEncode64(value)); }
  static int EnumSize(int value) { return Int32Size(value); }
  static size_t LengthDelimitedSize(size_t length) {
    return CodedOutputStream::VarintSize32(static_cast<uint32_t>(length)) + length;
  }
  static size_t StringSize(const std::string& value) { return LengthDelimitedSize(value.size()); }
  static size_t BytesSize(const std::string& value) { return LengthDelimitedSize(value.size()); }
  static size_t MessageSize(const MessageLite& value) {
    return LengthDelimitedSize(value.ByteSizeLong());
  }
  template <typename T>
  static size_t MessageSizeNoVirtual(const T& value) {
    return LengthDelimitedSize(value.T::ByteSizeLong());
  }
  static size_t GroupSize(const MessageLite& value) { return value.ByteSizeLong(); }
};

// Skips fields a parser does not store. The base drops them and unknown enum values; the
// CodedOutputStream form copies them to a message's unknown-field stream.
class FieldSkipper {
 public:
  virtual ~FieldSkipper() = default;
  virtual bool SkipField(CodedInputStream* input, uint32_t tag) {
    return WireFormatLite::SkipField(input, tag);
  }
  virtual bool SkipMessage(CodedInputStream* input) { return WireFormatLite::SkipMessage(input); }
  virtual void SkipUnknownEnum(int field_number, int value) {}
};

class CodedOutputStreamFieldSkipper : public FieldSkipper {
 public:
  explicit CodedOutputStreamFieldSkipper(CodedOutputStream* unknown_fields)
      : unknown_fields_(unknown_fields) {}
  bool SkipField(CodedInputStream* input, uint32_t tag) override {
    return WireFormatLite::SkipField(input, tag, unknown_fields_);
  }
  bool SkipMessage(CodedInputStream* input) override {
    return WireFormatLite::SkipMessage(input, unknown_fields_);
  }
  // The tag, then the value sign-extended to 64 bits.
  void SkipUnknownEnum(int field_number, int value) override;

 private:
  CodedOutputStream* unknown_fields_;
};

// ---- Inline readers ------------------------------------------------------------------------

#define ZUD_WIRE_READ_VARINT32(CType, Type, convert)                                         \
  template <>                                                                                \
  inline bool WireFormatLite::ReadPrimitive<CType, WireFormatLite::Type>(                    \
      CodedInputStream * input, CType * value) {                                             \
    uint32_t raw;                                                                            \
    if (!input->ReadVarint32(&raw)) return false;                                            \
    *value = convert;                                                                        \
    return true;                                                                             \
  }
#define ZUD_WIRE_READ_VARINT64(CType, Type, convert)                                         \
  template <>                                                                                \
  inline bool WireFormatLite::ReadPrimitive<CType, WireFormatLite::Type>(                    \
      CodedInputStream * input, CType * value) {                                             \
    uint64_t raw;                                                                            \
    if (!input->ReadVarint64(&raw)) return false;                                            \
    *value = convert;                                                                        \
    return true;                                                                             \
  }
#define ZUD_WIRE_READ_FIXED32(CType, Type, convert)                                          \
  template <>                                                                                \
  inline bool WireFormatLite::ReadPrimitive<CType, WireFormatLite::Type>(                    \
      CodedInputStream * input, CType * value) {                                             \
    uint32_t raw;                                                                            \
    if (!input->ReadLittleEndian32(&raw)) return false;                                      \
    *value = convert;                                                                        \
    return true;                                                                             \
  }
#define ZUD_WIRE_READ_FIXED64(CType, Type, convert)                                          \
  template <>                                                                                \
  inline bool WireFormatLite::ReadPrimitive<CType, WireFormatLite::Type>(                    \
      CodedInputStream * input, CType * value) {                                             \
    uint64_t raw;                                                                            \
    if (!input->ReadLittleEndian64(&raw)) return false;                                      \
    *value = convert;                                                                        \
    return true;                                                                             \
  }

ZUD_WIRE_READ_VARINT32(int32_t, TYPE_INT32, static_cast<int32_t>(raw))
ZUD_WIRE_READ_VARINT32(int, TYPE_ENUM, static_cast<int>(raw))
ZUD_WIRE_READ_VARINT32(uint32_t, TYPE_UINT32, raw)
ZUD_WIRE_READ_VARINT32(int32_t, TYPE_SINT32, ZigZagDecode32(raw))
ZUD_WIRE_READ_VARINT64(int64_t, TYPE_INT64, static_cast<int64_t>(raw))
ZUD_WIRE_READ_VARINT64(uint64_t, TYPE_UINT64, raw)
ZUD_WIRE_READ_VARINT64(int64_t, TYPE_SINT64, ZigZagDecode64(raw))
ZUD_WIRE_READ_VARINT64(bool, TYPE_BOOL, raw != 0)
ZUD_WIRE_READ_FIXED32(uint32_t, TYPE_FIXED32, raw)
ZUD_WIRE_READ_FIXED32(int32_t, TYPE_SFIXED32, static_cast<int32_t>(raw))
ZUD_WIRE_READ_FIXED32(float, TYPE_FLOAT, DecodeFloat(raw))
ZUD_WIRE_READ_FIXED64(uint64_t, TYPE_FIXED64, raw)
ZUD_WIRE_READ_FIXED64(int64_t, TYPE_SFIXED64, static_cast<int64_t>(raw))
ZUD_WIRE_READ_FIXED64(double, TYPE_DOUBLE, DecodeDouble(raw))

#undef ZUD_WIRE_READ_VARINT32
#undef ZUD_WIRE_READ_VARINT64
#undef ZUD_WIRE_READ_FIXED32
#undef ZUD_WIRE_READ_FIXED64

template <typename CType, WireFormatLite::FieldType DeclaredType>
bool WireFormatLite::ReadPackedPrimitive(CodedInputStream* input, RepeatedField<CType>* values) {
  uint32_t length;
  // A length past 2^31 - 1 would push no limit at all: refused.
  if (!input->ReadVarint32(&length) || length > static_cast<uint32_t>(INT_MAX)) return false;
  const int64_t end = static_cast<int64_t>(input->CurrentPosition()) + length;
  CodedInputStream::Limit limit = input->PushLimit(static_cast<int>(length));
  while (input->BytesUntilLimit() > 0) {
    CType value;
    if (!ReadPrimitive<CType, DeclaredType>(input, &value)) return false;
    values->Add(value);
  }
  if (!EndedAt(input, end)) return false;
  input->PopLimit(limit);
  return true;
}

template <typename CType, WireFormatLite::FieldType DeclaredType>
bool WireFormatLite::ReadPackedFixedSizePrimitive(CodedInputStream* input,
                                                  RepeatedField<CType>* values) {
  uint32_t length;
  if (!input->ReadVarint32(&length)) return false;
  if (length % sizeof(CType) != 0 || length > static_cast<uint32_t>(INT_MAX)) return false;
  const int count = static_cast<int>(length / sizeof(CType));
  int bound = input->BytesUntilTotalBytesLimit();
  int until_limit = input->BytesUntilLimit();
  if (bound == -1 || (until_limit != -1 && until_limit < bound)) bound = until_limit;
  if (bound >= static_cast<int>(length)) {
    // The whole run lies before a limit: one reservation, then reads into it.
    int old_size = values->size();
    if (count > INT_MAX - old_size) return false;
    values->Reserve(old_size + count);
    for (int i = 0; i < count; ++i) {
      CType value;
      if (!ReadPrimitive<CType, DeclaredType>(input, &value)) return false;
      values->AddAlreadyReserved(value);
    }
  } else {
    // A corrupt length must not force a large allocation: append one by one.
    for (int i = 0; i < count; ++i) {
      CType value;
      if (!ReadPrimitive<CType, DeclaredType>(input, &value)) return false;
      values->Add(value);
    }
  }
  return true;
}

template <typename CType, WireFormatLite::FieldType DeclaredType>
bool WireFormatLite::ReadRepeatedFixedSizePrimitive(int tag_size, uint32_t tag,
                                                    CodedInputStream* input,
                                                    RepeatedField<CType>* values) {
  static_assert(sizeof(CType) == 4 || sizeof(CType) == 8, "fixed-width elements only");
  CType value;
  if (!ReadPrimitive<CType, DeclaredType>(input, &value)) return false;
  values->Add(value);
  // Take the following elements of the same field straight from the buffer while each is
  // preceded by exactly this tag.
  const void* void_buffer;
  int size;
  if (tag >= (1u << 14) || tag_size != CodedOutputStream::VarintSize32(tag)) return true;
  if (!input->GetDirectBufferPointer(&void_buffer, &size) || size <= 0) return true;
  const uint8_t* buffer = static_cast<const uint8_t*>(void_buffer);
  const int per_element = tag_size + static_cast<int>(sizeof(CType));
  const int free_capacity = values->Capacity() - values->size();
  int run = std::min(free_capacity, size / per_element);
  uint8_t tag_bytes[2];
  CodedOutputStream::WriteVarint32ToArray(tag, tag_bytes);
  int read = 0;
  for (int i = 0; i < run; ++i) {
    const uint8_t* element = buffer + i * per_element;
    if (memcmp(element, tag_bytes, tag_size) != 0) break;
    uint8_t raw[sizeof(CType)];
    memcpy(raw, element + tag_size, sizeof(CType));
    CType v;
    if constexpr (sizeof(CType) == 4) {
      uint32_t bits = 0;
      for (int b = 3; b >= 0; --b) bits = (bits << 8) | raw[b];
      memcpy(&v, &bits, 4);
    } else {
      uint64_t bits = 0;
      for (int b = 7; b >= 0; --b) bits = (bits << 8) | raw[b];
      memcpy(&v, &bits, 8);
    }
    values->AddAlreadyReserved(v);
    ++read;
  }
  if (read > 0) input->Advance(read * per_element);
  return true;
}

template <typename T>
bool WireFormatLite::ReadMessageNoVirtual(CodedInputStream* input, T* value) {
  uint32_t length;
  // A length past 2^31 - 1 would push no limit at all: refused.
  if (!input->ReadVarint32(&length) || length > static_cast<uint32_t>(INT_MAX)) return false;
  const int64_t end = static_cast<int64_t>(input->CurrentPosition()) + length;
  std::pair<CodedInputStream::Limit, int> p =
      input->IncrementRecursionDepthAndPushLimit(static_cast<int>(length));
  if (p.second < 0 || !value->T::MergePartialFromCodedStream(input)) return false;
  if (!EndedAt(input, end)) return false;
  return input->DecrementRecursionDepthAndPopLimit(p.first);
}

template <typename T>
bool WireFormatLite::ReadGroupNoVirtual(int field_number, CodedInputStream* input, T* value) {
  if (!input->IncrementRecursionDepth()) return false;
  if (!value->T::MergePartialFromCodedStream(input)) return false;
  input->DecrementRecursionDepth();
  return input->LastTagWas(MakeTag(field_number, WIRETYPE_END_GROUP));
}

}  // namespace zud

#endif  // ZUD_SERIALIZATION_WIRE_FORMAT_LITE_H_
