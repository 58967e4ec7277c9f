// CodedInputStream: decodes the primitive items of the message wire format (base-128 varints,
// little-endian words, tags, raw bytes and length-delimited strings) from a flat array or a
// ZeroCopyInputStream.
//
// Three limits guard every parse: a stack of byte limits (PushLimit/PopLimit, one per
// length-delimited sub-message), a total-bytes limit for the stream (64 MiB by default, with a
// warning record at 32 MiB) and a recursion budget (100) for nested messages and groups. Every
// read returns false when the input ends, a limit is reached or the bytes are malformed; no
// read goes past the bytes of the source.
//
// Positions are absolute byte offsets from where the stream was built. A stream over a source
// gives the unread bytes back to it when destroyed.
//
// Not thread-safe: one thread uses a stream at a time.
#ifndef ZUD_SERIALIZATION_CODED_INPUT_STREAM_H_
#define ZUD_SERIALIZATION_CODED_INPUT_STREAM_H_

#include <climits>
#include <cstdint>
#include <cstring>
#include <string>
#include <utility>

#include "serialization/zero_copy_stream.h"

namespace zud {

class CodedInputStream {
 public:
  // An absolute position that reading may not pass; returned by PushLimit for PopLimit.
  using Limit = int;

  static constexpr int kNoLimit = INT_MAX;
  static constexpr int kDefaultTotalBytesLimit = 64 << 20;
  static constexpr int kDefaultTotalBytesWarningThreshold = 32 << 20;
  static constexpr int kDefaultRecursionLimit = 100;

  // Reads from `input` (not owned, must outlive the stream); the first chunk is fetched at once.
  explicit CodedInputStream(ZeroCopyInputStream* input);
  // Reads `size` bytes at `buffer` (not owned). A negative size reads as empty.
  CodedInputStream(const uint8_t* buffer, int size);
  CodedInputStream(const CodedInputStream&) = delete;
  CodedInputStream& operator=(const CodedInputStream&) = delete;
  // Gives the unread bytes back to the source, and logs the total read when the warning was
  // given.
  ~CodedInputStream();

  // On failure the value is 4294967295. A 10-byte sign-extended negative int32 reads back.
  bool ReadVarint32(uint32_t* value);
  // On failure the value is 0. Bits beyond 64 are dropped; an 11th byte fails.
  bool ReadVarint64(uint64_t* value);
  bool ReadLittleEndian32(uint32_t* value);
  bool ReadLittleEndian64(uint64_t* value);
  // Copies `size` bytes; on failure the bytes copied so far stay in the destination.
  bool ReadRaw(void* buffer, int size);
  // Replaces `*buffer` with the next `size` bytes; on failure it keeps the bytes read so far.
  // Reserves ahead only when the size fits before the closest limit, so a corrupt length
  // cannot force a huge allocation.
  bool ReadString(std::string* buffer, int size);
  // False for a negative count or when a limit or the end comes first (the position is then
  // at that limit or end).
  bool Skip(int count);

  // The next tag, 0 at the end of the input or a limit, or on malformed bytes (a stray zero
  // byte gives 0 too, without a legitimate end).
  uint32_t ReadTag() {
    if (buffer_ < buffer_end_ && buffer_[0] < 0x80) {
      last_tag_ = buffer_[0];
      ++buffer_;
      return last_tag_;
    }
    last_tag_ = ReadTagFallback(buffer_ < buffer_end_ ? buffer_[0] : 0);
    return last_tag_;
  }

  // The tag and whether it lies in 1..cutoff, the form generated parsers use.
  std::pair<uint32_t, bool> ReadTagWithCutoff(uint32_t cutoff) {
    if (buffer_ < buffer_end_) {
      uint32_t first = buffer_[0];
      if (first > 0 && first < 0x80) {
        last_tag_ = first;
        ++buffer_;
        return {first, first <= cutoff};
      }
      if (cutoff >= 0x80 && buffer_end_ - buffer_ >= 2 && (first & 0x80) != 0 &&
          buffer_[1] < 0x80) {
        uint32_t tag = (static_cast<uint32_t>(buffer_[1]) << 7) + first - 0x80;
        buffer_ += 2;
        last_tag_ = tag;
        return {tag, tag <= cutoff};
      }
    }
    last_tag_ = ReadTagFallback(buffer_ < buffer_end_ ? buffer_[0] : 0);
    return {last_tag_, last_tag_ - 1 < cutoff};
  }

  // Reads the tag the slow way; `first_byte_or_zero` is the first buffered byte or 0.
  uint32_t ReadTagFallback(uint32_t first_byte_or_zero);

