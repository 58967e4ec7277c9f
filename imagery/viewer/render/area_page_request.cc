/*
 * Turns the bytes of one page answer into a checked, searchable page and reads vertices from it.
 * TakeAnswer first walks the serialized bytes to count entries and objects, then takes the objects
 * from the optional budget, and only then parses and builds the id index and the token areas. Both
 * lists point at strings inside the parsed response, so they are valid only as long as it is. The
 * readers that take a vertex number check it against VertexCount, which is 0 without a response.
 */
#include "imagery/viewer/render/area_page_request.h"

#include <algorithm>
#include <limits>
#include <set>
#include <string_view>

#include "imagery/viewer/render/area_lookup_counter.h"
#include "imagery/viewer/render/wire_walk.h"
#include "serialization/coded_input_stream.h"
#include "serialization/wire_format_lite.h"

namespace geo_imagery_viewer_lib_render {

double Distance(const Vector3d& a, const Vector3d& b) {
  return Norm(Subtract(LngLatAltToWorld(a.x, a.y, a.z), LngLatAltToWorld(b.x, b.y, b.z)));
}

bool Contains(const PageBounds& bounds, double longitude, double latitude) {
  ++AreaLookupCounter();
  return bounds[0] <= longitude && longitude <= bounds[2] && bounds[1] <= latitude &&
         latitude <= bounds[3];
}

PageBounds BoundsOf(const geo_photo_service::LatLngRectangle& area) {
  return {area.low_corner().longitude(), area.low_corner().latitude(),
          area.high_corner().longitude(), area.high_corner().latitude()};
}

namespace {

// The first token of each distinct area, in token order.
std::vector<std::pair<PageBounds, const std::string*>> TokenAreasOf(
    const geo_photo_service::AreaConnectivityResponse& response) {
  std::vector<std::pair<PageBounds, const std::string*>> areas;
  std::set<PageBounds> seen;
  for (const auto& token : response.continuation_tokens()) {
    const PageBounds bounds = BoundsOf(token.area());
    // The set remembers the bounds already listed, so 1,000 tokens for one area add a single
    // entry. The stored pointer refers into the response, which must outlive the list.
    if (seen.insert(bounds).second) areas.emplace_back(bounds, &token.token());
  }
  return areas;
}

// The entries of an answer that cost memory by their number.
struct AnswerCounts {
  int64_t vertices = 0;
  int64_t neighbourNumbers = 0;
  int64_t tokens = 0;
  int64_t targetTexts = 0;

