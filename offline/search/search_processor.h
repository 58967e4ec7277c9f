// SearchProcessor: keeps the offline search data on disk. Downloaded resources are stored one
// file each under the bulk root, enciphered under keys of their own, and recorded, with the
// shards and the regions that use them, in "index_descriptor" under the secure root; the
// cached places go to "places/data" there.
//
// Every change is made on a copy of the descriptor that replaces the one in memory only once
// its save succeeded, so memory and disk agree after any failure. A descriptor that exists but
// could not be read is never overwritten: a saving operation reads it again first and answers
// that failure while it persists. Resource ids name files only when IsSafeStoredName accepts
// them; keys appear in no status text.
//
// Single-threaded by contract: the facade's processing lock is held around every call.
#ifndef ZUD_OFFLINE_SEARCH_SEARCH_PROCESSOR_H_
#define ZUD_OFFLINE_SEARCH_SEARCH_PROCESSOR_H_

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "offline/common/io/local_directory.h"
#include "offline/common/io/system_calls.h"
#include "offline/search/index_descriptor_store.h"
#include "offline/search/stored_resource_writer.h"
#include "proto/client/zud_offline_parameters.pb.h"
#include "util/status.h"
#include "util/statusor.h"

namespace zud {

using OfflineSearchParameters = OfflineLumoParametersProto_OfflineSearchParameters;

class SearchProcessor {
 public:
  static constexpr int32_t kSupportedSearchFormatVersion = 5;
  static constexpr char kPlacesDirectory[] = "places";
  static constexpr char kPlacesFile[] = "places/data";

  // Either directory may be null (a root that could not be made); `holder` gives the system
  // calls of the atomic writes and the random source of fresh keys, and must outlive this.
  SearchProcessor(std::unique_ptr<LocalDirectory> secure, std::unique_ptr<LocalDirectory> bulk,
                  SystemCalls::Holder* holder = SystemCalls::Default());
  SearchProcessor(const SearchProcessor&) = delete;
  SearchProcessor& operator=(const SearchProcessor&) = delete;
  virtual ~SearchProcessor();

  // Reads "index_descriptor" when it exists (no file: an empty descriptor, OK).
  virtual Status LoadIndexDescriptor();
  // Stores the downloaded file at `path` as resource `id` and records it (a new shard resource
  // with its inactive shard record, in the same save).
  virtual Status ProcessResourceFile(const std::string& id, const std::string& path,
                                     const std::string& key, const std::string& verification,
                                     const OfflineSearchParameters& parameters);
  // Bytes that do not parse as CachedPlacesProto are refused; empty bytes delete.
  virtual Status ProcessCachedPlacesData(const std::string& bytes);
  virtual Status DeleteCachedPlacesData();
  // The region's shard resource becomes active for it; the total size of the listed files.
  virtual StatusOr<int64_t> MarkRegionProcessed(const std::string& region,
                                                const std::vector<std::string>& resources);
  virtual Status DeleteRegion(const std::string& region);
  virtual Status DeleteResources(const std::vector<std::string>& ids);
  virtual Status OnProcessingFinished();
  virtual Status DeleteAllData();
  virtual StatusOr<bool> IsEmpty();
  virtual bool HasActiveRegions();
  virtual std::string LogOfflineState(bool verbose);
  // Writes the in-memory descriptor (after reloading an unreadable one, see above).
  virtual Status SaveIndexDescriptor();

  const IndexDescriptorProto& descriptor() const { return descriptor_; }
  // True after a load that met a descriptor file it could not read (as opposed to one that
  // was read whole and does not parse).
  bool descriptor_unreadable() const { return unreadable_; }

 private:
  // Saves `next` and makes it the descriptor; the descriptor stays as it was on failure.
  Status Commit(IndexDescriptorProto next);
  Status Write(const IndexDescriptorProto& descriptor);
  // OK unless the last load met a file it could not read and reading it again still fails.
  Status EnsureLoaded();
  bool HasShardRecord(const std::string& resource_id) const;
  Status StoreResource(const std::string& id, ResourceReader* reader,
                       const lumo_zud_offline::search::SearchResourceFileHeader& header,
                       const OfflineSearchParameters& parameters, ResourceKeyInfo* cipher);

  std::unique_ptr<LocalDirectory> secure_;
  std::unique_ptr<LocalDirectory> bulk_;
  SystemCalls::Holder* const holder_;
  StoredResourceWriter writer_;
  IndexDescriptorProto descriptor_;
  bool unreadable_ = false;
};

}  // namespace zud

#endif  // ZUD_OFFLINE_SEARCH_SEARCH_PROCESSOR_H_
