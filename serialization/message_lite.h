// MessageLite: the abstract base of every message class, and the parse and serialize entry
// points the rest of the library uses to turn bytes into messages and back.
//
// The sixteen virtual operations, in slot order: the destructor (complete and deleting),
// GetTypeName, New, New(Arena*), GetArena, GetMaybeArenaPointer, Clear, IsInitialized,
// InitializationErrorString, CheckTypeAndMergeFrom, MergePartialFromCodedStream, ByteSizeLong
// (ByteSize is its 32-bit view), SerializeWithCachedSizes,
// InternalSerializeWithCachedSizesToArray (SerializeWithCachedSizesToArray calls it) and
// GetCachedSize.
//
// Serialization is two-pass: ByteSizeLong caches every message's size, the write pass emits
// lengths from the caches. A message changed between the passes, or a class whose passes
// disagree, is caught by ByteSizeConsistencyError (fatal).
//
// Not thread-safe: a message is used by one thread at a time; even two concurrent
// serializations race on the cached sizes.
#ifndef ZUD_SERIALIZATION_MESSAGE_LITE_H_
#define ZUD_SERIALIZATION_MESSAGE_LITE_H_

#include <cstddef>
#include <cstdint>
#include <string>

namespace zud {

class Arena;
class CodedInputStream;
class CodedOutputStream;

class MessageLite {
 public:
  MessageLite() = default;
  MessageLite(const MessageLite&) = delete;
  MessageLite& operator=(const MessageLite&) = delete;
  virtual ~MessageLite() = default;

  // The full type name with its package, such as "lumo_util.TileCoordinateProto".
  virtual std::string GetTypeName() const = 0;
  // A new default message of the same class on the heap, owned by the caller.
  virtual MessageLite* New() const = 0;
  // The same on `arena` (owned by the arena) or, for a null arena, on the heap.
  virtual MessageLite* New(Arena* arena) const = 0;
  virtual Arena* GetArena() const { return nullptr; }
  virtual void* GetMaybeArenaPointer() const { return GetArena(); }
  // Back to the default state, unknown fields included.
  virtual void Clear() = 0;
  // All required fields (and those of sub-messages) are set.
  virtual bool IsInitialized() const = 0;
  virtual std::string InitializationErrorString() const;
  // Merges `other`, which must be of the same class (not checked).
  virtual void CheckTypeAndMergeFrom(const MessageLite& other) = 0;
  // Reads fields until the input or the current limit ends (tag 0) or an end-group tag comes;
  // keeps unknown fields; does not check required fields. False on malformed input.
  virtual bool MergePartialFromCodedStream(CodedInputStream* input) = 0;
  // The encoded size; caches every message's size (low 32 bits) on the way.
  virtual size_t ByteSizeLong() const = 0;
  // Writes the fields in field-number order, unknown fields last, with the cached sizes.
  virtual void SerializeWithCachedSizes(CodedOutputStream* output) const = 0;
  // Writes GetCachedSize() bytes at `target` and returns the byte past them.
  virtual uint8_t* InternalSerializeWithCachedSizesToArray(uint8_t* target) const;
  // The size stored by the last ByteSizeLong; valid only until the message changes.
  virtual int GetCachedSize() const = 0;

  // The size as a signed 32-bit value: negative once the size reaches 2 GiB.
  int ByteSize() const { return static_cast<int>(ByteSizeLong()); }
  uint8_t* SerializeWithCachedSizesToArray(uint8_t* target) const {
    return InternalSerializeWithCachedSizesToArray(target);
  }

  // Parsing: each clears the message first. False on malformed input, on missing required
  // fields (with an error record, see InitializationErrorMessage) and, for the array and string
  // forms, when the parse did not end at the end of the bytes (a stray zero byte or an
  // end-group tag). A failed parse leaves the message partly filled.
  bool ParseFromCodedStream(CodedInputStream* input);
  // The same without the required-field check.
  bool ParsePartialFromCodedStream(CodedInputStream* input);
  // `size` bytes at `data`; a negative size fails.
  bool ParseFromArray(const void* data, int size);
  bool ParsePartialFromArray(const void* data, int size);
  bool ParseFromString(const std::string& data);

  // "Can't <action> message of type "<type>" because it is missing required fields: ..."
  std::string InitializationErrorMessage(const char* action) const;

  // Serializing; required fields are not checked.
  // False when `size` is below ByteSize (nothing is written); else exactly ByteSize bytes.
  bool SerializePartialToArray(void* data, int size) const;
  bool SerializeToArray(void* data, int size) const { return SerializePartialToArray(data, size); }
  // Appends the message; false (the string unchanged) when the size does not fit 31 bits.
  bool AppendToString(std::string* output) const;
  bool AppendPartialToString(std::string* output) const { return AppendToString(output); }
  bool SerializeToString(std::string* output) const;
  // The message's bytes, or an empty string when it cannot be serialized.
  std::string SerializeAsString() const;
  // Writes the message with sizes computed first; false when the stream had an error.
  bool SerializePartialToCodedStream(CodedOutputStream* output) const;
};

namespace internal {
// Always fatal: the size before serialization, a second size and the bytes produced disagree.
[[noreturn]] void ByteSizeConsistencyError(size_t byte_size_before_serialization,
                                           size_t byte_size_after_serialization,
                                           size_t bytes_produced_by_serialization,
                                           const MessageLite& message);
}  // namespace internal

}  // namespace zud

#endif  // ZUD_SERIALIZATION_MESSAGE_LITE_H_
