// End to end over the invented place set: its downloaded files stored by the search processor
// on temporary roots (distinct and shared), loaded by LoadSearchShards, and asked every kind of
// request. Expected answers come from the set's records.
#include <algorithm>
#include <cmath>
#include <map>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "gtest/gtest.h"
#include "offline/common/io/whole_file.h"
#include "offline/search/offline_searcher.h"
#include "offline/search/search_processor.h"
#include "offline/search/testing/invented_set.h"
#include "testing/temp_directory.h"
#include "offline/search/viewport/viewport_boost_model.h"
#include "util/geometry/s2latlng.h"

namespace zud {
namespace {

using ::lumo_zud_offline::common::RequestContext;
using ::lumo_zud_offline::search::WaypointRequestProto;
using ::lumo_zud_offline::search::WaypointResponseProto;

// Gives the id text that responses carry, with a zero first half: 255 becomes "0x0:0xff". Digits
// are lower case and unpadded, which matters because the tests compare ids as strings. The longest
// result is 6 characters of prefix, 16 digits and the terminator, 23 bytes, so the buffer cannot
// cut it short.
std::string IdText(uint64_t fingerprint) {
  char text[32];
  std::snprintf(text, sizeof text, "0x0:0x%llx", static_cast<unsigned long long>(fingerprint));
  return text;
}

// The set stored and loaded on one pair of roots.
class Loaded {
 public:
  // A constructor cannot return a status, so a failed step simply returns and leaves searcher_
  // null, which ok() reports. The steps build on each other: resource files are stored first, then
  // regions are marked with the ids of those files, then the cached places are added, and the
  // searchers load last from the processor's final descriptor.
  explicit Loaded(bool shared_root) {
    auto read = ReadInventedSet(ZUD_INVENTED_PLACES_PATH);
    if (!read.ok()) return;
    set_ = read.ValueOrDie();
    secure_ = dir_.PathOf("secure");
    // With a shared root both directory objects are opened on one path, so whatever the processor
    // writes to either of them ends up in the same place.
    bulk_ = shared_root ? secure_ : dir_.PathOf("bulk");
    std::filesystem::create_directories(secure_);
    std::filesystem::create_directories(bulk_);
    std::filesystem::create_directories(dir_.PathOf("downloads"));
    auto shards = BuildInventedShards(set_);
    if (!shards.ok()) return;
    SearchProcessor processor(NewLocalDirectory(secure_.c_str()),
                              NewLocalDirectory(bulk_.c_str()));
    if (!processor.LoadIndexDescriptor().ok()) return;
    for (const InventedDownload& d : InventedDownloads(shards.value())) {
      // ProcessResourceFile is given a path rather than bytes, so each download is first written
      // to its own file, named by its id.
      const std::string path = dir_.PathOf("downloads/" + d.id);
      if (!WriteFileAtomically(SystemCalls::Default(), path, d.bytes.data(), d.bytes.size())
               .ok() ||
          !processor.ProcessResourceFile(d.id, path, "", d.verification, {}).ok()) {
        return;
      }
    }
    for (const InventedRegionShard& s : shards.value()) {
      // The region's list names the shard's descriptor, its index and its feature sources, the
      // resources the region depends on.
      std::vector<std::string> ids = {s.shard.descriptor_id, s.shard.index_id};
      ids.insert(ids.end(), s.shard.feature_source_ids.begin(),
                 s.shard.feature_source_ids.end());
      if (!processor.MarkRegionProcessed(s.region, ids).ok()) return;
    }
    if (!processor.ProcessCachedPlacesData(InventedCachedPlaces(set_).SerializeAsString()).ok()) {
      return;
    }
    // Created only once storing has succeeded, so a non-null searcher_ means the whole set was
    // stored. The outcome of loading is kept apart in load_.
    searcher_ = std::make_unique<OfflineSearcher>(&tokenizer_, &cameras_, nullptr);
    load_ = LoadSearchShards(searcher_.get(), NewLocalDirectory(secure_.c_str()),
                             NewLocalDirectory(bulk_.c_str()), processor.descriptor());
    // The same roots once more, scored by the embedded viewport boost model.
    boosted_ = std::make_unique<OfflineSearcher>(&tokenizer_, &cameras_, &table_);
    boosted_load_ = LoadSearchShards(boosted_.get(), NewLocalDirectory(secure_.c_str()),
                                     NewLocalDirectory(bulk_.c_str()), processor.descriptor());
  }

