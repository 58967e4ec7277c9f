#include "offline/search/testing/string_source_writer.h"

#include <memory>
#include <utility>

#include "offline/common/io/cipher_factories.h"
#include "offline/common/io/encrypting_writer.h"
#include "offline/search/index/string_source_converters.h"
#include "offline/search/index/trailing_descriptor.h"
#include "serialization/zero_copy_stream_impl.h"

namespace zud {
namespace {

using ::lumo_zud_offline::search::FeatureSourceDescriptorProto;
using ::lumo_zud_offline::search::UngroupedStringSourceHeaderProto;

class StringSink : public SinkWriter {
 public:
  explicit StringSink(std::string* out) : out_(out) {}
  Status Write(const char* data, size_t n) override {
    out_->append(data, n);
    return Status();
  }
  Status Finish() override { return Status(); }

 private:
  std::string* const out_;
};

}  // namespace

std::string WriteUngroupedStringSource(const std::vector<std::string>& strings,
                                       const UngroupedStringSourceHeaderProto& header) {
  return WriteUngroupedStringSource(strings, header, FeatureSourceDescriptorProto());
}

std::string WriteUngroupedStringSource(const std::vector<std::string>& strings,
                                       const UngroupedStringSourceHeaderProto& header,
                                       FeatureSourceDescriptorProto descriptor) {
  std::string out;
  const std::string header_bytes = header.SerializeAsString();
  AppendVarint32(&out, static_cast<uint32_t>(header_bytes.size()));
  out += header_bytes;
  for (const std::string& s : strings) {
    AppendVarint32(&out, static_cast<uint32_t>(s.size()));
    out += s;
  }
  AppendVarint32(&out, 0xFFFFFFFF);
  while (out.size() % 4 != 0) out.push_back('\0');
  descriptor.mutable_format()
      ->mutable_proto_feature_source()
      ->mutable_string_source()
      ->mutable_ungrouped()
      ->set_flag(true);
  (void)AppendTrailingDescriptor(descriptor.SerializeAsString(), &out);
  return out;
}

StatusOr<std::string> DrainChunkedStream(ChunkedInputStream* stream) {
  std::string out;
  const void* data;
  int size;
  while (stream->Next(&data, &size)) out.append(static_cast<const char*>(data), size);
  if (stream->failed()) return Status(kCodeFailure, 0);
  return out;
}

StatusOr<std::string> GroupStringSource(const std::string& ungrouped, uint32_t compression) {
  ArrayInputStream input(ungrouped.data(), static_cast<int>(ungrouped.size()), 97);
  ZUD_ASSIGN_OR_RETURN(std::unique_ptr<StringSourceGrouper> grouper,
                       StringSourceGrouper::Create(&input, compression));
  return DrainChunkedStream(grouper.get());
}

StatusOr<std::string> UngroupStringSource(const std::string& grouped) {
  ArrayInputStream input(grouped.data(), static_cast<int>(grouped.size()), 97);
  StringSourceUngrouper ungrouper(&input);
  return DrainChunkedStream(&ungrouper);
}

std::string EncryptStoredFile(const std::string& plain, const EncryptionParams& params) {
  std::string stored;
  EncryptingWriter writer(std::move(CreateEncryptorWithKey(params).value()),
                          std::make_unique<StringSink>(&stored));
  (void)writer.Write(plain.data(), plain.size());
  (void)writer.Finish();
  return stored;
}

EncryptionParams TestEncryptionParams(uint32_t kind) {
  return EncryptionParamsForKind(std::string("0123456789abcdef"), kind,
                                 kind == kEncryptionSegmentedGcm ? 100 : 0)
      .value();
}

}  // namespace zud
