// Test helper: resource archives from (name, bytes, compression) entries, with the archive
// description that lists them sorted by name, and the downloaded resource files that deliver
// archives and region definitions.
//
//   PaintArchive archive = BuildArchive("base", 3, {{"x", "bytes"}, {"y", big, true}});
//   ResourceFile file = ArchiveResourceFile(archive);
#ifndef ZUD_OFFLINE_PAINT_TESTING_PAINT_RESOURCE_FILES_H_
#define ZUD_OFFLINE_PAINT_TESTING_PAINT_RESOURCE_FILES_H_

#include <cstdint>
#include <string>
#include <vector>

#include "offline/common/io/resource_test_writer.h"
#include "proto/client/offline_api_protos.pb.h"
#include "proto/paint/paint_protos.pb.h"

namespace zud {

struct ArchiveEntrySpec {
  std::string name;
  std::string bytes;
  bool zlib = false;  // stored deflated (zlib framing, level 9)
};

struct PaintArchive {
  std::string bytes;  // the archive file: the stored entries one after another
  // set_name, version and the entries sorted by name; `name` is left for the store to set.
  lumo_zud_offline::paint::PaintResourceArchive description;
};

PaintArchive BuildArchive(const std::string& set_name, uint64_t version,
                          std::vector<ArchiveEntrySpec> entries);

// A downloaded RESOURCE_ARCHIVE file of `archive`, in `file_spec`'s form (its content and
// paint header are set here).
ResourceFile ArchiveResourceFile(const PaintArchive& archive, ResourceFileSpec file_spec = {});

// A downloaded REGION file of `region`.
ResourceFile RegionResourceFile(const lumo_zud_offline::paint::OfflinePaintRegion& region,
                                ResourceFileSpec file_spec = {});

// A downloaded file whose paint header has only `type` (or, with `type` < 0, no paint header
// at all), with `content` as payload.
ResourceFile TypedResourceFile(int type, const std::string& content,
                               ResourceFileSpec file_spec = {});

}  // namespace zud

#endif  // ZUD_OFFLINE_PAINT_TESTING_PAINT_RESOURCE_FILES_H_
