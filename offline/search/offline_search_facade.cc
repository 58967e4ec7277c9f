/*
 * Wires the offline search over a secure and a bulk root, and keeps what is stored on disk in step
 * with what requests can find. Create makes the roots, builds the processor and the controller,
 * and runs the first load; its failures become problem texts, not a missing facade. Later, a
 * processing step changes the files through the processor under the processing lock, and
 * Reinitialize then reads the descriptor back from disk and hands it to the controller. Requests
 * bypass all this and go straight to the controller. The two sides share no directory objects,
 * only the paths.
 */
#include "offline/search/offline_search_facade.h"

#include <utility>

#include "offline/common/io/local_directory.h"
#include "offline/search/index_descriptor_store.h"
#include "offline/search/viewport/viewport_boost_model.h"

namespace zud {
namespace {

// These texts reach the Java side in the answer of the init native, and the start test compares
// the bulk one word for word.
constexpr char kSecureRootProblem[] =
    "Unable to create the secure root directory. Processor will not be able function nor save "
    "any state.";
constexpr char kBulkRootProblem[] =
    "Unable to create the bulk root directory. Processor will not be able function nor save any "
    "state.";

// Null is how the processor is told that it has no root; the controller instead gets a directory
// object even for an empty path.
std::unique_ptr<LocalDirectory> DirectoryOrNull(const std::string& path,
                                                SystemCalls::Holder* holder) {
  if (path.empty()) return nullptr;
  return std::make_unique<LocalDirectory>(path, holder);
}

}  // namespace

std::unique_ptr<OfflineSearchFacade> OfflineSearchFacade::Create(
    const std::string& secure_path, const std::string& bulk_path,
    std::vector<std::string>* problems, OfflineSearchController::SearcherLoader loader,
    SystemCalls::Holder* holder) {
  // Working copies, because a root that cannot be made clears both. The facade keeps these copies,
  // so every later re-initialisation sees the cleared paths too.
  std::string secure = secure_path;
  std::string bulk = bulk_path;
  // With just one path given nothing is created here, and no descriptor is read later either,
  // since that also needs both paths.
  if (!secure.empty() && !bulk.empty()) {
    const bool secure_made = LocalDirectory(secure, holder).CreateDirectory("");
    if (!secure_made) problems->push_back(kSecureRootProblem);
    // Tried even when the secure root failed, so one start can report both problems, the secure
    // one first.
    const bool bulk_made = LocalDirectory(bulk, holder).CreateDirectory("");
    if (!bulk_made) problems->push_back(kBulkRootProblem);
    // Half a store is treated as none. If the secure root is made but a plain file sits at the
    // bulk path, there is one problem, both paths become empty and the processor gets two nulls;
    // the new secure directory stays on disk.
    if (!secure_made || !bulk_made) {
      secure.clear();
      bulk.clear();
    }
  }
  auto processor = std::make_unique<SearchProcessor>(DirectoryOrNull(secure, holder),
                                                     DirectoryOrNull(bulk, holder), holder);
  auto controller = std::make_unique<OfflineSearchController>(
      std::make_unique<QueryTokenizer>(), std::make_unique<ResponseCameraBuilder>(),
      std::make_unique<ViewportBoostFunctionTable>(ParseViewportBoostModel()), std::move(loader));
  auto facade = std::make_unique<OfflineSearchFacade>(secure, bulk, std::move(processor),
                                                      std::move(controller));
  bool descriptor_corrupt = false;
  Status outcome = facade->LoadAtStart(&descriptor_corrupt);
  if (!outcome.ok()) {
    // LoadAtStart has released the processing lock by now; DeleteAllData takes it itself, so this
    // choice cannot move inside that method.
    if (descriptor_corrupt) {
      // Its bytes were all read and are no descriptor: nothing stored can be found again.
      facade->DeleteAllData();
    } else {
      // A file that could not be read may read on a later try: keep everything.
      facade->controller()->ServeUnavailableUntilLoaded();
    }
    problems->push_back(outcome.error());
  }
  return facade;
}

OfflineSearchFacade::OfflineSearchFacade(std::string secure_path, std::string bulk_path,
                                         std::unique_ptr<SearchProcessor> processor,
                                         std::unique_ptr<OfflineSearchController> controller)
    : secure_path_(std::move(secure_path)),
      bulk_path_(std::move(bulk_path)),
      processor_(std::move(processor)),
      controller_(std::move(controller)) {}

OfflineSearchFacade::~OfflineSearchFacade() = default;

// Loads the descriptor twice: into the processor, then through the search initialisation, which
// runs even if the first load failed. The flag comes from the processor's load alone. A descriptor
// that parses but names a missing shard therefore gives an OK load, a false flag and a failed
// initialisation, and Create keeps the files.
Status OfflineSearchFacade::LoadAtStart(bool* descriptor_corrupt) {
  MutexLock lock(&processing_mu_);
  Status loaded = processor_->LoadIndexDescriptor();
  *descriptor_corrupt = !loaded.ok() && !processor_->descriptor_unreadable();
  Status initialized = InitializeSearchFromIndexDescriptor(secure_path_, bulk_path_);
  // The initialisation's error wins when both failed; the processor's own error is returned only
  // if the search came up.
  if (!initialized.ok()) return initialized;
  return loaded;
}

// Takes no processing lock, so a request need not wait for a resource file being processed. The
// same holds for the forwards below; code added to them must not touch processor_ or parameters_
// without that lock.
Status OfflineSearchFacade::Suggest(const RequestContext& context,
                                    const VelkinSuggestRequestProto& request,
                                    VelkinSuggestResponseProto* response) {
  return controller_->Suggest(context, request, response);
}

Status OfflineSearchFacade::Search(const RequestContext& context,
                                   const VelkinSearchRequestProto& request,
                                   VelkinSearchResponseProto* response) {
  return controller_->Search(context, request, response);
}

Status OfflineSearchFacade::GetPlaceDetails(const RequestContext& context,
                                            const VelkinPlaceDetailsRequestProto& request,
                                            VelkinPlaceDetailsResponseProto* response) {
  return controller_->GetPlaceDetails(context, request, response);
}

Status OfflineSearchFacade::GetLocationDetails(const RequestContext& context,
                                               const VelkinLocationDetailsRequestProto& request,
                                               VelkinLocationDetailsResponseProto* response) {
  return controller_->GetLocationDetails(context, request, response);
}

Status OfflineSearchFacade::ResolveWaypoints(
    const RequestContext& context, const directions::VelkinDirectionsRequestProto& request,
    directions::VelkinDirectionsResponseProto* response,
    lumo_zud_offline::routing::InternalDirectionsRequestData* internal) {
  return controller_->ResolveWaypoints(context, request, response, internal);
}

Status OfflineSearchFacade::LookupWaypoints(
    const RequestContext& context, const directions::VelkinDirectionsRequestProto& request,
    directions::VelkinDirectionsResponseProto* response,
    lumo_zud_offline::routing::InternalDirectionsRequestData* internal) {
  return controller_->LookupWaypoints(context, request, response, internal);
}

void OfflineSearchFacade::AnnotateSubElementTracking(const std::string& tracking_text,
                                                     const lumo_velkin::LoggingParams& logging,
                                                     directions::DirectionsResponse* response,
                                                     int* counter) {
  controller_->AnnotateSubElementTracking(tracking_text, logging, response, counter);
}

// Takes the paths as arguments, not from the members, so that DeleteAllData can pass two empty
// ones and unload the search.
Status OfflineSearchFacade::InitializeSearchFromIndexDescriptor(const std::string& secure_path,
                                                                const std::string& bulk_path) {
  std::unique_ptr<LocalDirectory> secure = NewLocalDirectory(secure_path.c_str());
  std::unique_ptr<LocalDirectory> bulk = NewLocalDirectory(bulk_path.c_str());
  IndexDescriptorProto descriptor;
  // A missing file is not an error: a fresh store goes on with the empty descriptor and loads zero
  // shards. A file that exists but fails to read returns from inside the macro, before Initialize
  // is reached.
  if (!secure_path.empty() && !bulk_path.empty() && secure->Exists(kIndexDescriptorFileName)) {
    ZUD_ASSIGN_OR_RETURN(descriptor, ReadIndexDescriptor(kIndexDescriptorFileName, secure.get(),
                                                         ResourceKeyInfo()));
  }
  // Ownership of both directories moves to the controller, which is why each call builds a new
  // pair. The read above has to come first, as it still uses `secure`.
  return controller_->Initialize(std::move(secure), std::move(bulk), descriptor);
}

// The caller's step has already run when this is entered, as it is the argument. After a failed
// step the search stays on the index it had. A failure returned here can also mean that the step
// was done and only the reload failed.
Status OfflineSearchFacade::Reinitialize(Status step) {
  if (!step.ok()) return step;
  return InitializeSearchFromIndexDescriptor(secure_path_, bulk_path_);
}

void OfflineSearchFacade::SetParameters(const OfflineLumoParametersProto& parameters) {
  MutexLock lock(&processing_mu_);
  // An unset field reads as its default message, so parameters_ is non-null after any call, even
  // one with empty parameters.
  parameters_ = std::make_unique<OfflineSearchParameters>(parameters.offline_search_parameters());
}

// Waits for a running step to end, then answers OK. The lock is not held between begin and commit,
// so other steps can run in between.
Status OfflineSearchFacade::TransactionBegin() {
  MutexLock lock(&processing_mu_);
  return Status();
}

Status OfflineSearchFacade::TransactionCommit() {
  MutexLock lock(&processing_mu_);
  return Status();
}

Status OfflineSearchFacade::ProcessResourceFile(const std::string& id, const std::string& path,
                                                const std::string& key,
                                                const std::string& verification) {
  MutexLock lock(&processing_mu_);
  if (parameters_ == nullptr) return Status(kCodeFailure, 0);
  return processor_->ProcessResourceFile(id, path, key, verification, *parameters_);
}

StatusOr<int64_t> OfflineSearchFacade::OnRegionProcessed(
    const std::string& region, const std::vector<std::string>& resources) {
  MutexLock lock(&processing_mu_);
  ZUD_ASSIGN_OR_RETURN(const int64_t bytes, processor_->MarkRegionProcessed(region, resources));
  // If the reload fails, its status replaces the byte count, although the region is already marked
  // as processed.
  ZUD_RETURN_IF_ERROR(InitializeSearchFromIndexDescriptor(secure_path_, bulk_path_));
  return bytes;
}

Status OfflineSearchFacade::DeleteRegion(const std::string& region) {
  MutexLock lock(&processing_mu_);
  return Reinitialize(processor_->DeleteRegion(region));
}

Status OfflineSearchFacade::DeleteResources(const std::vector<std::string>& ids) {
  MutexLock lock(&processing_mu_);
  return processor_->DeleteResources(ids);
}

Status OfflineSearchFacade::OnProcessingFinished() {
  MutexLock lock(&processing_mu_);
  return Reinitialize(processor_->OnProcessingFinished());
}

Status OfflineSearchFacade::DeleteAllData() {
  MutexLock lock(&processing_mu_);
  // The searcher over the old shards must be gone before their files are.
  InitializeSearchFromIndexDescriptor(std::string(), std::string());
  return processor_->DeleteAllData();
}

StatusOr<bool> OfflineSearchFacade::IsEmpty() {
  MutexLock lock(&processing_mu_);
  return processor_->IsEmpty();
}

// Uses the parameters of this one call; those kept by SetParameters are neither needed, read nor
// changed.
Status OfflineSearchFacade::ProcessResourceFileWith(const std::string& id,
                                                    const std::string& path,
                                                    const std::string& key,
                                                    const std::string& verification,
                                                    const OfflineSearchParameters& parameters) {
  MutexLock lock(&processing_mu_);
  return processor_->ProcessResourceFile(id, path, key, verification, parameters);
}

Status OfflineSearchFacade::ProcessCachedPlacesData(const std::string& bytes) {
  MutexLock lock(&processing_mu_);
  return Reinitialize(processor_->ProcessCachedPlacesData(bytes));
}

Status OfflineSearchFacade::DeleteCachedPlacesData() {
  MutexLock lock(&processing_mu_);
  return Reinitialize(processor_->DeleteCachedPlacesData());
}

bool OfflineSearchFacade::HasActiveRegions() {
  MutexLock lock(&processing_mu_);
  return processor_->HasActiveRegions();
}

std::string OfflineSearchFacade::LogOfflineState(bool verbose) {
  MutexLock lock(&processing_mu_);
  return processor_->LogOfflineState(verbose);
}

}  // namespace zud
