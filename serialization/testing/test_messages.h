// Hand-written message classes for the runtime's own tests and benchmarks, written the way
// generated classes are: presence bits, unknown fields kept verbatim, cached sizes, arenas.
//
//   package zud_test;
//   enum Color { RED = 1; GREEN = 2; }
//   message TestMessage {                 // arena-enabled
//     optional int32 id = 1;
//     optional string name = 2;
//     repeated int32 values = 3 [packed = true];   // also accepts the unpacked form
//     repeated TestMessage children = 4;
//     optional TestMessage child = 5;
//     repeated string tags = 6;
//     optional Color color = 7;
//     repeated fixed32 words = 8;                  // unpacked; also accepts the packed form
//     optional TestRequired required = 9;
//     extensions 1000 to max;
//   }
//   message TestRequired {                // heap-only
//     required int32 a = 1;
//     optional int32 b = 2;
//   }
//
// Two file groups: "test_required" (TestRequired) and "test_messages" (TestMessage), whose
// initialiser runs the first one's before its own.
//
// Not thread-safe, like every message.
#ifndef ZUD_SERIALIZATION_TESTING_TEST_MESSAGES_H_
#define ZUD_SERIALIZATION_TESTING_TEST_MESSAGES_H_

#include <cstdint>
#include <string>

#include "serialization/arena.h"
#include "serialization/arena_string_ptr.h"
#include "serialization/extension_set.h"
#include "serialization/message_lite.h"
#include "serialization/repeated_field.h"
#include "serialization/repeated_ptr_field.h"

namespace zud_test {

enum Color { RED = 1, GREEN = 2 };
bool Color_IsValid(int value);

class TestRequired;

// The file initialisers (run at load; running them again returns at once).
void InitDefaults_test_required();
void InitDefaults_test_messages();
// The generated source paths the self-merge records name.
extern const char kTestMessagesSourcePath[];
extern const char kTestRequiredSourcePath[];

class TestMessage : public zud::MessageLite {
 public:
  static constexpr bool kArenaEnabled = true;

  TestMessage();
  explicit TestMessage(zud::Arena* arena);
  TestMessage(const TestMessage& from);
  ~TestMessage() override;

  static const TestMessage& default_instance();

  std::string GetTypeName() const override { return "zud_test.TestMessage"; }
  TestMessage* New() const override { return New(nullptr); }
  TestMessage* New(zud::Arena* arena) const override;
  zud::Arena* GetArena() const override { return arena_; }
  void* GetMaybeArenaPointer() const override { return arena_; }
  void Clear() override;
  bool IsInitialized() const override;
  void CheckTypeAndMergeFrom(const zud::MessageLite& from) override {
    MergeFrom(static_cast<const TestMessage&>(from));
  }
  bool MergePartialFromCodedStream(zud::CodedInputStream* input) override;
  size_t ByteSizeLong() const override;
  void SerializeWithCachedSizes(zud::CodedOutputStream* output) const override;
  int GetCachedSize() const override { return cached_size_; }

  void MergeFrom(const TestMessage& from);
  void CopyFrom(const TestMessage& from);

  bool has_id() const { return (has_bits_ & 0x1u) != 0; }
  int32_t id() const { return id_; }
  void set_id(int32_t value) {
    has_bits_ |= 0x1u;
    id_ = value;
  }

  bool has_name() const { return (has_bits_ & 0x2u) != 0; }
  const std::string& name() const { return name_.Get(); }
  void set_name(const std::string& value) {
    has_bits_ |= 0x2u;
    name_.Set(&zud::GetEmptyStringAlreadyInited(), value, arena_);
  }
  std::string* mutable_name() {
    has_bits_ |= 0x2u;
    return name_.Mutable(&zud::GetEmptyStringAlreadyInited(), arena_);
  }

  int values_size() const { return values_.size(); }
  int32_t values(int i) const { return values_.Get(i); }
  void add_values(int32_t value) { values_.Add(value); }
  const zud::RepeatedField<int32_t>& values() const { return values_; }

