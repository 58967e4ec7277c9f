// The library's load-time steps in their one fixed order. Each step makes a subsystem create
// its process-wide objects now instead of on first use; a subsystem that gains such objects
// adds its step to kSteps at its place in the order.
//
// The steps run from a constructor of the first priority open to programs (101), so they come
// before the dynamic initialisers of every other source file of the library (among them the
// per-file initialisers of the generated messages, which then find their work done). A step
// may therefore use only objects that are constant-initialised or created on first use.
#include "lib/static_init/static_init.h"

#include <iterator>

#include "crypto/cpu_caps.h"
#include "imagery/viewer/jni/swig_runtime.h"
#include "learning/wharle/buffer_pool.h"
#include "learning/wharle/eight_bit_products.h"
#include "learning/wharle/image_classifier.h"
#include "learning/wharle/registry.h"
#include "map/geometry/extruded_roads.h"
#include "offline/routing/describer/language_rules.h"
#include "offline/routing/describer/no_break_space.h"
#include "offline/routing/matcher/matcher_angles.h"
#include "offline/routing/store/road_graph_index_globals.h"
#include "offline/search/query/char_fold_map.h"
#include "proto/client/fennock_feature.pb.h"
#include "proto/client/geom.pb.h"
#include "proto/client/offline_api_protos.pb.h"
#include "proto/client/portable_rect_proto.pb.h"
#include "proto/client/tile_coordinate.pb.h"
#include "proto/client/viewportboost.pb.h"
#include "proto/client/zud_details.pb.h"
#include "proto/client/zud_offline_parameters.pb.h"
#include "proto/client/zud_suggest.pb.h"
#include "proto/engine/wharle.pb.h"
#include "proto/mesh/quillmesh.pb.h"
#include "proto/paint/paint_protos.pb.h"
#include "proto/photo/metadataservice.pb.h"
#include "proto/routing/describer.pb.h"
#include "proto/routing/routile_polyline.pb.h"
#include "proto/routing/routing.pb.h"
#include "proto/routing/trip_update_token.pb.h"
#include "proto/search/search_api_protos.pb.h"
#include "proto/search/word_constraints.pb.h"
#include "tokenizer/lang_util.h"
#include "tokenizer/query_syntax_tokenizer.h"
#include "tokenizer/url_prefixes.h"

namespace zud {
namespace {

struct Step {
  const char* name;
  void (*run)();
};

// Message file initialisers run the initialisers of their imports first, so together these
// steps build the default instances of every message file.
constexpr Step kSteps[] = {
    {"default instances of lumo_util.TileCoordinateProto",
     &::InitDefaults_proto_client_tile_coordinate_proto},
    {"default instances of lumo.quality.scoring.viewport",
     &::InitDefaults_proto_client_viewportboost_proto},
    {"default instances of fennock.FeatureProto", &::InitDefaults_proto_client_fennock_feature_proto},
    {"default instances of fennock.RectProto and fennock.PointProto",
     &::InitDefaults_proto_client_portable_rect_proto_proto},
    {"default instances of corvid.GuidanceEnum and corvid.StepEnum",
     &::InitDefaults_proto_routing_describer_proto},
    {"default instances of the location and place details",
     &::InitDefaults_proto_client_zud_details_proto},
    {"default instances of corvid.routile_polyline.LatLngProto",
     &::InitDefaults_proto_routing_routile_polyline_proto},
    {"default instances of lumo_zud_offline.OfflineBackingObject and its file",
     &::InitDefaults_proto_client_offline_api_protos_proto},
    {"default instances of the directions, search, suggest and parameters messages",
     [] {
       ::InitDefaults_proto_client_zud_suggest_proto();
       ::InitDefaults_proto_client_zud_offline_parameters_proto();
     }},
    {"cryptography capability probe", &crypto_cpu_caps_init},
    {"default instances of the routing data",
     [] {
       ::InitDefaults_proto_routing_trip_update_token_proto();
       ::InitDefaults_proto_routing_routing_proto();
     }},
    {"tokenizer recursive mutex", [] { SegmentationMutex(); }},
    {"default instances of the search cache messages",
     &::InitDefaults_proto_search_search_api_protos_proto},
    {"tokenizer LangUtilHooks and extension getters", [] { LangUtilHooks::Get(); }},
    {"default instances of the search constraint messages",
     &::InitDefaults_proto_search_word_constraints_proto},
    {"default instances of the 3D mesh tile messages",
     &::InitDefaults_proto_mesh_quillmesh_proto},
    {"route describer country rules", [] { GetDescriberCountryRules(); }},
    {"default instances of the paint messages", &::InitDefaults_proto_paint_paint_protos_proto},
    {"route search constants", &InitMatcherAngles},
    {"road-graph index globals", [] { GetRoadGraphIndexGlobals(); }},
    {"imagery viewer generated-API globals",
     &::geo_imagery_viewer_lib_render::jni::InitViewerApiGlobals},
    {"default instances of the photo metadata service messages",
     &::InitDefaults_proto_photo_metadataservice_proto},
    {"default instances of lumo_shared.geom", &::InitDefaults_proto_client_geom_proto},
    {"tokenizer constant records and URL prefix sets",
     [] {
       QueryOrToken();
       QueryTagToken();
       UrlSchemes();
       UrlHostPrefixes();
     }},
    {"character folding map", [] { CharFoldMap::Get(); }},
    {"no-break space pattern", [] { NoBreakSpacePattern(); }},
    {"default instances of calyxen.wharle and the buffer-pool mutex",
     [] {
       ::InitDefaults_proto_engine_wharle_proto();
       wharle::BufferPoolMutex();
     }},
    {"neural-network layer factories",
     [] {
       wharle::RegisterLayerFactories();
       wharle::InstallEightBitProducts();
     }},
    {"image classifier state", [] { wharle::ProcessImageClassifier(); }},
    {"geometry utility constants", [] { GetGeometryUtilConstants(); }},
};

// Constant-initialised, so it is usable before any constructor of this library has run.
struct StepLog {
  const char* names[std::size(kSteps)];
  size_t count;
};
StepLog step_log;

[[gnu::constructor(101)]] void RunLoadSteps() {
  for (const Step& step : kSteps) {
    step.run();
    step_log.names[step_log.count++] = step.name;
  }
}

}  // namespace
}  // namespace zud

extern "C" const char* const* ZudTestingStaticInitSteps(size_t* count) {
  *count = zud::step_log.count;
  return zud::step_log.names;
}

extern "C" int64_t ZudTestingCharFold(uint32_t code_point) {
  std::optional<uint32_t> folded = zud::CharFoldMap::Get().Find(code_point);
  return folded.has_value() ? static_cast<int64_t>(*folded) : -1;
}

extern "C" void ZudTestingCharFoldShape(size_t* entries, size_t* buckets) {
  const zud::CharFoldMap& map = zud::CharFoldMap::Get();
  *entries = map.size();
  *buckets = map.bucket_count();
}

extern "C" uint32_t ZudTestingCryptoCaps() { return zud::crypto_cpu_caps; }
