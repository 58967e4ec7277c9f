/*
 * Packs named entries into one byte string plus a description that locates each of them, and wraps
 * archives, regions or arbitrary content as resource files. The wrappers take file_spec by value,
 * replace its paint header and content, and leave its other settings to BuildResourceFile.
 */
#include "offline/paint/testing/paint_resource_files.h"

#include <algorithm>

#include "offline/common/io/zlib_util.h"

namespace zud {

using ::lumo_zud_offline::paint::OfflinePaintRegion;
using ::lumo_zud_offline::paint::PaintResourceArchiveEntry;
using ::lumo_zud_offline::paint::PaintResourceHeader;

PaintArchive BuildArchive(const std::string& set_name, uint64_t version,
                          std::vector<ArchiveEntrySpec> entries) {
  // Sorts the function's own copy by byte value, so "B" comes before "a". Entries with equal names
  // are all kept, in no guaranteed order.
  std::sort(entries.begin(), entries.end(),
            [](const ArchiveEntrySpec& a, const ArchiveEntrySpec& b) { return a.name < b.name; });
  PaintArchive archive;
  archive.description.set_set_name(set_name);
  archive.description.set_version(version);
  for (const ArchiveEntrySpec& spec : entries) {
    const std::string stored =
        spec.zlib ? DeflateToString(reinterpret_cast<const uint8_t*>(spec.bytes.data()),
                                    spec.bytes.size())
                  : spec.bytes;
    PaintResourceArchiveEntry* entry = archive.description.add_entries();
    entry->set_name(spec.name);
    // Taken before the entry is appended, so it is the entry's start: stored sizes 5 and 7 give
    // offsets 0 and 5. Offsets and sizes are 32-bit, so an archive must stay below 4 GiB.
    entry->set_offset(static_cast<uint32_t>(archive.bytes.size()));
    entry->set_stored_size(static_cast<uint32_t>(stored.size()));
    // A plain entry leaves compression and size unset; stored_size is already its full length.
    if (spec.zlib) {
      entry->set_compression(PaintResourceArchiveEntry::ZLIB);
      entry->set_size(static_cast<uint32_t>(spec.bytes.size()));
    }
    archive.bytes += stored;
  }
  return archive;
}

ResourceFile ArchiveResourceFile(const PaintArchive& archive, ResourceFileSpec file_spec) {
  PaintResourceHeader paint;
  paint.set_type(PaintResourceHeader::RESOURCE_ARCHIVE);
  *paint.mutable_archive() = archive.description;
  file_spec.paint_header = paint;
  file_spec.content = archive.bytes;
  return BuildResourceFile(file_spec);
}

ResourceFile RegionResourceFile(const OfflinePaintRegion& region, ResourceFileSpec file_spec) {
  return TypedResourceFile(PaintResourceHeader::REGION, region.SerializeAsString(),
                           std::move(file_spec));
}

ResourceFile TypedResourceFile(int type, const std::string& content, ResourceFileSpec file_spec) {
  if (type >= 0) {
    PaintResourceHeader paint;
    // The cast does not check the number, so the caller chooses which values are meaningful.
    paint.set_type(static_cast<PaintResourceHeader::ResourceType>(type));
    file_spec.paint_header = paint;
  } else {
    // Also drops a paint header that the caller had put in file_spec.
    file_spec.paint_header.reset();
  }
  file_spec.content = content;
  return BuildResourceFile(file_spec);
}

}  // namespace zud