  // The null check is needed beside the statuses: after an early return load_ and boosted_load_
  // are still default-constructed, and a default Status means success. boosted_ needs no check of
  // its own, since it is created whenever searcher_ is.
  bool ok() const { return searcher_ != nullptr && load_.ok() && boosted_load_.ok(); }
  OfflineSearcher& searcher() { return *searcher_; }
  OfflineSearcher& boosted() { return *boosted_; }
  const InventedSet& set() const { return set_; }

  // The response is returned even if the search failed. A caller that passes no `status` cannot
  // tell a failure from an empty answer, so such callers check the number of places.
  zud::VelkinSearchResponseProto Search(const std::string& query, Status* status = nullptr) {
    zud::VelkinSearchRequestProto request;
    request.set_query(query);
    zud::VelkinSearchResponseProto response;
    Status s = searcher_->Search(context_, request, &response, nullptr);
    if (status != nullptr) *status = std::move(s);
    return response;
  }

  // The place ids of the suggestions for `text` with the cursor at its end.
  std::vector<std::string> Suggest(const std::string& text) {
    zud::VelkinSuggestRequestProto request;
    request.set_query(text);
    zud::VelkinSuggestResponseProto response;
    std::vector<std::string> ids;
    // A failure gives one marker entry instead of an empty list, so that a failed assertion on the
    // ids shows which of the two happened.
    if (!searcher_->Suggest(context_, request, &response, nullptr).ok()) return {"<failed>"};
    for (const auto& entry : response.suggestion_contents().suggestion_entry()) {
      // An entry can name places in two ways, by a details request or inside an embedded search
      // response. Both are collected, in entry order, and an entry that has both adds to the list
      // twice.
      if (entry.has_velkin_place_details_request()) {
        ids.push_back(entry.velkin_place_details_request().place_id());
      }
      for (const auto& place : entry.velkin_search_response().places()) {
        ids.push_back(place.feature_id());
      }
    }
    return ids;
  }

  RequestContext& context() { return context_; }

 private:
  // Members are destroyed in reverse order of declaration, so the temporary directory outlives the
  // searchers that were loaded from it.
  TempDirectory dir_;
  InventedSet set_;
  std::string secure_;
  std::string bulk_;
  // Both searchers are given the addresses of the tokenizer, the camera builder or the boost
  // table, so these must stay declared before the searchers and thus be destroyed after them.
  QueryTokenizer tokenizer_;
  ResponseCameraBuilder cameras_;
  std::unique_ptr<OfflineSearcher> searcher_;
  Status load_;
  // Parsed during member initialisation, so the table is ready when the constructor body passes
  // its address to boosted_.
  ViewportBoostFunctionTable table_{ParseViewportBoostModel()};
  std::unique_ptr<OfflineSearcher> boosted_;
  Status boosted_load_;
  RequestContext context_;
};

// Runs each test on both root layouts; the parameter is true for the shared root. The two sets are
// built once for the suite and used by all its tests, so a test must not leave changes in a Loaded
// that later tests would notice.
class InventedSearchTest : public ::testing::TestWithParam<bool> {
 protected:
  static void SetUpTestSuite() {
    distinct_ = new Loaded(false);
    shared_ = new Loaded(true);
  }
  static void TearDownTestSuite() {
    delete distinct_;
    delete shared_;
  }
  Loaded& loaded() { return GetParam() ? *shared_ : *distinct_; }

