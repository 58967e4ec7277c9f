// Test-only writers of string-source files: the ungrouped layout from a list of strings, its
// grouped form through the grouper, the ungrouped form back through the ungrouper, and a stored
// file enciphered as the data store writes it.
#ifndef ZUD_OFFLINE_SEARCH_TESTING_STRING_SOURCE_WRITER_H_
#define ZUD_OFFLINE_SEARCH_TESTING_STRING_SOURCE_WRITER_H_

#include <cstdint>
#include <string>
#include <vector>

#include "offline/common/io/encryption_params.h"
#include "offline/search/index/chunked_input_stream.h"
#include "proto/search/search_encodings.pb.h"
#include "util/statusor.h"

namespace zud {

// header | lengths and strings | end marker | zero padding to 4 | descriptor framing, where the
// descriptor has string_source.ungrouped set.
std::string WriteUngroupedStringSource(
    const std::vector<std::string>& strings,
    const lumo_zud_offline::search::UngroupedStringSourceHeaderProto& header);
// The same with `descriptor` (a feature source's, say) as the trailing descriptor; its
// string_source.ungrouped is set.
std::string WriteUngroupedStringSource(
    const std::vector<std::string>& strings,
    const lumo_zud_offline::search::UngroupedStringSourceHeaderProto& header,
    lumo_zud_offline::search::FeatureSourceDescriptorProto descriptor);

// Every byte `stream` yields; its failure as Status(kCodeFailure, 0).
StatusOr<std::string> DrainChunkedStream(ChunkedInputStream* stream);

// The grouped file of an ungrouped one, with `compression`.
StatusOr<std::string> GroupStringSource(const std::string& ungrouped, uint32_t compression);

// The ungrouped file of a grouped one.
StatusOr<std::string> UngroupStringSource(const std::string& grouped);

// `plain` sealed by the encryptor of `params` (kind 1 or 2), as stored files are.
std::string EncryptStoredFile(const std::string& plain, const EncryptionParams& params);

// Parameters of either kind under a fixed key (segments of 100 bytes for kind 2).
EncryptionParams TestEncryptionParams(uint32_t kind);

}  // namespace zud

#endif  // ZUD_OFFLINE_SEARCH_TESTING_STRING_SOURCE_WRITER_H_
