/*
 * Implements two hand-written message classes: parsing, merging, sizing and writing their fields
 * in the tagged wire format. Parsing loops over tags, stores known fields, offers extension-range
 * tags to the extension set and copies other fields into an unknown-field string that is written
 * back last. Writing needs ByteSizeLong first, because SerializeWithCachedSizes takes length
 * prefixes from the sizes it cached. Presence bits tell which singular fields are set; a
 * sub-message object may outlast its bit, to be reused after Clear. Default instances are built
 * once by the initialisers and deleted at shutdown.
 */
#include "serialization/testing/test_messages.h"

#include "serialization/coded_input_stream.h"
#include "serialization/coded_output_stream.h"
#include "serialization/generated_message_util.h"
#include "serialization/runtime_support.h"
#include "serialization/wire_format_lite.h"
#include "serialization/zero_copy_stream_impl.h"

namespace zud_test {

using zud::CodedInputStream;
using zud::CodedOutputStream;
using zud::WireFormatLite;

namespace {

constexpr int kExtensionRangeStart = 1000;
// Exclusive bound, 2^29: a 32-bit tag spends 3 bits on the wire type, so 2^29 - 1 is the largest
// field number.
constexpr int kExtensionRangeEnd = 536870912;

TestMessage* test_message_default = nullptr;
TestRequired* test_required_default = nullptr;
bool test_messages_initialized = false;
bool test_required_initialized = false;

void Shutdown_test_required() { delete test_required_default; }
void Shutdown_test_messages() { delete test_message_default; }

std::string* MutableUnknownFields(TestMessage* message) {
  return message->mutable_unknown_fields();
}

// Unknown fields of TestRequired go to its unknown-field string through this hook.
struct RequiredUnknown {
  static std::string* Get(zud::ArenaStringPtr* field) {
    return field->MutableNoArena(&zud::GetEmptyStringAlreadyInited());
  }
};

// A tag that no case handled: 0 and end-group end the message, the rest are kept verbatim.
bool HandleUnusual(CodedInputStream* input, uint32_t tag, CodedOutputStream* unknown,
                   bool* done) {
  if (tag == 0 ||
      WireFormatLite::GetTagWireType(tag) == WireFormatLite::WIRETYPE_END_GROUP) {
    *done = true;
    // Ending counts as success; a caller that knows the enclosing length or group number checks
    // whether it was the right end.
    return true;
  }
  return WireFormatLite::SkipField(input, tag, unknown);
}

}  // namespace

const char kTestMessagesSourcePath[] = "serialization/testing/test_messages.pb.cc";
const char kTestRequiredSourcePath[] = "serialization/testing/test_required.pb.cc";

void InitDefaults_test_required() {
  if (!zud::internal::FileInitOnce(&test_required_initialized)) return;
  test_required_default = new TestRequired;
  zud::OnShutdown(&Shutdown_test_required);
}

void InitDefaults_test_messages() {
  if (!zud::internal::FileInitOnce(&test_messages_initialized)) return;
  InitDefaults_test_required();
  test_message_default = new TestMessage;
  // The default instance is its own child, so its child_ is not null. Its presence bits stay 0,
  // which keeps Clear, sizing and writing from recursing round the loop.
  test_message_default->child_ = test_message_default;
  test_message_default->required_ = const_cast<TestRequired*>(&TestRequired::default_instance());
  zud::OnShutdown(&Shutdown_test_messages);
}

namespace {
zud::internal::StaticFileInitializer test_messages_static_init(&InitDefaults_test_messages);
}  // namespace

// 0 is not a Color, so the constructor and Clear reset color_ to RED rather than 0.
bool Color_IsValid(int value) { return value == RED || value == GREEN; }

TestMessage::TestMessage() : arena_(nullptr) { SharedCtor(); }

TestMessage::TestMessage(zud::Arena* arena)
    : arena_(arena), values_(arena), children_(arena), tags_(arena), words_(arena) {
  SharedCtor();
  // The extension set keeps its values on the heap; an arena never runs this message's
  // destructor, so the set's own is registered.
  if (arena != nullptr) {
    arena->AddCleanup(&extensions_, &zud::internal::arena_destruct_object<zud::ExtensionSet>);
  }
}

TestMessage::TestMessage(const TestMessage& from) : TestMessage() { MergeFrom(from); }

void TestMessage::SharedCtor() {
  const std::string* empty = &zud::GetEmptyString();
  unknown_fields_.UnsafeSetDefault(empty);
  name_.UnsafeSetDefault(empty);
  has_bits_ = 0;
  cached_size_ = 0;
  id_ = 0;
  color_ = RED;
  values_cached_byte_size_ = 0;
  child_ = nullptr;
  required_ = nullptr;
}

TestMessage::~TestMessage() {
  if (arena_ == nullptr) SharedDtor();
}

void TestMessage::SharedDtor() {
  const std::string* empty = &zud::GetEmptyStringAlreadyInited();
  unknown_fields_.Destroy(empty, nullptr);
  name_.Destroy(empty, nullptr);
  // The default instance borrows both pointers: deleting child_ would re-enter this destructor,
  // and required_ is deleted by Shutdown_test_required. Presence bits are not consulted, because a
  // cleared message still owns its old sub-messages.
  if (this != test_message_default) {
    delete child_;
    delete required_;
  }
}

const TestMessage& TestMessage::default_instance() {
  return zud::internal::DefaultInstance(&test_message_default, &InitDefaults_test_messages);
}

const TestRequired& TestRequired::default_instance() {
  return zud::internal::DefaultInstance(&test_required_default, &InitDefaults_test_required);
}

const TestRequired& TestMessage::required() const {
  // Tests the pointer, not the presence bit: after Clear the bit is off, but the object kept has
  // been emptied and reads as defaults.
  return required_ != nullptr ? *required_ : TestRequired::default_instance();
}

TestRequired* TestMessage::mutable_required() {
  has_bits_ |= 0x100u;
  if (required_ == nullptr) required_ = TestRequired::default_instance().New(arena_);
  return required_;
}

bool TestMessage::IsInitialized() const {
  // A set bit implies a non-null pointer, as the mutable_ accessor sets the bit and allocates in
  // one call. Testing the pointer instead would reject a message whose required_ was emptied and
  // kept by Clear.
  if (has_required() && !required_->IsInitialized()) return false;
  if (has_child() && !child_->IsInitialized()) return false;
  for (const TestMessage& c : children_) {
    if (!c.IsInitialized()) return false;
  }
  return extensions_.IsInitialized();
}

TestMessage* TestMessage::New(zud::Arena* arena) const {
  return zud::Arena::CreateMessage<TestMessage>(arena);
}

TestMessage* TestMessage::mutable_child() {
  // The bit is the field number minus one: field 5 has 1 << 4 = 0x10, field 9 has 1 << 8 = 0x100.
  has_bits_ |= 0x10u;
  if (child_ == nullptr) child_ = zud::Arena::CreateMessage<TestMessage>(arena_);
  return child_;
}

void TestMessage::Clear() {
  const std::string* empty = &zud::GetEmptyStringAlreadyInited();
  id_ = 0;
  color_ = RED;
  if (has_name()) name_.ClearToEmptyNoArena(empty);
  // Sub-messages are emptied, not freed, so a later mutable_child() reuses the object. One whose
  // bit is off was emptied when the bit went off.
  if (has_child()) child_->Clear();
  if (has_required()) required_->Clear();
  extensions_.Clear();
  values_.Clear();
  children_.Clear();
  tags_.Clear();
  words_.Clear();
  has_bits_ = 0;
  unknown_fields_.ClearToEmptyNoArena(empty);
}

// Set scalars in the source overwrite, repeated values append and sub-messages merge recursively:
// values {1, 2} merged with {3} becomes {1, 2, 3}. Fields not set in the source leave the target
// alone.
void TestMessage::MergeFrom(const TestMessage& from) {
  if (&from == this) zud::internal::MergeFromFail(kTestMessagesSourcePath, __LINE__);
  values_.MergeFrom(from.values_);
  children_.MergeFrom(from.children_);
  tags_.MergeFrom(from.tags_);
  words_.MergeFrom(from.words_);
  if (from.has_id()) set_id(from.id());
  if (from.has_name()) set_name(from.name());
  if (from.has_child()) mutable_child()->MergeFrom(from.child());
  if (from.has_color()) set_color(from.color());
  if (from.has_required()) mutable_required()->MergeFrom(from.required());
  extensions_.MergeFrom(from.extensions_);
  // Unknown bytes are whole tag-and-value records, so joining two runs gives a valid run.
  if (!from.unknown_fields().empty()) mutable_unknown_fields()->append(from.unknown_fields());
}

void TestMessage::CopyFrom(const TestMessage& from) {
  // Without this test, Clear would wipe the source before it is read.
  if (&from == this) return;
  Clear();
  MergeFrom(from);
}

// Adds to the existing content without clearing it. A failure leaves the fields read so far in
// place, and missing required fields are left for IsInitialized to report.
bool TestMessage::MergePartialFromCodedStream(CodedInputStream* input) {
  zud::LazyStringOutputStream unknown_stream(
      zud::internal::NewUnknownFieldsCallback(&MutableUnknownFields, this));
  // Declared after unknown_stream so that it is destroyed first, while the stream it writes to
  // still exists.
  CodedOutputStream unknown(&unknown_stream, false);
  while (true) {
    // A case tag is number * 8 + wire type, so field 9 as length-delimited is 9 * 8 + 2 = 74. 127
    // is the largest one-byte varint and covers every case below; extension tags start at 1000 * 8
    // = 8000.
    auto [tag, in_range] = input->ReadTagWithCutoff(127);
    bool handled = false;
    if (in_range) {
      handled = true;
      switch (tag) {
        case 8:
          if (!WireFormatLite::ReadPrimitive<int32_t, WireFormatLite::TYPE_INT32>(input, &id_)) {
            return false;
          }
          has_bits_ |= 0x1u;
          break;
        case 18:
          if (!WireFormatLite::ReadString(input, mutable_name())) return false;
          break;
        // Field 3 arrives as single varints (24) or as a packed run (26). Both append, so one
        // message may mix them.
        case 24:
          if (!WireFormatLite::ReadRepeatedPrimitive<int32_t, WireFormatLite::TYPE_INT32>(
                  input, &values_)) {
            return false;
          }
          break;
        case 26:
          if (!WireFormatLite::ReadPackedPrimitive<int32_t, WireFormatLite::TYPE_INT32>(
                  input, &values_)) {
            return false;
          }
          break;
        case 34:
          if (!WireFormatLite::ReadMessageNoVirtual(input, add_children())) return false;
          break;
        case 42:
          // A second field 5 record merges into the same child, whereas each field 4 record adds a
          // new element.
          if (!WireFormatLite::ReadMessageNoVirtual(input, mutable_child())) return false;
          break;
        case 50:
          if (!WireFormatLite::ReadString(input, add_tags())) return false;
          break;
        case 56: {
          int value;
          if (!WireFormatLite::ReadPrimitive<int, WireFormatLite::TYPE_ENUM>(input, &value)) {
            return false;
          }
          if (Color_IsValid(value)) {
            set_color(static_cast<Color>(value));
          } else {
            // An unlisted value leaves color_ and its bit alone and is kept as an unknown field: 5
            // becomes the bytes 0x38 0x05.
            unknown.WriteVarint32(tag);
            unknown.WriteVarint32(static_cast<uint32_t>(value));
          }
          break;
        }
        case 66:
          if (!WireFormatLite::ReadPackedFixedSizePrimitive<uint32_t,
                                                            WireFormatLite::TYPE_FIXED32>(
                  input, &words_)) {
            return false;
          }
          break;
        case 69:
          // 1 is the encoded length of tag 69. The call may also consume the 5-byte records that
          // follow directly, as long as words_ has spare capacity.
          if (!WireFormatLite::ReadRepeatedFixedSizePrimitive<uint32_t,
                                                              WireFormatLite::TYPE_FIXED32>(
                  1, 69, input, &words_)) {
            return false;
          }
          break;
        case 74:
          if (!WireFormatLite::ReadMessageNoVirtual(input, mutable_required())) return false;
          break;
        // A known number with another wire type lands here too: tag 10 is field 1 as
        // length-delimited, and is kept as unknown.
        default:
          handled = false;
      }
    }
    if (handled) continue;
    const int number = WireFormatLite::GetTagFieldNumber(tag);
    // End-group tags are excluded even when their number is in range, because they must reach
    // HandleUnusual to end the message.
    if (tag != 0 && number >= kExtensionRangeStart && number < kExtensionRangeEnd &&
        WireFormatLite::GetTagWireType(tag) != WireFormatLite::WIRETYPE_END_GROUP) {
      if (!extensions_.ParseField(tag, input, &default_instance(), &unknown)) return false;
      continue;
    }
    bool done = false;
    if (!HandleUnusual(input, tag, &unknown, &done)) return false;
    if (done) return true;
  }
}

// Though const, it refreshes the size caches of this message and, by recursion, of its
// sub-messages. Run it again after a change and before writing.
size_t TestMessage::ByteSizeLong() const {
  size_t total = 0;
  if (has_id()) total += 1 + WireFormatLite::Int32Size(id_);
  if (has_name()) total += 1 + WireFormatLite::StringSize(name());
  size_t values_size = 0;
  for (int32_t v : values_) values_size += WireFormatLite::Int32Size(v);
  // Packed values share one tag and one length: {1, 300} has 1 + 2 = 3 payload bytes and takes 1 +
  // 1 + 3 = 5. An empty list takes none.
  if (values_size > 0) {
    total += 1 + WireFormatLite::Int32Size(static_cast<int32_t>(values_size));
  }
  values_cached_byte_size_ = static_cast<int>(values_size);
  total += values_size;
  total += children_.size();
  for (const TestMessage& c : children_) total += WireFormatLite::MessageSizeNoVirtual(c);
  if (has_child()) total += 1 + WireFormatLite::MessageSizeNoVirtual(*child_);
  total += tags_.size();
  for (const std::string& t : tags_) total += WireFormatLite::StringSize(t);
  if (has_color()) total += 1 + WireFormatLite::EnumSize(color_);
  total += static_cast<size_t>(words_.size()) * (1 + WireFormatLite::kFixed32Size);
  if (has_required()) total += 1 + WireFormatLite::MessageSize(*required_);
  total += extensions_.ByteSize();
  total += unknown_fields().size();
  cached_size_ = static_cast<int>(total);
  return total;
}

void TestMessage::SerializeWithCachedSizes(CodedOutputStream* output) const {
  if (has_id()) WireFormatLite::WriteInt32(1, id_, output);
  if (has_name()) WireFormatLite::WriteString(2, name(), output);
  // Agrees with the values_size > 0 test in ByteSizeLong because a varint takes at least one byte.
  // The two conditions must stay in step, or the output differs from the computed size.
  if (values_.size() > 0) {
    WireFormatLite::WriteTag(3, WireFormatLite::WIRETYPE_LENGTH_DELIMITED, output);
    output->WriteVarint32(static_cast<uint32_t>(values_cached_byte_size_));
    for (int32_t v : values_) WireFormatLite::WriteInt32NoTag(v, output);
  }
  for (const TestMessage& c : children_) WireFormatLite::WriteMessageNoVirtual(4, c, output);
  if (has_child()) WireFormatLite::WriteMessageNoVirtual(5, *child_, output);
  for (const std::string& t : tags_) WireFormatLite::WriteString(6, t, output);
  if (has_color()) WireFormatLite::WriteEnum(7, color_, output);
  for (uint32_t w : words_) WireFormatLite::WriteFixed32(8, w, output);
  if (has_required()) WireFormatLite::WriteMessage(9, *required_, output);
  extensions_.SerializeWithCachedSizes(kExtensionRangeStart, kExtensionRangeEnd, output);
  // The string already holds encoded tags and values, so it goes out without a tag or length of
  // its own.
  output->WriteString(unknown_fields());
}

TestRequired::TestRequired() { unknown_fields_.UnsafeSetDefault(&zud::GetEmptyString()); }

TestRequired::~TestRequired() {
  unknown_fields_.Destroy(&zud::GetEmptyStringAlreadyInited(), nullptr);
}

TestRequired* TestRequired::New(zud::Arena* arena) const {
  return zud::internal::NewHeapMessageOwnedByArena<TestRequired>(arena);
}

void TestRequired::Clear() {
  a_ = 0;
  b_ = 0;
  has_bits_ = 0;
  unknown_fields_.ClearToEmptyNoArena(&zud::GetEmptyStringAlreadyInited());
}

void TestRequired::MergeFrom(const TestRequired& from) {
  if (&from == this) zud::internal::MergeFromFail(kTestRequiredSourcePath, __LINE__);
  if (from.has_a()) set_a(from.a());
  if (from.has_b()) set_b(from.b());
  if (!from.unknown_fields().empty()) {
    RequiredUnknown::Get(&unknown_fields_)->append(from.unknown_fields());
  }
}

bool TestRequired::MergePartialFromCodedStream(CodedInputStream* input) {
  zud::LazyStringOutputStream unknown_stream(
      zud::NewPermanentCallback(&RequiredUnknown::Get, &unknown_fields_));
  CodedOutputStream unknown(&unknown_stream, false);
  while (true) {
    uint32_t tag = input->ReadTag();
    // Both fields are varints: 1 * 8 = 8 and 2 * 8 = 16. A repeated occurrence overwrites the
    // earlier value.
    if (tag == 8 || tag == 16) {
      int32_t* field = tag == 8 ? &a_ : &b_;
      if (!WireFormatLite::ReadPrimitive<int32_t, WireFormatLite::TYPE_INT32>(input, field)) {
        return false;
      }
      has_bits_ |= tag == 8 ? 0x1u : 0x2u;
      continue;
    }
    bool done = false;
    if (!HandleUnusual(input, tag, &unknown, &done)) return false;
    if (done) return true;
  }
}

size_t TestRequired::ByteSizeLong() const {
  size_t total = 0;
  // Presence decides, not the value: a field set to 0 still takes two bytes, and an unset one
  // takes none.
  if (has_a()) total += 1 + WireFormatLite::Int32Size(a_);
  if (has_b()) total += 1 + WireFormatLite::Int32Size(b_);
  total += unknown_fields().size();
  cached_size_ = static_cast<int>(total);
  return total;
}

void TestRequired::SerializeWithCachedSizes(CodedOutputStream* output) const {
  if (has_a()) WireFormatLite::WriteInt32(1, a_, output);
  if (has_b()) WireFormatLite::WriteInt32(2, b_, output);
  output->WriteString(unknown_fields());
}

}  // namespace zud_test
