// ProbeMessage: a message class with one optional bytes field (number 1), written by hand for
// the probe library so that the message conversions can be driven before any schema needs
// them. Wire form: 0x0A, the length as a varint, the bytes; absent when unset. Parsing rejects
// every other field. Not thread-safe.
#ifndef ZUD_LIB_TESTING_PROBE_MESSAGE_H_
#define ZUD_LIB_TESTING_PROBE_MESSAGE_H_

#include <string>

#include "serialization/message_lite.h"

namespace zud {

class ProbeMessage : public MessageLite {
 public:
  ProbeMessage() = default;

  bool has_payload() const { return has_payload_; }
  const std::string& payload() const { return payload_; }
  void set_payload(std::string payload) {
    payload_ = std::move(payload);
    has_payload_ = true;
  }

  std::string GetTypeName() const override { return "zudtests.ProbeMessage"; }
  MessageLite* New() const override { return new ProbeMessage(); }
  MessageLite* New(Arena* arena) const override;
  void Clear() override;
  bool IsInitialized() const override { return true; }
  void CheckTypeAndMergeFrom(const MessageLite& other) override;
  bool MergePartialFromCodedStream(CodedInputStream* input) override;
  size_t ByteSizeLong() const override;
  void SerializeWithCachedSizes(CodedOutputStream* output) const override;
  int GetCachedSize() const override { return cached_size_; }

 private:
  std::string payload_;
  bool has_payload_ = false;
  mutable int cached_size_ = 0;
};

}  // namespace zud

#endif  // ZUD_LIB_TESTING_PROBE_MESSAGE_H_
