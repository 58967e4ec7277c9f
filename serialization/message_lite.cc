/*
 * Implements the shared parse and serialize entry points on top of the virtual operations of a
 * concrete message class. Parsing goes from string to array to coded stream: clear, merge the
 * fields, check the required ones, and in the array forms check that the input was used up.
 * Writing calls ByteSize first, because that fills the cached sizes the write pass depends on, and
 * then compares the bytes produced with that size.
 */
#include "serialization/message_lite.h"

#include <cstdlib>

#include "serialization/coded_input_stream.h"
#include "serialization/coded_output_stream.h"
#include "serialization/runtime_support.h"
#include "serialization/zero_copy_stream_impl.h"

namespace zud {

std::string MessageLite::InitializationErrorString() const {
  return "(cannot determine missing fields for lite message)";
}

// With action "parse" the text starts with: Can't parse message of type "zud_test.TestMessage"
// because it is missing required fields.
std::string MessageLite::InitializationErrorMessage(const char* action) const {
  std::string result = "Can't ";
  result += action;
  result += " message of type \"";
  result += GetTypeName();
  result += "\" because it is missing required fields: ";
  result += InitializationErrorString();
  return result;
}

// Needs an earlier ByteSizeLong on the unchanged message, since the buffer length comes from the
// cache. The returned end is also derived from that size, not from a count of the bytes written.
uint8_t* MessageLite::InternalSerializeWithCachedSizesToArray(uint8_t* target) const {
  int size = GetCachedSize();
  ArrayOutputStream out(target, size, size);
  CodedOutputStream coded_out(&out);
  SerializeWithCachedSizes(&coded_out);
  ZUD_RUNTIME_CHECK(!coded_out.HadError());
  coded_out.Trim();
  return target + size;
}

bool MessageLite::ParsePartialFromCodedStream(CodedInputStream* input) {
  Clear();
  return MergePartialFromCodedStream(input);
}

bool MessageLite::ParseFromCodedStream(CodedInputStream* input) {
  if (!ParsePartialFromCodedStream(input)) return false;
  // Runs only after a well-formed parse, so malformed input returns false without this error
  // record.
  if (!IsInitialized()) {
    ZUD_RUNTIME_RECORD(ERROR) << InitializationErrorMessage("parse");
    return false;
  }
  return true;
}

bool MessageLite::ParsePartialFromArray(const void* data, int size) {
  // Lengths come from untrusted callers: a negative one is refused, not read as empty.
  if (size < 0) return false;
  CodedInputStream input(static_cast<const uint8_t*>(data), size);
  // The merge also succeeds when it stops at a zero tag or an end-group tag, so the end of the
  // input is checked separately.
  return ParsePartialFromCodedStream(&input) && input.ConsumedEntireMessage();
}

bool MessageLite::ParseFromArray(const void* data, int size) {
  if (size < 0) return false;
  CodedInputStream input(static_cast<const uint8_t*>(data), size);
  return ParseFromCodedStream(&input) && input.ConsumedEntireMessage();
}

bool MessageLite::ParseFromString(const std::string& data) {
  // A larger size would not survive the cast to int below.
  if (data.size() > static_cast<size_t>(INT32_MAX)) return false;
  return ParseFromArray(data.data(), static_cast<int>(data.size()));
}

bool MessageLite::SerializePartialToArray(void* data, int size) const {
  // Besides giving the size, this call fills the caches for the write pass. A size of 2147483648
  // turns into -2147483648 here.
  int byte_size = ByteSize();
  // A negative size (2 GiB or more) never fits.
  if (byte_size < 0 || size < byte_size) return false;
  uint8_t* start = static_cast<uint8_t*>(data);
  uint8_t* end = SerializeWithCachedSizesToArray(start);
  if (end - start != byte_size) {
    // The size is computed a second time so that the error can tell a changed message from two
    // passes that disagree.
    internal::ByteSizeConsistencyError(byte_size, ByteSizeLong(), end - start, *this);
  }
  return true;
}

bool MessageLite::AppendToString(std::string* output) const {
  size_t old_size = output->size();
  int byte_size = ByteSize();
  if (byte_size < 0) {
    ZUD_RUNTIME_RECORD(ERROR) << "Error computing ByteSize (possible overflow?).";
    return false;
  }
  // Grows the string only after the size is known to be valid, and keeps its old content. With 3
  // bytes present and a size of 5 it becomes 8 long, and writing starts at offset 3.
  output->resize(old_size + byte_size);
  uint8_t* start = reinterpret_cast<uint8_t*>(string_as_array(output)) + old_size;
  if (byte_size == 0) return true;
  uint8_t* end = SerializeWithCachedSizesToArray(start);
  if (end - start != byte_size) {
    internal::ByteSizeConsistencyError(byte_size, ByteSizeLong(), end - start, *this);
  }
  return true;
}

bool MessageLite::SerializeToString(std::string* output) const {
  output->clear();
  return AppendToString(output);
}

std::string MessageLite::SerializeAsString() const {
  std::string output;
  // A failure gives the same empty string as a message with nothing set, so callers who must tell
  // them apart need AppendToString.
  if (!AppendToString(&output)) output.clear();
  return output;
}

bool MessageLite::SerializePartialToCodedStream(CodedOutputStream* output) const {
  int size = ByteSize();
  if (size < 0) {
    ZUD_RUNTIME_RECORD(ERROR) << "Error computing ByteSize (possible overflow?).";
    return false;
  }
  // The stream may already hold output, so only the difference counts: from 10 to 17 means 7 bytes
  // produced.
  int start = output->ByteCount();
  SerializeWithCachedSizes(output);
  // Comes before the comparison, because a failed stream may have taken fewer bytes, and that is
  // an ordinary error, not a fatal mismatch.
  if (output->HadError()) return false;
  int produced = output->ByteCount() - start;
  if (produced != size) internal::ByteSizeConsistencyError(size, ByteSizeLong(), produced, *this);
  return true;
}

namespace internal {

void ByteSizeConsistencyError(size_t byte_size_before_serialization,
                              size_t byte_size_after_serialization,
                              size_t bytes_produced_by_serialization,
                              const MessageLite& message) {
  // Differing sizes mean the message changed in between, so this is tested first; the next check
  // covers a write pass that disagrees with a stable size.
  ZUD_RUNTIME_CHECK_EQ(byte_size_before_serialization, byte_size_after_serialization)
      << message.GetTypeName() << " was modified concurrently during serialization.";
  ZUD_RUNTIME_CHECK_EQ(bytes_produced_by_serialization, byte_size_before_serialization)
      << "Byte size calculation and serialization were inconsistent.  This may indicate a bug "
         "in protocol buffers or it may be caused by concurrent modification of "
      << message.GetTypeName() << ".";
  // Reached only when all three numbers agree; it still ends the process, as the function must not
  // return.
  ZUD_RUNTIME_RECORD(FATAL) << "This shouldn't be called if all the sizes are equal.";
  abort();
}

}  // namespace internal
}  // namespace zud
