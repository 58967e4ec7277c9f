// OfflineResourceProcessor: the processing side of an offline backend as the download code
// drives it: parameters, transactions, downloaded resource files, regions and deletion.
//
// Implementations serialise the operations themselves; callers may come from any thread.
#ifndef ZUD_OFFLINE_SEARCH_OFFLINE_RESOURCE_PROCESSOR_H_
#define ZUD_OFFLINE_SEARCH_OFFLINE_RESOURCE_PROCESSOR_H_

#include <cstdint>
#include <string>
#include <vector>

#include "proto/client/zud_offline_parameters.pb.h"
#include "util/status.h"
#include "util/statusor.h"

namespace zud {

class OfflineResourceProcessor {
 public:
  virtual ~OfflineResourceProcessor() = default;

  virtual void SetParameters(const OfflineLumoParametersProto& parameters) = 0;
  virtual Status TransactionBegin() = 0;
  virtual Status TransactionCommit() = 0;
  virtual Status ProcessResourceFile(const std::string& id, const std::string& path,
                                     const std::string& key, const std::string& verification) = 0;
  // The total stored size of the region's resources.
  virtual StatusOr<int64_t> OnRegionProcessed(const std::string& region,
                                              const std::vector<std::string>& resources) = 0;
  virtual Status DeleteRegion(const std::string& region) = 0;
  virtual Status DeleteResources(const std::vector<std::string>& ids) = 0;
  virtual Status OnProcessingFinished() = 0;
  virtual Status DeleteAllData() = 0;
  virtual StatusOr<bool> IsEmpty() = 0;
};

}  // namespace zud

#endif  // ZUD_OFFLINE_SEARCH_OFFLINE_RESOURCE_PROCESSOR_H_
