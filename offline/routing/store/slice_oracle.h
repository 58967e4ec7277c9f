// Test helper: opens a stored slice with zlib, liblzma and the data store's own decrypters
// only, so that tests of the writer check its output against independent readers.
// Stateless.
#ifndef ZUD_OFFLINE_ROUTING_STORE_SLICE_ORACLE_H_
#define ZUD_OFFLINE_ROUTING_STORE_SLICE_ORACLE_H_

#include <optional>
#include <string>

#include "proto/routing/routing.pb.h"

namespace zud {

// The plain block of `slice` of `header`, whose payload file holds `file`: deciphered with
// the slice's key (segmented GCM, one segment) or the header's file key (counter mode at the
// slice's offset), its CRC-32 compared when present, then inflated or xz-decoded to its
// recorded size. Empty when any step fails.
std::optional<std::string> OpenSliceWithOracles(
    const lumo_zud_offline::routing::RCellHeader& header,
    const lumo_zud_offline::routing::RCellSliceProto& slice, const std::string& file);

}  // namespace zud

#endif  // ZUD_OFFLINE_ROUTING_STORE_SLICE_ORACLE_H_