  static Loaded* distinct_;
  static Loaded* shared_;
};

Loaded* InventedSearchTest::distinct_ = nullptr;
Loaded* InventedSearchTest::shared_ = nullptr;

// The kinds that are asked for by their own name. Kinds such as "range" and "house" are left out;
// house numbers have a test of their own.
bool Named(const InventedSetPlace& p) {
  return p.kind == "city" || p.kind == "district" || p.kind == "poi" || p.kind == "street" ||
         p.kind == "postal";
}

// Misses are gathered and reported after the loop, so one run lists all of them instead of
// stopping at the first. Just one place can come first for a name, so the test relies on names
// being distinct among the kinds asked.
TEST_P(InventedSearchTest, EveryPlaceComesFirstForItsExactName) {
  Loaded& l = loaded();
  ASSERT_TRUE(l.ok());
  int asked = 0;
  std::vector<std::string> misses;
  for (const InventedSetPlace& p : l.set().places) {
    if (!Named(p)) continue;
    ++asked;
    const auto response = l.Search(p.name);
    if (response.places_size() == 0 || response.places(0).feature_id() != IdText(p.fingerprint) ||
        response.places(0).title() != p.name) {
      misses.push_back(p.kind + " '" + p.name + "' got " +
                       (response.places_size() > 0 ? response.places(0).feature_id() +
                                                         " '" + response.places(0).title() + "'"
                                                   : std::string("nothing")));
    }
  }
  // Guards against passing on a set that is nearly empty or whose kinds no longer match Named().
  EXPECT_GT(asked, 1000);
  for (const std::string& m : misses) ADD_FAILURE() << m;
}


// The first code point of `text` and the number of code points.
std::pair<uint32_t, size_t> FirstRune(const std::string& text) {
  size_t count = 0;
  uint32_t first = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    // Bytes of the form 10xxxxxx continue a code point, so skipping them makes `count` the number
    // of lead bytes.
    if ((c & 0xC0) == 0x80) continue;
    if (count++ == 0) {
      // The lead byte gives the sequence length, and the mask keeps its payload bits: 0x1F for two
      // bytes, 0x0F for three, 0x07 for four. For the bytes CE B1 the length is 2, `first` starts
      // as 0x0E, and adding the six bits 0x31 gives 0x3B1. The bound on i + k keeps a truncated
      // sequence from reading past the end.
      const int length = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
      first = length == 1 ? c : c & (0x7F >> length);
      for (int k = 1; k < length && i + k < text.size(); ++k) {
        first = (first << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3F);
      }
    }
  }
  return {first, count};
}

// Judges a name by its first code point alone, so a mixed name counts under the script it starts
// with. Code points between the listed ranges give "other"; an empty name reads as code point 0
// and gives "latin".
std::string ScriptOf(const std::string& name) {
  const uint32_t c = FirstRune(name).first;
  if (c < 0x250) return c >= '0' && c <= '9' ? "digits" : "latin";
  if (c >= 0x370 && c < 0x400) return "greek";
  if (c >= 0x400 && c < 0x500) return "cyrillic";
  if (c >= 0x600 && c < 0x700) return "arabic";
  if (c >= 0xE00 && c < 0xE80) return "thai";
  if (c >= 0x30A0 && c < 0x3100) return "kana";
  if (c >= 0x4E00 && c < 0xA000) return "han";
  if (c >= 0xAC00 && c < 0xD7B0) return "hangul";
  return "other";
}

// `text` less its last code point.
std::string DropLastRune(const std::string& text) {
  // Steps back over continuation bytes to just after the lead byte, which substr then drops too.
  // For "a" followed by C3 A9 the end moves from 3 to 2 and one byte, "a", is kept. Cutting a
  // single byte instead would leave broken UTF-8. Empty text stays empty.
  size_t end = text.size();
  while (end > 0 && (static_cast<unsigned char>(text[end - 1]) & 0xC0) == 0x80) --end;
  return text.substr(0, end > 0 ? end - 1 : 0);
}

TEST_P(InventedSearchTest, SuggestsPlacesFromPrefixesInEveryScript) {
  Loaded& l = loaded();
  ASSERT_TRUE(l.ok());
  std::map<std::string, int> asked;
  for (const InventedSetPlace& p : l.set().places) {
    if (p.kind != "poi" && p.kind != "district") continue;
    const std::string script = ScriptOf(p.name);
    // Takes at most 12 names per script. Names shorter than three code points are skipped, so the
    // prefix asked for keeps at least two.
    if (asked[script] >= 12 || FirstRune(p.name).second < 3) continue;
    ++asked[script];
    const std::string prefix = DropLastRune(p.name);
    const std::vector<std::string> ids = l.Suggest(prefix);
    EXPECT_LE(ids.size(), 20u);
    // The place may stand anywhere among the suggestions, unlike in the exact-name test, since
    // other names can share the prefix.
    EXPECT_NE(std::find(ids.begin(), ids.end(), IdText(p.fingerprint)), ids.end())
        << script << " '" << prefix << "' of '" << p.name << "'";
  }
  for (const char* script :
       {"latin", "cyrillic", "greek", "arabic", "han", "kana", "hangul", "thai"}) {
    // operator[] yields 0 for a script that never came up, so a set lacking one of these scripts
    // fails here instead of passing with nothing asked.
    EXPECT_GT(asked[script], 0) << script;
  }
}

TEST_P(InventedSearchTest, SuggestCursorPastTheEndUsesTheWholeText) {
  Loaded& l = loaded();
  ASSERT_TRUE(l.ok());
  const InventedSetPlace* poi = nullptr;
  for (const InventedSetPlace& p : l.set().places) {
    // There is no break, so the last matching place is used.
    if (p.kind == "poi" && ScriptOf(p.name) == "greek") poi = &p;
  }
  ASSERT_NE(poi, nullptr);
  const std::string prefix = DropLastRune(poi->name);
  zud::VelkinSuggestRequestProto request;
  request.set_query(prefix);
  // The cursor is counted in code points. Greek letters take two bytes each in UTF-8, so a prefix
  // of six letters gives cursor 9, which is past the six code points yet inside the 12 bytes. A
  // cursor taken as a byte offset would cut the text and change the suggestions.
  request.set_cursor_position(static_cast<int32_t>(FirstRune(prefix).second + 3));
  zud::VelkinSuggestResponseProto past, at_end;
  ASSERT_TRUE(l.searcher().Suggest(l.context(), request, &past, nullptr).ok());
  request.clear_cursor_position();
  ASSERT_TRUE(l.searcher().Suggest(l.context(), request, &at_end, nullptr).ok());
  EXPECT_GT(at_end.suggestion_contents().suggestion_entry_size(), 0);
  // Compares the serialized responses, so the entries, their order and all their fields must
  // agree. The check before it keeps two empty answers from passing as equal.
  EXPECT_EQ(past.SerializeAsString(), at_end.SerializeAsString());
}

// The point `metres` along `line` (great circles between its points).
S2LatLng PointAlong(const std::vector<std::pair<double, double>>& line, double metres) {
  // Works in radians on a sphere, the unit GetDistance is read in, so the metres are divided by
  // the earth's radius once here.
  double left = metres / 6371010.0;
  for (size_t i = 1; i < line.size(); ++i) {
    const S2LatLng a = S2LatLng::FromDegrees(line[i - 1].first, line[i - 1].second);
    const S2LatLng b = S2LatLng::FromDegrees(line[i].first, line[i].second);
    const double step = a.GetDistance(b).radians();
    // Interpolates within the segment that contains the remaining distance: with segments of 100 m
    // and 50 m, 120 m leaves 20 m for the second, so f is 0.4. The last segment takes whatever is
    // left, and the clamp to 1 turns a distance beyond the line into its end point. A segment of
    // zero length gives f = 0 instead of a division by zero.
    if (left <= step || i + 1 == line.size()) {
      const double f = step > 0 ? std::min(1.0, left / step) : 0.0;
      return S2LatLng::FromDegrees(a.lat().degrees() + f * (b.lat().degrees() - a.lat().degrees()),
                                   a.lng().degrees() + f * (b.lng().degrees() - a.lng().degrees()));
    }
    left -= step;
  }
  // Reached just for a line of a single point, because the last segment always returns. The line
  // must not be empty.
  return S2LatLng::FromDegrees(line[0].first, line[0].second);
}

double MetresBetween(const S2LatLng& a, const zud::VelkinPlaceProto& place) {
  const S2LatLng b =
      S2LatLng::FromDegrees(place.location().lat_degrees(), place.location().lng_degrees());
  return a.GetDistance(b).radians() * 6371010.0;
}

// For each chosen range two numbers are searched: one with a recorded point, and one whose
// position must be worked out from the range's line. The expected point is computed here from the
// records, independently of the searcher.
TEST_P(InventedSearchTest, PlacesHouseNumbersWhereTheRecordsInterpolateThem) {
  Loaded& l = loaded();
  ASSERT_TRUE(l.ok());
  int asked = 0;
  for (const InventedSetPlace& range : l.set().places) {
    if (range.kind != "range" || asked >= 40) continue;
    const InventedSetPlace* street = l.set().Find(range.street);
    ASSERT_NE(street, nullptr);
    bool house_there = false;
    for (const InventedSetPlace& h : l.set().places) {
      // A range is passed over if its street also has house records, so that the range is the
      // record that decides the answer.
      house_there |= h.kind == "house" && h.street == street->fingerprint;
    }
    if (house_there) continue;
    ++asked;
    // A known number sits at its point; another is placed along the street's line.
    const auto& [known, at] = *range.known.begin();
    // Steps by two from the low end, which keeps the number on the same odd or even side as `low`,
    // and passes over numbers with recorded points. With low 10 and 12 known, n becomes 14. The
    // range needs a free number up to `high` for the expected point to lie properly on the line.
    int32_t n = range.low + 2;
    while (range.known.count(n) != 0) n += 2;
    double length = 0;
    for (size_t i = 1; i < range.line.size(); ++i) {
      length += S2LatLng::FromDegrees(range.line[i - 1].first, range.line[i - 1].second)
                    .GetDistance(S2LatLng::FromDegrees(range.line[i].first, range.line[i].second))
                    .radians() *
                6371010.0;
    }
    // The share of the range gives the share of the length: for a line of 200 m with low 10, high
    // 30 and n 12, the point lies 200 * 2 / 20 = 20 m along. The length is rounded to whole metres
    // first, and being a double it keeps the division from truncating. `high` must differ from
    // `low`.
    const S2LatLng expected =
        PointAlong(range.line, std::round(length) * (n - range.low) / (range.high - range.low));
    for (const auto& [number, where] :
         std::vector<std::pair<int32_t, S2LatLng>>{
             {known, S2LatLng::FromDegrees(at.first, at.second)}, {n, expected}}) {
      const std::string query = std::to_string(number) + " " + street->name;
      const auto response = l.Search(query);
      ASSERT_GT(response.places_size(), 0) << query;
      // Allows 3 m, which leaves room for rounding in the stored geometry and in the length. The
      // title is not compared, just shown on failure.
      EXPECT_LT(MetresBetween(where, response.places(0)), 3.0)
          << query << ": " << response.places(0).title();
    }
  }
  EXPECT_GT(asked, 10);
}

TEST_P(InventedSearchTest, FindsPostalPlacesByZipPlusFour) {
  Loaded& l = loaded();
  ASSERT_TRUE(l.ok());
  int asked = 0;
  for (const InventedSetPlace& p : l.set().places) {
    if (p.plus4.empty()) continue;
    ++asked;
    // The four extra digits follow the name after a space, and the answer must still be the postal
    // place itself.
    const auto response = l.Search(p.name + " " + p.plus4);
    ASSERT_GT(response.places_size(), 0) << p.name << " " << p.plus4;
    EXPECT_EQ(response.places(0).feature_id(), IdText(p.fingerprint)) << p.name << " " << p.plus4;
  }
  EXPECT_GT(asked, 5);
}

TEST_P(InventedSearchTest, CompleteCachedPlaceMatchIsTheOnlyResult) {
  Loaded& l = loaded();
  ASSERT_TRUE(l.ok());
  // Checked first so that cached places which were not loaded show up as such, not as a series of
  // wrong result counts below.
  ASSERT_NE(l.searcher().cached_places(), nullptr);
  int asked = 0;
  for (const InventedSetPlace& p : l.set().places) {
    if (!p.cached) continue;
    ++asked;
    const auto response = l.Search(p.name);
    // Exactly one result is required, which is stricter than the exact-name test, where further
    // places may follow the first.
    ASSERT_EQ(response.places_size(), 1) << p.name;
    EXPECT_EQ(response.places(0).feature_id(), IdText(p.fingerprint));
  }
  EXPECT_GT(asked, 5);
}

TEST_P(InventedSearchTest, CoordinateQueriesAndLocationDetails) {
  Loaded& l = loaded();
  ASSERT_TRUE(l.ok());
  const auto response = l.Search("48.1, 11.5");
  ASSERT_EQ(response.places_size(), 1);
  EXPECT_FALSE(response.has_more_results());
  // With a single result the camera of the whole response must be the camera of that place, field
  // for field.
  EXPECT_EQ(response.camera().SerializeAsString(), response.places(0).camera().SerializeAsString());
  EXPECT_NEAR(response.places(0).location().lat_degrees(), 48.1, 1e-9);
  EXPECT_NEAR(response.places(0).location().lng_degrees(), 11.5, 1e-9);

  // Answered before any member is touched: a searcher that never loaded answers it too.
  QueryTokenizer tokenizer;
  ResponseCameraBuilder cameras;
  OfflineSearcher unloaded(&tokenizer, &cameras, nullptr);
  zud::VelkinSearchRequestProto request;
  request.set_query("48.1, 11.5");
  zud::VelkinSearchResponseProto again;
  // The debug output is the last argument, which the other searches here leave null. It must show
  // that the one result came from reading the query as a coordinate.
  lumo_zud_offline::search::DebugDataProto debug;
  ASSERT_TRUE(unloaded.Search(l.context(), request, &again, &debug).ok());
  EXPECT_EQ(again.SerializeAsString(), response.SerializeAsString());
  ASSERT_EQ(debug.places_size(), 1);
  EXPECT_TRUE(debug.places(0).is_coordinate());

  zud::VelkinLocationDetailsRequestProto location;
  location.mutable_location()->set_lat_degrees(48.1);
  location.mutable_location()->set_lng_degrees(11.5);
  zud::VelkinLocationDetailsResponseProto details;
  ASSERT_TRUE(l.searcher().GetLocationDetails(l.context(), location, &details).ok());
  EXPECT_NEAR(details.place().location().lat_degrees(), 48.1, 1e-9);
  EXPECT_NEAR(details.place().location().lng_degrees(), 11.5, 1e-9);
}

TEST_P(InventedSearchTest, PlaceDetails) {
  Loaded& l = loaded();
  ASSERT_TRUE(l.ok());
  const InventedSetPlace* poi = nullptr;
  for (const InventedSetPlace& p : l.set().places) {
    // A place outside the cached set is used, so the cached copy of a place cannot be what
    // answers.
    if (p.kind == "poi" && !p.cached) poi = &p;
  }
  ASSERT_NE(poi, nullptr);
  struct Case {
    std::string id;
    std::string query;
    int code;  // -1: OK
    bool found;
  };
  // In the second row substr(4) removes "0x0:", so the id becomes "0x7:" plus the same
  // fingerprint. It must find the same place, which shows that the second half of an id decides
  // the match.
  const Case cases[] = {
      {IdText(poi->fingerprint), "", -1, true},
      {"0x7:" + IdText(poi->fingerprint).substr(4), "", -1, true},
      // An unknown fingerprint ends the lookup: the query text is not searched.
      {"0x0:0x1", poi->name, -1, false},
      // Fingerprint 0: the query is searched for a result of id "0x0:0x0", which none has.
      {"0x0:0x0", poi->name, -1, false},
      {"0x0:0x0", "48.1, 11.5", -1, true},
      {"", poi->name, kCodeFailure, false},
      {"0x0:", "", kCodeFailure, false},
  };
  for (const Case& c : cases) {
    zud::VelkinPlaceDetailsRequestProto request;
    if (!c.id.empty()) request.set_place_id(c.id);
    if (!c.query.empty()) request.set_query(c.query);
    zud::VelkinPlaceDetailsResponseProto response;
    const Status status = l.searcher().GetPlaceDetails(l.context(), request, &response);
    SCOPED_TRACE(c.id + " / " + c.query);
    if (c.code < 0) {
      ASSERT_TRUE(status.ok()) << status.ToString();
    } else {
      ASSERT_FALSE(status.ok());
      EXPECT_EQ(status.canonical_code(), c.code);
      EXPECT_EQ(status.logged_code(), 0);
    }
    // Checked for failures as well: a failed request must leave no place in the response. The rows
    // that are OK yet find nothing show that an unknown place is not an error here.
    EXPECT_EQ(response.has_place(), c.found);
    // The coordinate row is found too, but its place is not the poi, so the id is compared just
    // for rows without a query.
    if (c.found && c.query.empty()) {
      EXPECT_EQ(response.place().feature_id(), IdText(poi->fingerprint));
    }
  }
}

TEST_P(InventedSearchTest, ResolvesWaypoints) {
  Loaded& l = loaded();
  ASSERT_TRUE(l.ok());
  const InventedSetPlace* poi = nullptr;
  for (const InventedSetPlace& p : l.set().places) {
    if (p.kind == "poi" && !p.cached && ScriptOf(p.name) == "hangul") poi = &p;
  }
  ASSERT_NE(poi, nullptr);
  auto resolve = [&](const WaypointRequestProto& request, WaypointResponseProto* response) {
    return l.searcher().ResolveWaypoints(l.context(), request, response);
  };
  // Distance on the ground from the poi's recorded position, so that results are judged by where
  // they lie instead of by their text.
  auto metres = [&](const WaypointResponseProto::Place& place) {
    return S2LatLng::FromDegrees(poi->lat, poi->lng)
               .GetDistance(S2LatLng::FromDegrees(place.lat_lng().lat_degrees(),
                                                  place.lat_lng().lng_degrees()))
               .radians() *
           6371010.0;
  };
  {
    WaypointRequestProto request;
    request.set_feature_id(IdText(poi->fingerprint));
    WaypointResponseProto response;
    ASSERT_TRUE(resolve(request, &response).ok());
    // An id names one place, so exactly one comes back. The name search below may return up to
    // ten, of which the first must be the poi.
    ASSERT_EQ(response.places_size(), 1);
    EXPECT_FALSE(response.places(0).title().empty());
    EXPECT_LT(metres(response.places(0)), 1.0);
  }
  {
    WaypointRequestProto request;
    request.mutable_search_query()->set_query(poi->name);
    WaypointResponseProto response;
    ASSERT_TRUE(resolve(request, &response).ok());
    ASSERT_GT(response.places_size(), 0);
    EXPECT_LE(response.places_size(), 10);
    EXPECT_LT(metres(response.places(0)), 1.0);
  }
  {
    WaypointRequestProto request;
    request.mutable_search_query()->set_query("48.1, 11.5");
    WaypointResponseProto response;
    ASSERT_TRUE(resolve(request, &response).ok());
    ASSERT_EQ(response.places_size(), 1);
    EXPECT_NEAR(response.places(0).lat_lng().lat_degrees(), 48.1, 1e-9);
    EXPECT_NEAR(response.places(0).lat_lng().lng_degrees(), 11.5, 1e-9);
    EXPECT_FALSE(response.places(0).title().empty());
  }
  for (const char* id : {"0x0:0x1", "bad"}) {
    WaypointRequestProto request;
    request.set_feature_id(id);
    WaypointResponseProto response;
    const Status status = resolve(request, &response);
    ASSERT_FALSE(status.ok()) << id;  // unknown and no search query, or unparsable
    EXPECT_EQ(status.canonical_code(), kCodeFailure);
    EXPECT_EQ(status.logged_code(), 0);
    EXPECT_EQ(response.places_size(), 0);
  }
}

TEST_P(InventedSearchTest, BadQueriesAnswerOkWithoutResultsOrFail) {
  Loaded& l = loaded();
  ASSERT_TRUE(l.ok());
  std::string hundred;
  for (int i = 0; i < 100; ++i) hundred += "main ";
  // Covers text that is empty, one huge word, malformed UTF-8, very many words, separators alone,
  // and signs with little or nothing after them. The malformed case has stray bytes, a lead byte
  // followed by a space, and an end in the middle of a three-byte sequence.
  const std::string cases[] = {
      "",
      std::string(1 << 20, 'x'),
      std::string("\xff\xfe\x80 \xc3 ma\xe2\x82"),
      hundred,
      std::string(100000, '#'),
      "-5 main st",
      "+",
  };
  for (const std::string& text : cases) {
    // Just the first 20 bytes go into the trace, since one of the cases is a mebibyte long; the
    // size tells the cases apart.
    SCOPED_TRACE(text.substr(0, 20) + " (" + std::to_string(text.size()) + " bytes)");
    // Two outcomes pass: success with no results at all, or a plain kCodeFailure with logged code
    // 0. Success with results fails the test, as does another error code. The same rule is applied
    // to search, suggest and waypoints.
    auto acceptable = [](const Status& status, int results) {
      if (status.ok()) return results == 0;
      return status.canonical_code() == kCodeFailure && status.logged_code() == 0;
    };
    Status status;
    const auto search = l.Search(text, &status);
    EXPECT_TRUE(acceptable(status, search.places_size()));
    zud::VelkinSuggestRequestProto suggest;
    suggest.set_query(text);
    zud::VelkinSuggestResponseProto suggestions;
    status = l.searcher().Suggest(l.context(), suggest, &suggestions, nullptr);
    EXPECT_TRUE(acceptable(status, suggestions.suggestion_contents().suggestion_entry_size()));
    WaypointRequestProto waypoint;
    waypoint.mutable_search_query()->set_query(text);
    WaypointResponseProto waypoints;
    status = l.searcher().ResolveWaypoints(l.context(), waypoint, &waypoints);
    EXPECT_TRUE(acceptable(status, waypoints.places_size()));
  }
}

TEST_P(InventedSearchTest, CategoryQueriesPreferTheUsersSurroundingsAndTheMapView) {
  Loaded& l = loaded();
  ASSERT_TRUE(l.ok());
  int asked = 0;
  for (const InventedSetPlace& p : l.set().places) {
    // Takes places whose single category is "cafe", at most six, and puts both the user and the
    // map view at each one in turn.
    if (p.categories != std::vector<std::string>{"cafe"} || asked >= 6) continue;
    ++asked;
    // A fresh context per place, because l.context() is shared by the suite and a location or flag
    // set there would carry over to other tests.
    RequestContext context;
    context.set_field_6(true);  // category readings
    auto* at = context.mutable_location()->mutable_latlng();
    // Positions are in units of 1e-7 degrees: 48.1 becomes 481000000. Rounding matters because the
    // product can fall just below the whole number and a cast alone would truncate it. Even 180
    // degrees gives 1800000000, which fits an int32.
    at->set_latitude_e7(static_cast<int32_t>(std::lround(p.lat * 1e7)));
    at->set_longitude_e7(static_cast<int32_t>(std::lround(p.lng * 1e7)));
    zud::VelkinSearchRequestProto request;
    request.set_query("cafe");
    auto* camera = request.mutable_camera();
    camera->mutable_location()->set_lat_degrees(p.lat);
    camera->mutable_location()->set_lng_degrees(p.lng);
    camera->mutable_location()->set_altitude(800);
    camera->mutable_size()->set_width(1080);
    camera->mutable_size()->set_height(1920);
    camera->set_field_of_view(30);
    for (OfflineSearcher* searcher : {&l.searcher(), &l.boosted()}) {
      zud::VelkinSearchResponseProto response;
      ASSERT_TRUE(searcher->Search(context, request, &response, nullptr).ok());
      ASSERT_GT(response.places_size(), 0);
      // Both searchers must find something, but the cafe at the user's own position is required to
      // come first just for the searcher given the boost table.
      if (searcher == &l.boosted()) {
        EXPECT_EQ(response.places(0).feature_id(), IdText(p.fingerprint)) << p.name;
      }
    }
  }
  EXPECT_GT(asked, 3);
}

// Bool() runs the suite for false and true, and the lambda puts the root layout into the test
// names in place of a bare index.
INSTANTIATE_TEST_SUITE_P(Roots, InventedSearchTest, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "Shared" : "Distinct"; });

}  // namespace
}  // namespace zud
