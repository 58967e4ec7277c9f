// OfflineSearchFacade: the object behind the Java handle of the offline search. It owns the
// SearchProcessor, which keeps the downloaded data on disk, and the OfflineSearchController,
// which answers requests over the loaded index, and keeps them consistent: every processing
// step runs under one processing lock, and every step that changes what a search may see ends
// by loading the index again into the controller.
//
// The Java handle is the facade's address, and the routing natives read that same handle as the
// route engine's WaypointLookup: WaypointLookup is therefore the facade's first base (at the
// object's own address), and its operations forward to the controller.
//
// Thread-safety: processing operations take the processing lock for their whole run; search
// operations never take it (the controller serialises them). Lock order: the processing lock,
// then the controller's.
#ifndef ZUD_OFFLINE_SEARCH_OFFLINE_SEARCH_FACADE_H_
#define ZUD_OFFLINE_SEARCH_OFFLINE_SEARCH_FACADE_H_

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "base/port/mutex.h"
#include "base/thread_annotations.h"
#include "offline/common/io/system_calls.h"
#include "offline/routing/engine/waypoint_lookup.h"
#include "offline/search/offline_resource_processor.h"
#include "offline/search/offline_search_controller.h"
#include "offline/search/search_processor.h"

namespace zud {

class OfflineSearchFacade : public WaypointLookup, public OfflineResourceProcessor {
 public:
  using RequestContext = lumo_zud_offline::common::RequestContext;

  // The search objects over the two roots, with the descriptor loaded and the first searcher
  // installed. Each root is created when both paths are given; when either cannot be, both
  // are treated as empty (processing then answers detail 3000). Every failure met is appended
  // to `problems`, in order. Start-up deletes data only for a descriptor that was read whole
  // and does not parse; any other failure keeps every file, and requests then meet the
  // unavailable searcher until a later step loads the index. Never null.
  static std::unique_ptr<OfflineSearchFacade> Create(
      const std::string& secure_path, const std::string& bulk_path,
      std::vector<std::string>* problems,
      OfflineSearchController::SearcherLoader loader = OfflineSearchController::OfflineIndexLoader(),
      SystemCalls::Holder* holder = SystemCalls::Default());

  OfflineSearchFacade(std::string secure_path, std::string bulk_path,
                      std::unique_ptr<SearchProcessor> processor,
                      std::unique_ptr<OfflineSearchController> controller);
  OfflineSearchFacade(const OfflineSearchFacade&) = delete;
  OfflineSearchFacade& operator=(const OfflineSearchFacade&) = delete;
  ~OfflineSearchFacade() override;

  // Search operations: the controller's, unchanged.
  virtual Status Suggest(const RequestContext& context, const VelkinSuggestRequestProto& request,
                         VelkinSuggestResponseProto* response);
  virtual Status Search(const RequestContext& context, const VelkinSearchRequestProto& request,
                        VelkinSearchResponseProto* response);
  virtual Status GetPlaceDetails(const RequestContext& context,
                                 const VelkinPlaceDetailsRequestProto& request,
                                 VelkinPlaceDetailsResponseProto* response);
  virtual Status GetLocationDetails(const RequestContext& context,
                                    const VelkinLocationDetailsRequestProto& request,
                                    VelkinLocationDetailsResponseProto* response);
  virtual Status ResolveWaypoints(const RequestContext& context,
                                  const directions::VelkinDirectionsRequestProto& request,
                                  directions::VelkinDirectionsResponseProto* response,
                                  lumo_zud_offline::routing::InternalDirectionsRequestData* internal);

  // WaypointLookup, through the controller.
  Status LookupWaypoints(const RequestContext& context,
                         const directions::VelkinDirectionsRequestProto& request,
                         directions::VelkinDirectionsResponseProto* response,
                         lumo_zud_offline::routing::InternalDirectionsRequestData* internal) override;
  void AnnotateSubElementTracking(const std::string& tracking_text,
                                  const lumo_velkin::LoggingParams& logging,
                                  directions::DirectionsResponse* response, int* counter) override;

  // OfflineResourceProcessor. Steps that change what a search may see (a region processed or
  // deleted, processing finished, all data deleted) re-initialise the search when they
  // succeed, and then answer the re-initialisation's status. DeleteResources does not.
  void SetParameters(const OfflineLumoParametersProto& parameters) override;
  Status TransactionBegin() override;
  Status TransactionCommit() override;
  // Status(kCodeFailure, 0) before any SetParameters.
  Status ProcessResourceFile(const std::string& id, const std::string& path,
                             const std::string& key, const std::string& verification) override;
  StatusOr<int64_t> OnRegionProcessed(const std::string& region,
                                      const std::vector<std::string>& resources) override;
  Status DeleteRegion(const std::string& region) override;
  Status DeleteResources(const std::vector<std::string>& ids) override;
  Status OnProcessingFinished() override;
  // Drops the searcher over the old shards first (re-initialising on two empty roots), then
  // deletes the stored data; the search stays empty until the next re-initialising step.
  Status DeleteAllData() override;
  StatusOr<bool> IsEmpty() override;

  // The processor operations of the natives, each under the processing lock.
  Status ProcessResourceFileWith(const std::string& id, const std::string& path,
                                 const std::string& key, const std::string& verification,
                                 const OfflineSearchParameters& parameters);
  // Cached places stored or deleted, then the search re-initialised on success.
  Status ProcessCachedPlacesData(const std::string& bytes);
  Status DeleteCachedPlacesData();
  bool HasActiveRegions();
  std::string LogOfflineState(bool verbose);

  OfflineSearchController* controller() { return controller_.get(); }

 private:
  // Reads "index_descriptor" of the secure root (when both paths are given and it exists)
  // and hands both roots and it to the controller. A descriptor that cannot be read or parsed
  // is returned and leaves the controller as it was.
  Status InitializeSearchFromIndexDescriptor(const std::string& secure_path,
                                             const std::string& bulk_path)
      ZUD_REQUIRES(processing_mu_);
  // `step` on success becomes the re-initialisation's status.
  Status Reinitialize(Status step) ZUD_REQUIRES(processing_mu_);
  // The descriptor load and first search initialisation of Create.
  Status LoadAtStart(bool* descriptor_corrupt);

  const std::string secure_path_;
  const std::string bulk_path_;
  Mutex processing_mu_;
  std::unique_ptr<SearchProcessor> processor_ ZUD_PT_GUARDED_BY(processing_mu_);
  std::unique_ptr<OfflineSearchParameters> parameters_ ZUD_GUARDED_BY(processing_mu_);
  std::unique_ptr<OfflineSearchController> controller_;
};

}  // namespace zud

#endif  // ZUD_OFFLINE_SEARCH_OFFLINE_SEARCH_FACADE_H_