  // Consumes `expected` when the next one or two bytes are exactly its encoding; else nothing.
  bool ExpectTag(uint32_t expected) {
    if (expected < (1u << 7)) {
      if (buffer_ < buffer_end_ && buffer_[0] == expected) {
        ++buffer_;
        return true;
      }
      return false;
    }
    if (expected < (1u << 14)) {
      if (buffer_end_ - buffer_ >= 2 && buffer_[0] == static_cast<uint8_t>(expected | 0x80) &&
          buffer_[1] == static_cast<uint8_t>(expected >> 7)) {
        buffer_ += 2;
        return true;
      }
    }
    return false;
  }

  // True (a legitimate end, last tag 0) when the chunk is used up at a limit; reads nothing.
  bool ExpectAtEnd() {
    if (buffer_ == buffer_end_ &&
        (buffer_size_after_limit_ != 0 || total_bytes_read_ == current_limit_)) {
      last_tag_ = 0;
      legitimate_message_end_ = true;
      return true;
    }
    return false;
  }

  // Whether the last tag 0 came from the end of the input or a limit.
  bool ConsumedEntireMessage() const { return legitimate_message_end_; }
  void SetConsumed() { legitimate_message_end_ = true; }
  bool LastTagWas(uint32_t expected) const { return last_tag_ == expected; }
  void SetLastTag(uint32_t tag) { last_tag_ = tag; }

  int CurrentPosition() const {
    return total_bytes_read_ - (BufferSize() + buffer_size_after_limit_);
  }

  // Limits the stream to `byte_limit` more bytes (none for a negative count); never beyond an
  // enclosing limit. Returns the limit that PopLimit restores.
  Limit PushLimit(int byte_limit);
  void PopLimit(Limit limit);
  // Reads a varint32 length (0 when that fails) and pushes it.
  Limit ReadLengthAndPushLimit();
  // -1 when no limit is set.
  int BytesUntilLimit() const;
  int BytesUntilTotalBytesLimit() const;

  // A limit below the current position becomes the current position; a negative threshold
  // means no warning.
  void SetTotalBytesLimit(int total_bytes_limit, int warning_threshold);

  // Pushes the limit and spends one level of the budget: the caller fails when the budget left
  // (second) is negative.
  std::pair<Limit, int> IncrementRecursionDepthAndPushLimit(int byte_limit) {
    return {PushLimit(byte_limit), --recursion_budget_};
  }
  // Pops the limit and returns the budget level; true only when the sub-message ended at its
  // limit (not on an end-group tag or a stray zero byte).
  bool DecrementRecursionDepthAndPopLimit(Limit limit) {
    bool result = legitimate_message_end_;
    PopLimit(limit);
    ++recursion_budget_;
    return result;
  }
  // For groups: false when the budget is exhausted.
  bool IncrementRecursionDepth() { return --recursion_budget_ >= 0; }
  void DecrementRecursionDepth() {
    if (recursion_budget_ < recursion_limit_) ++recursion_budget_;
  }
  void SetRecursionLimit(int limit);
  int RecursionBudget() const { return recursion_budget_; }

  // The buffered bytes without copying (false when none can be obtained); Advance consumes.
  bool GetDirectBufferPointer(const void** data, int* size);
  void Advance(int amount) { buffer_ += amount; }
  int BufferSize() const { return static_cast<int>(buffer_end_ - buffer_); }

 private:
  bool Refresh();
  bool SkipOnInput(int count);
  void RecomputeBufferLimits();
  void BackUpInputToCurrentPosition();
  bool ReadVarint64Slow(uint64_t* value);
  // Decodes a varint of at most 10 bytes known to end inside the buffer (or with 10 buffered).
  bool ReadVarint64InPlace(uint64_t* value);
  bool ReadVarint32InPlace(uint32_t* value);

  const uint8_t* buffer_ = nullptr;
  const uint8_t* buffer_end_ = nullptr;
  ZeroCopyInputStream* input_ = nullptr;
  int total_bytes_read_ = 0;
  int overflow_bytes_ = 0;
  uint32_t last_tag_ = 0;
  bool legitimate_message_end_ = false;
  int current_limit_ = kNoLimit;
  int buffer_size_after_limit_ = 0;
  int total_bytes_limit_ = kDefaultTotalBytesLimit;
  int total_bytes_warning_threshold_ = kDefaultTotalBytesWarningThreshold;
  int recursion_budget_ = kDefaultRecursionLimit;
  int recursion_limit_ = kDefaultRecursionLimit;
};

}  // namespace zud

#endif  // ZUD_SERIALIZATION_CODED_INPUT_STREAM_H_
