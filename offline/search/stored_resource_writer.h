// StoredResourceWriter: turns the payload of one downloaded search resource into a file of the
// bulk root, enciphered under a fresh key (whose cipher the caller records in the index
// descriptor), optionally grouping an ungrouped string source on the way; for a delta, first
// rebuilds the base resource from its stored copy and hands it to the resource reader.
//
// Stateless; one call at a time per bulk directory (the processor's lock).
#ifndef ZUD_OFFLINE_SEARCH_STORED_RESOURCE_WRITER_H_
#define ZUD_OFFLINE_SEARCH_STORED_RESOURCE_WRITER_H_

#include <cstdint>
#include <functional>
#include <string>

#include "offline/common/io/local_directory.h"
#include "offline/common/io/resource_reader.h"
#include "offline/common/io/system_calls.h"
#include "offline/search/index/resource_key_info.h"
#include "serialization/zero_copy_stream.h"
#include "util/statusor.h"

namespace zud {

struct StoredResourceSpec {
  // Conversion modes.
  static constexpr int32_t kAsDownloaded = 0;
  static constexpr int32_t kRefusedMode = 1;
  static constexpr int32_t kGroupStringSource = 2;

  std::string name;         // the resource id and the stored file's name
  int32_t cipher_kind = 2;  // 1 counter mode, 2 segmented GCM, other: not enciphered
  int32_t conversion_mode = kAsDownloaded;
  uint32_t compression = 0;  // StringGroupCompression of the grouped form
};

struct StoredBaseSpec {
  // Base modes: the stored copy as it is; an ungrouped string source stored as downloaded
  // (read through a plain ungrouper); a grouped copy of an ungrouped download.
  static constexpr int32_t kAsStored = 0;
  static constexpr int32_t kPlainUngroup = 1;
  static constexpr int32_t kUngroup = 2;

  std::string name;
  int32_t base_mode = kAsStored;
};

// The segment size of the segmented cipher of stored files.
inline constexpr int32_t kStoredSegmentSize = 4080;

class StoredResourceWriter {
 public:
  // Fresh keys come from the random source of `holder`, which must outlive the writer.
  explicit StoredResourceWriter(SystemCalls::Holder* holder = SystemCalls::Default())
      : holder_(holder) {}
  virtual ~StoredResourceWriter() = default;

  // Writes `payload` to spec.name in `bulk`. `payload_status` gives the payload stream's final
  // status once it ended (OK when null). Details: 3016 when the file does not open, 0 for
  // conversion mode 1 (or an unknown mode), 3019 when the grouper failed; the encryptor's,
  // the payload's, the file's and the directory sync's failures pass unchanged. On any failure
  // after opening, the file is deleted. The cipher is empty for an unenciphered file.
  virtual StatusOr<ResourceKeyInfo> WriteResource(const StoredResourceSpec& spec,
                                                  ZeroCopyInputStream* payload,
                                                  const std::function<Status()>& payload_status,
                                                  LocalDirectory* bulk) const;
  // The same with the reader as the payload and its status.
  StatusOr<ResourceKeyInfo> WriteResource(const StoredResourceSpec& spec, ResourceReader* reader,
                                          LocalDirectory* bulk) const;

  // Rebuilds base.name from its stored copy (deciphered with `base_cipher`), gives it to
  // `reader` as the delta's base and writes the result as WriteResource does. The reader
  // reads that base only during this call and is not to be read after it (it may be
  // destroyed at any time). Details: 3017
  // when the base does not open (or is no safe name), 3018 when the reader refuses it, 0 for
  // an unknown base mode; the decipherer's failure passes unchanged.
  virtual StatusOr<ResourceKeyInfo> WriteResourceFromBase(const StoredBaseSpec& base,
                                                          const ResourceKeyInfo& base_cipher,
                                                          const StoredResourceSpec& spec,
                                                          ResourceReader* reader,
                                                          LocalDirectory* bulk) const;

 private:
  SystemCalls::Holder* const holder_;
};

}  // namespace zud

#endif  // ZUD_OFFLINE_SEARCH_STORED_RESOURCE_WRITER_H_