  bool WithinLimits() const {
    return vertices <= kMaxAreaVertices && neighbourNumbers <= kMaxAreaNeighbourNumbers &&
           tokens <= kMaxAreaTokens && targetTexts <= kMaxAreaTargetTexts;
  }
};

// Counts the entries of a serialized AreaConnectivityResponse, every occurrence of a field
// (the parser merges repeated sub-messages and appends their entries) and both forms of the
// neighbour numbers. False on bytes the parser refuses too.
bool CountAnswer(const char* data, int size, AnswerCounts* counts) {
  using Wire = zud::WireFormatLite;
  constexpr uint32_t kGraph = Wire::MakeTag(2, Wire::WIRETYPE_LENGTH_DELIMITED);
  constexpr uint32_t kToken = Wire::MakeTag(3, Wire::WIRETYPE_LENGTH_DELIMITED);
  constexpr uint32_t kVertex = Wire::MakeTag(2, Wire::WIRETYPE_LENGTH_DELIMITED);
  constexpr uint32_t kTarget = Wire::MakeTag(1, Wire::WIRETYPE_LENGTH_DELIMITED);
  // Field 2 of a vertex may arrive as single varints or as a packed run, hence two tags. Equal
  // tags such as kGraph and kVertex do not clash, as each is compared only at its own level of
  // nesting.
  constexpr uint32_t kNumber = Wire::MakeTag(2, Wire::WIRETYPE_VARINT);
  constexpr uint32_t kPackedNumbers = Wire::MakeTag(2, Wire::WIRETYPE_LENGTH_DELIMITED);
  constexpr uint32_t kDescription = Wire::MakeTag(4, Wire::WIRETYPE_LENGTH_DELIMITED);
  constexpr uint32_t kText = Wire::MakeTag(3, Wire::WIRETYPE_LENGTH_DELIMITED);
  zud::CodedInputStream in(reinterpret_cast<const uint8_t*>(data), size);
  const auto skip = [&in](uint32_t tag) { return Wire::SkipField(&in, tag); };
  const auto description = [&](uint32_t tag) {
    if (tag == kText) ++counts->targetTexts;
    return skip(tag);
  };
  const auto target = [&](uint32_t tag) {
    return tag == kDescription ? WalkMessageField(in, description) : skip(tag);
  };
  const auto vertex = [&](uint32_t tag) {
    // The single form counts one number and goes on to skip its value; the packed form has to be
    // read to learn how many numbers it holds.
    if (tag == kNumber) ++counts->neighbourNumbers;
    if (tag == kPackedNumbers) return CountPackedVarints(in, &counts->neighbourNumbers);
    return tag == kTarget ? WalkMessageField(in, target) : skip(tag);
  };
  const auto graph = [&](uint32_t tag) {
    if (tag != kVertex) return skip(tag);
    ++counts->vertices;
    return WalkMessageField(in, vertex);
  };
  return WalkFields(in, [&](uint32_t tag) {
    if (tag == kToken) ++counts->tokens;
    return tag == kGraph ? WalkMessageField(in, graph) : skip(tag);
  });
}

}  // namespace

static_assert(kMaxAreaAnswerBytes <= std::numeric_limits<int>::max(), "the parser takes an int");

AreaPageRequest::~AreaPageRequest() {
  // Once detached no answer can arrive: the objects taken are final.
  DetachFromContainer();
  // objects stays 0 unless an answer was accepted, so a failed page gives back nothing here:
  // TakeAnswer has already returned what it took.
  if (budget_ != nullptr) budget_->GiveBack(objects);
}

void AreaPageRequest::OnSuccess(const char* data, int64_t length) {
  MoveIfPending(state, [&] { return TakeAnswer(data, length); });
}

int32_t AreaPageRequest::TakeAnswer(const char* data, int64_t length) {
  // Counted before anything is built: a refused answer allocates nothing.
  AnswerCounts counts;
  int64_t answerObjects = 0;
  // The order of the tests matters: the length is bounded before it is narrowed to int, and the
  // budget is asked last, so that a failure in an earlier test leaves nothing taken.
  const bool usable =
      data != nullptr && length > 0 && length <= kMaxAreaAnswerBytes &&
      CountAnswer(data, static_cast<int>(length), &counts) && counts.WithinLimits() &&
      CountMessageObjects(std::string_view(data, static_cast<size_t>(length)), &answerObjects) &&
      answerObjects <= kMaxAreaObjects && (budget_ == nullptr || budget_->TryTake(answerObjects));
  std::unique_ptr<geo_photo_service::AreaConnectivityResponse> parsed;
  if (usable) parsed = std::make_unique<geo_photo_service::AreaConnectivityResponse>();
  if (!usable || !parsed->ParseFromArray(data, static_cast<int>(length)) ||
      !parsed->has_graph()) {
    // usable is true only once TryTake has succeeded, so this returns exactly what was taken when
    // the parse fails or finds no graph.
    if (usable && budget_ != nullptr) budget_->GiveBack(answerObjects);
    vertexIndex.clear();
    tokenAreas.clear();
    response.reset();
    return kRequestFailed;
  }
  // Pointers into the parsed message save copies of the ids. They survive the move into response,
  // because moving the unique_ptr leaves the message where it is.
  std::vector<std::pair<const std::string*, int32_t>> index;
  const geo_photo_service::AreaConnectivityResponse::ConnectivityGraph& graph = parsed->graph();
  index.reserve(graph.vertices_size());
  for (int k = 0; k < graph.vertices_size(); ++k) {
    index.emplace_back(&graph.vertices(k).target().image_key().id(), k);
  }
  // Ties on the id go to the lower vertex number, which makes FindVertex return the first vertex
  // of a repeated id. For vertices c, a, b the sorted index is (a, 1), (b, 2), (c, 0).
  std::sort(index.begin(), index.end(), [](const auto& a, const auto& b) {
    if (*a.first != *b.first) return *a.first < *b.first;
    return a.second < b.second;
  });
  vertexIndex = std::move(index);
  objects = answerObjects;
  tokenAreas = TokenAreasOf(*parsed);
  response = std::move(parsed);
  return kRequestAnswered;
}

int32_t AreaPageRequest::FindVertex(const api::PhotoId& id) const {
  ++AreaLookupCounter();
  const std::string& key = id.GetId();
  const auto it = std::lower_bound(
      vertexIndex.begin(), vertexIndex.end(), key,
      [](const std::pair<const std::string*, int32_t>& entry, const std::string& wanted) {
        return *entry.first < wanted;
      });
  // lower_bound gives the first entry not below the key, which may be another id or the end; an
  // empty index ends here too.
  if (it == vertexIndex.end() || *it->first != key) return -1;
  return it->second;
}

int32_t AreaPageRequest::VertexCount() const {
  return response == nullptr ? 0 : response->graph().vertices_size();
}

int32_t AreaPageRequest::OwnVertexCount() const {
  if (response == nullptr) return 0;
  // The count comes from the answer and may be out of range: with three vertices, -3 becomes 0 and
  // 99 becomes 3.
  return std::clamp(response->owned_vertex_count(), 0, VertexCount());
}

int32_t AreaPageRequest::FindOwnVertex(const api::PhotoId& id) const {
  const int32_t k = FindVertex(id);
  // The page's own vertices are its lowest numbers: with two own vertices out of three, number 1
  // is returned and number 2 gives -1.
  return k >= 0 && k < OwnVertexCount() ? k : -1;
}

PhotoTarget AreaPageRequest::VertexTarget(int64_t k) const {
  // k is compared as 64 bits, so the cast to int below cannot wrap a large number onto a real
  // vertex.
  if (k < 0 || k >= VertexCount()) return PhotoTarget();
  const geo_photo_service::Target& target =
      response->graph().vertices(static_cast<int>(k)).target();
  PhotoTarget out;
  out.longitude = target.location().lat_lng().longitude();
  out.latitude = target.location().lat_lng().latitude();
  out.altitude = target.location().elevation().altitude();
  out.id = api::PhotoId::FromImageKey(target.image_key());
  return out;
}

Vector3d AreaPageRequest::VertexPosition(int64_t k) const {
  if (k < 0 || k >= VertexCount()) return {0, 0, -kEarthRadiusMeters};
  const geo_photo_service::LocationInfo& location =
      response->graph().vertices(static_cast<int>(k)).target().location();
  return {location.lat_lng().longitude(), location.lat_lng().latitude(),
          location.elevation().altitude()};
}

const std::string& AreaPageRequest::VertexPhotoId(int64_t k) const {
  // The default instance has static lifetime, so the returned reference stays valid although no
  // vertex was named.
  if (k < 0 || k >= VertexCount()) return geo_photo_service::ImageKey::default_instance().id();
  return api::PhotoId::IdOfImageKey(
      response->graph().vertices(static_cast<int>(k)).target().image_key());
}

std::vector<int32_t> AreaPageRequest::Neighbors(int32_t k) const {
  std::vector<int32_t> out;
  if (k < 0 || k >= VertexCount()) return out;
  const auto& vertex = response->graph().vertices(k);
  const uint32_t count = static_cast<uint32_t>(VertexCount());
  // (number, place in the list) of the numbers that name a vertex; a number at or above the
  // vertex count names none.
  std::vector<std::pair<int32_t, int>> listed;
  for (int i = 0; i < vertex.neighbor_indices_size(); ++i) {
    // The unsigned comparison also drops numbers above the int32 range, which the cast would
    // otherwise turn negative.
    const uint32_t m = vertex.neighbor_indices(i);
    if (m < count) listed.emplace_back(static_cast<int32_t>(m), i);
  }
  // Keep the first place of each number, then restore the listed order.
  std::sort(listed.begin(), listed.end());
  // The pair sort puts equal numbers side by side, earliest place first, and unique keeps the
  // first of each run. With three vertices, the list 2, 1, 2, 9, 1, 2, 0 loses the 9 and leaves
  // (0, 6), (1, 1), (2, 0), which the sort by place turns into 2, 1, 0.
  listed.erase(std::unique(listed.begin(), listed.end(),
                           [](const auto& a, const auto& b) { return a.first == b.first; }),
               listed.end());
  std::sort(listed.begin(), listed.end(),
            [](const auto& a, const auto& b) { return a.second < b.second; });
  out.reserve(listed.size());
  for (const auto& [m, place] : listed) out.push_back(m);
  return out;
}

}  // namespace geo_imagery_viewer_lib_render