  int children_size() const { return children_.size(); }
  const TestMessage& children(int i) const { return children_.Get(i); }
  TestMessage* add_children() { return children_.Add(); }
  const zud::RepeatedPtrField<TestMessage>& children() const { return children_; }

  bool has_child() const { return (has_bits_ & 0x10u) != 0; }
  const TestMessage& child() const { return child_ != nullptr ? *child_ : default_instance(); }
  TestMessage* mutable_child();

  int tags_size() const { return tags_.size(); }
  const std::string& tags(int i) const { return tags_.Get(i); }
  std::string* add_tags() { return tags_.Add(); }

  bool has_color() const { return (has_bits_ & 0x40u) != 0; }
  Color color() const { return static_cast<Color>(color_); }
  void set_color(Color value) {
    has_bits_ |= 0x40u;
    color_ = value;
  }

  int words_size() const { return words_.size(); }
  uint32_t words(int i) const { return words_.Get(i); }
  void add_words(uint32_t value) { words_.Add(value); }

  bool has_required() const { return (has_bits_ & 0x100u) != 0; }
  const TestRequired& required() const;
  TestRequired* mutable_required();

  zud::ExtensionSet& extensions() { return extensions_; }
  const zud::ExtensionSet& extensions() const { return extensions_; }

  const std::string& unknown_fields() const { return unknown_fields_.Get(); }
  std::string* mutable_unknown_fields() {
    return unknown_fields_.Mutable(&zud::GetEmptyStringAlreadyInited(), arena_);
  }

 private:
  friend void InitDefaults_test_messages();
  void SharedCtor();
  void SharedDtor();

  zud::ExtensionSet extensions_;
  zud::ArenaStringPtr unknown_fields_;
  zud::Arena* arena_;
  uint32_t has_bits_;
  mutable int cached_size_;
  int32_t id_;
  int color_;
  zud::ArenaStringPtr name_;
  zud::RepeatedField<int32_t> values_;
  mutable int values_cached_byte_size_;
  zud::RepeatedPtrField<TestMessage> children_;
  TestMessage* child_;
  zud::RepeatedPtrField<std::string> tags_;
  zud::RepeatedField<uint32_t> words_;
  TestRequired* required_;
};

class TestRequired : public zud::MessageLite {
 public:
  static constexpr bool kArenaEnabled = false;

  TestRequired();
  ~TestRequired() override;

  static const TestRequired& default_instance();

  std::string GetTypeName() const override { return "zud_test.TestRequired"; }
  TestRequired* New() const override { return New(nullptr); }
  TestRequired* New(zud::Arena* arena) const override;
  void Clear() override;
  bool IsInitialized() const override { return (has_bits_ & 0x1u) != 0; }
  void CheckTypeAndMergeFrom(const zud::MessageLite& from) override {
    MergeFrom(static_cast<const TestRequired&>(from));
  }
  bool MergePartialFromCodedStream(zud::CodedInputStream* input) override;
  size_t ByteSizeLong() const override;
  void SerializeWithCachedSizes(zud::CodedOutputStream* output) const override;
  int GetCachedSize() const override { return cached_size_; }

  void MergeFrom(const TestRequired& from);

  bool has_a() const { return (has_bits_ & 0x1u) != 0; }
  int32_t a() const { return a_; }
  void set_a(int32_t value) {
    has_bits_ |= 0x1u;
    a_ = value;
  }
  bool has_b() const { return (has_bits_ & 0x2u) != 0; }
  int32_t b() const { return b_; }
  void set_b(int32_t value) {
    has_bits_ |= 0x2u;
    b_ = value;
  }
  const std::string& unknown_fields() const { return unknown_fields_.Get(); }

 private:
  zud::ArenaStringPtr unknown_fields_;
  uint32_t has_bits_ = 0;
  mutable int cached_size_ = 0;
  int32_t a_ = 0;
  int32_t b_ = 0;
};

}  // namespace zud_test

#endif  // ZUD_SERIALIZATION_TESTING_TEST_MESSAGES_H_
