/*
 * Reads and writes length-prefixed and group values, reads packed enums, and skips fields that no
 * parser claims. The message and packed-enum readers work out where the value must end, push a
 * limit, parse, and then check that reading stopped exactly there. SkipField and SkipMessage call
 * each other to walk nested groups within the stream's recursion budget. Sub-message lengths are
 * written from cached sizes, so ByteSizeLong must run before writing.
 */
#include "serialization/wire_format_lite.h"

namespace zud {

// Row order follows the FieldType numbers, because lookups index by them: 17 (sint32) gives
// varint.
const int32_t WireFormatLite::kWireTypeForFieldType[MAX_FIELD_TYPE + 1] = {
    -1,                         // unused
    WIRETYPE_FIXED64,           // double
    WIRETYPE_FIXED32,           // float
    WIRETYPE_VARINT,            // int64
    WIRETYPE_VARINT,            // uint64
    WIRETYPE_VARINT,            // int32
    WIRETYPE_FIXED64,           // fixed64
    WIRETYPE_FIXED32,           // fixed32
    WIRETYPE_VARINT,            // bool
    WIRETYPE_LENGTH_DELIMITED,  // string
    WIRETYPE_START_GROUP,       // group
    WIRETYPE_LENGTH_DELIMITED,  // message
    WIRETYPE_LENGTH_DELIMITED,  // bytes
    WIRETYPE_VARINT,            // uint32
    WIRETYPE_VARINT,            // enum
    WIRETYPE_FIXED32,           // sfixed32
    WIRETYPE_FIXED64,           // sfixed64
    WIRETYPE_VARINT,            // sint32
    WIRETYPE_VARINT,            // sint64
};

// Several encodings share one storage type: int32, sfixed32 and sint32 are all CPPTYPE_INT32 and
// differ only on the wire.
const int32_t WireFormatLite::kFieldTypeToCppTypeMap[MAX_FIELD_TYPE + 1] = {
    0,                // unused
    CPPTYPE_DOUBLE,   // double
    CPPTYPE_FLOAT,    // float
    CPPTYPE_INT64,    // int64
    CPPTYPE_UINT64,   // uint64
    CPPTYPE_INT32,    // int32
    CPPTYPE_UINT64,   // fixed64
    CPPTYPE_UINT32,   // fixed32
    CPPTYPE_BOOL,     // bool
    CPPTYPE_STRING,   // string
    CPPTYPE_MESSAGE,  // group
    CPPTYPE_MESSAGE,  // message
    CPPTYPE_STRING,   // bytes
    CPPTYPE_UINT32,   // uint32
    CPPTYPE_ENUM,     // enum
    CPPTYPE_INT32,    // sfixed32
    CPPTYPE_INT64,    // sfixed64
    CPPTYPE_INT32,    // sint32
    CPPTYPE_INT64,    // sint64
};

bool WireFormatLite::ReadBytes(CodedInputStream* input, std::string* value) {
  uint32_t length;
  if (!input->ReadVarint32(&length)) return false;
  // ReadString takes an int, so 2147483648 and above would turn negative in the cast.
  if (length > static_cast<uint32_t>(INT_MAX)) return false;
  return input->ReadString(value, static_cast<int>(length));
}

bool WireFormatLite::ReadMessage(CodedInputStream* input, MessageLite* value) {
  uint32_t length;
  if (!input->ReadVarint32(&length) || length > static_cast<uint32_t>(INT_MAX)) return false;
  // Taken before the limit is pushed, in 64 bits so the sum cannot overflow. Length 10 at position
  // 100 gives 110; if the input ends at 105, the parser stops there as if finished and EndedAt
  // rejects the value.
  const int64_t end = static_cast<int64_t>(input->CurrentPosition()) + length;
  std::pair<CodedInputStream::Limit, int> p =
      input->IncrementRecursionDepthAndPushLimit(static_cast<int>(length));
  if (p.second < 0 || !value->MergePartialFromCodedStream(input)) return false;
  if (!EndedAt(input, end)) return false;
  return input->DecrementRecursionDepthAndPopLimit(p.first);
}

bool WireFormatLite::ReadGroup(int field_number, CodedInputStream* input, MessageLite* value) {
  if (!input->IncrementRecursionDepth()) return false;
  if (!value->MergePartialFromCodedStream(input)) return false;
  input->DecrementRecursionDepth();
  // The parser stops at any end-group tag or at the end of input, so the number is checked here: a
  // group of field 3 must close with 3 * 8 + 4 = 28.
  return input->LastTagWas(MakeTag(field_number, WIRETYPE_END_GROUP));
}

bool WireFormatLite::ReadPackedEnumPreserveUnknowns(CodedInputStream* input, int field_number,
                                                    bool (*is_valid)(int),
                                                    CodedOutputStream* unknown,
                                                    RepeatedField<int>* values) {
  uint32_t length;
  if (!input->ReadVarint32(&length) || length > static_cast<uint32_t>(INT_MAX)) return false;
  const int64_t end = static_cast<int64_t>(input->CurrentPosition()) + length;
  CodedInputStream::Limit limit = input->PushLimit(static_cast<int>(length));
  while (input->BytesUntilLimit() > 0) {
    int value;
    if (!ReadPrimitive<int, TYPE_ENUM>(input, &value)) return false;
    if (is_valid == nullptr || is_valid(value)) {
      values->Add(value);
    } else {
      // Each rejected value becomes an unpacked record of its own, so the unknown bytes can be
      // parsed later: field 7 with value 5 gives 0x38 0x05.
      unknown->WriteVarint32(MakeTag(field_number, WIRETYPE_VARINT));
      unknown->WriteVarint32(static_cast<uint32_t>(value));
    }
  }
  if (!EndedAt(input, end)) return false;
  input->PopLimit(limit);
  return true;
}

bool WireFormatLite::SkipField(CodedInputStream* input, uint32_t tag) {
  switch (GetTagWireType(tag)) {
    case WIRETYPE_VARINT: {
      uint64_t value;
      return input->ReadVarint64(&value);
    }
    case WIRETYPE_FIXED64: {
      uint64_t value;
      return input->ReadLittleEndian64(&value);
    }
    case WIRETYPE_LENGTH_DELIMITED: {
      uint32_t length;
      if (!input->ReadVarint32(&length) || length > static_cast<uint32_t>(INT_MAX)) return false;
      return input->Skip(static_cast<int>(length));
    }
    case WIRETYPE_START_GROUP: {
      // Bounds the mutual recursion with SkipMessage; without it, deeply nested start-group tags
      // could exhaust the stack.
      if (!input->IncrementRecursionDepth()) return false;
      if (!SkipMessage(input)) return false;
      input->DecrementRecursionDepth();
      return input->LastTagWas(MakeTag(GetTagFieldNumber(tag), WIRETYPE_END_GROUP));
    }
    case WIRETYPE_FIXED32: {
      uint32_t value;
      return input->ReadLittleEndian32(&value);
    }
    // SkipMessage deals with end-group tags before calling here, so one that arrives has no open
    // group to close.
    case WIRETYPE_END_GROUP:
    default:
      return false;
  }
}

bool WireFormatLite::SkipField(CodedInputStream* input, uint32_t tag, CodedOutputStream* output) {
  switch (GetTagWireType(tag)) {
    case WIRETYPE_VARINT: {
      // Read as 64 bits because the declared type is not known here; a 32-bit read would lose the
      // upper half of a large value.
      uint64_t value;
      if (!input->ReadVarint64(&value)) return false;
      // Written after the read, so truncated input adds nothing to output. The length-delimited
      // and group cases write the tag before the content, and a failure there leaves a partial
      // record.
      output->WriteVarint32(tag);
      output->WriteVarint64(value);
      return true;
    }
    case WIRETYPE_FIXED64: {
      uint64_t value;
      if (!input->ReadLittleEndian64(&value)) return false;
      output->WriteVarint32(tag);
      output->WriteLittleEndian64(value);
      return true;
    }
    case WIRETYPE_LENGTH_DELIMITED: {
      uint32_t length;
      if (!input->ReadVarint32(&length) || length > static_cast<uint32_t>(INT_MAX)) return false;
      output->WriteVarint32(tag);
      output->WriteVarint32(length);
      std::string temp;
      if (!input->ReadString(&temp, static_cast<int>(length))) return false;
      output->WriteString(temp);
      return true;
    }
    case WIRETYPE_START_GROUP: {
      output->WriteVarint32(tag);
      if (!input->IncrementRecursionDepth()) return false;
      // Copies the nested fields and the closing end-group tag, so nothing more is written here.
      if (!SkipMessage(input, output)) return false;
      input->DecrementRecursionDepth();
      return input->LastTagWas(MakeTag(GetTagFieldNumber(tag), WIRETYPE_END_GROUP));
    }
    case WIRETYPE_FIXED32: {
      uint32_t value;
      if (!input->ReadLittleEndian32(&value)) return false;
      output->WriteVarint32(tag);
      output->WriteLittleEndian32(value);
      return true;
    }
    case WIRETYPE_END_GROUP:
    default:
      return false;
  }
}

bool WireFormatLite::SkipMessage(CodedInputStream* input) {
  while (true) {
    uint32_t tag = input->ReadTag();
    // End of input counts as success here; inside a group, the LastTagWas test in SkipField then
    // turns it into a failure.
    if (tag == 0) return true;
    if (GetTagWireType(tag) == WIRETYPE_END_GROUP) return true;
    if (!SkipField(input, tag)) return false;
  }
}

bool WireFormatLite::SkipMessage(CodedInputStream* input, CodedOutputStream* output) {
  while (true) {
    uint32_t tag = input->ReadTag();
    if (tag == 0) return true;
    if (GetTagWireType(tag) == WIRETYPE_END_GROUP) {
      output->WriteVarint32(tag);
      return true;
    }
    if (!SkipField(input, tag, output)) return false;
  }
}

void CodedOutputStreamFieldSkipper::SkipUnknownEnum(int field_number, int value) {
  unknown_fields_->WriteVarint32(
      WireFormatLite::MakeTag(field_number, WireFormatLite::WIRETYPE_VARINT));
  // Sign extension matches WriteEnumNoTag: -1 takes ten bytes, not five.
  unknown_fields_->WriteVarint64(static_cast<uint64_t>(static_cast<int64_t>(value)));
}

void WireFormatLite::WriteString(int field_number, const std::string& value,
                                 CodedOutputStream* output) {
  // The length is cast to 32 bits below, and ReadBytes refuses anything longer.
  ZUD_RUNTIME_CHECK_TEXT_AT(__FILE__, __LINE__, value.size() <= static_cast<size_t>(INT_MAX),
                            "(value.size()) <= (kint32max)");
  WriteTag(field_number, WIRETYPE_LENGTH_DELIMITED, output);
  output->WriteVarint32(static_cast<uint32_t>(value.size()));
  output->WriteString(value);
}

void WireFormatLite::WriteMessage(int field_number, const MessageLite& value,
                                  CodedOutputStream* output) {
  WriteTag(field_number, WIRETYPE_LENGTH_DELIMITED, output);
  // Must equal what the next call writes. If the message changed after ByteSizeLong, the prefix is
  // wrong and a reader loses its place in the fields that follow.
  output->WriteVarint32(static_cast<uint32_t>(value.GetCachedSize()));
  value.SerializeWithCachedSizes(output);
}

void WireFormatLite::WriteGroup(int field_number, const MessageLite& value,
                                CodedOutputStream* output) {
  WriteTag(field_number, WIRETYPE_START_GROUP, output);
  // A group has no length prefix, so its own cached size is not used, but length-prefixed messages
  // inside it still need theirs.
  value.SerializeWithCachedSizes(output);
  WriteTag(field_number, WIRETYPE_END_GROUP, output);
}

}  // namespace zud
