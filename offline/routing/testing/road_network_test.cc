/*
 * Checks generated road networks by sending them through the routing store and reading them back
 * with separate decoders. A network comes from MakeGrid, MakeRandomGeometric or ParseAsciiMap, is
 * cut into cells by TileNetwork, and is then written directly, packed as resource files or reroute
 * tiles, or printed as an edge list. What comes back is compared with the network itself, often as
 * a multiset so that lost and doubled arcs both show. A StoreDir gives a test its own directory
 * and is declared before the stores and indexes that use it, so that it is removed after they are
 * gone.
 */
#include "offline/routing/testing/road_network.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <map>
#include <set>
#include <string>

#include "offline/common/io/cipher_factories.h"
#include "offline/common/io/fault_injecting_system_calls.h"
#include "offline/common/io/resource_reader.h"
#include "offline/routing/store/columnar_payload.h"
#include "offline/routing/store/road_graph_index.h"
#include "offline/routing/store/slice_oracle.h"
#include "proto/routing/routing_store_names.h"
#include "util/coding/prefix_varint.h"

namespace zud {
namespace roadnet {
namespace {

// Binary mode keeps the bytes unchanged. A file that cannot be opened gives an empty string, not
// an error.
std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// The system calls with "/dev/urandom" replaced by a file of fixed bytes.
class FixedRandomCalls : public FaultInjectingSystemCalls {
 public:
  explicit FixedRandomCalls(std::string path) : path_(std::move(path)) {
    // The stream is a temporary, closed at the end of this statement, so all 64 bytes are on disk
    // before open() can hand the file out. The object owns the file and unlinks it in its
    // destructor.
    std::ofstream(path_, std::ios::binary) << std::string(64, '\x2A');
  }
  ~FixedRandomCalls() override { ::unlink(path_.c_str()); }
  // The match is on the exact path; other paths pass through unchanged. Each open starts again at
  // the first byte, so two stores built one after the other draw the same values.
  int open(const char* path, int flags) override {
    return FaultInjectingSystemCalls::open(
        std::strcmp(path, "/dev/urandom") == 0 ? path_.c_str() : path, flags);
  }

 private:
  std::string path_;
};

// Owns a fresh temporary directory for the length of a test. Anything holding files open in it
// should be declared later, so that it is destroyed first.
class StoreDir {
 public:
  StoreDir() {
    path_ = ::testing::TempDir() + "/road_network_XXXXXX";
    // mkdtemp replaces the six X characters in place, which is why it gets the string's own
    // buffer. On failure the path is left empty.
    if (mkdtemp(path_.data()) == nullptr) path_.clear();
  }
  ~StoreDir() {
    // rmdir succeeds only on an empty directory, so the files go first. This also clears up files
    // left behind when an ASSERT ends a test early.
    for (const auto& [name, bytes] : Files()) ::unlink((path_ + "/" + name).c_str());
    ::rmdir(path_.c_str());
  }
  const std::string& path() const { return path_; }
  // Takes a snapshot of the directory as file name to contents. Names are relative, so that stores
  // in different directories can be compared with a plain map comparison.
  std::map<std::string, std::string> Files() const {
    std::map<std::string, std::string> files;
    ScanDirectory(SystemCalls::Default(), path_, [&](const std::string& p) {
      // Drops the directory and its slash: with the path "/tmp/d", "/tmp/d/x.data" becomes
      // "x.data".
      files[p.substr(path_.size() + 1)] = ReadFile(p);
      return true;
    });
    return files;
  }

 private:
  std::string path_;
};

// Writes the 8 by 3000 grid of seed 42 at tile level 12 as dataset version 5, and returns the
// resulting files. The holder decides which system calls the store sees, which lets a caller fix
// the random bytes.
std::map<std::string, std::string> WriteGridStore(const StoreDir& dir, SystemCalls::Holder* holder) {
  RoadGraphIndexOwner owner;
  owner.metadata_directory = dir.path();
  owner.data_directory = dir.path();
  owner.holder = holder;
  RoutingDataStore store(dir.path(), true, &owner);
  // EXPECT is used because ASSERT returns without a value and so does not compile in a function
  // that returns one.
  EXPECT_TRUE(WriteStore(MakeGrid(8, 3000, 42), 12, 5, &store).ok());
  // The result is built before the locals are destroyed, so the snapshot is taken while the store
  // is still open.
  return dir.Files();
}

TEST(RoadNetworkTest, SameSeedGivesIdenticalFiles) {
  EXPECT_EQ(EdgeList(MakeGrid(6, 3000, 7)), EdgeList(MakeGrid(6, 3000, 7)));
  // A changed seed has to change the edge list; otherwise the equality above would hold even for a
  // generator that ignores its seed.
  EXPECT_NE(EdgeList(MakeGrid(6, 3000, 7)), EdgeList(MakeGrid(6, 3000, 8)));
  // Bytes read from /dev/urandom would differ from run to run, so both stores read them from the
  // fixed file. The object is declared before the holder that points to it.
  FixedRandomCalls calls(::testing::TempDir() + "/fixed_random");
  SystemCalls::Holder holder{&calls};
  StoreDir first, second;
  const auto a = WriteGridStore(first, &holder);
  const auto b = WriteGridStore(second, &holder);
  // Guards the comparison below, which two empty directories would also pass.
  EXPECT_GT(a.size(), 3u);
  EXPECT_EQ(a, b);
}

TEST(RoadNetworkTest, GeneratedStoreOpensAndHoldsEverySlice) {
  StoreDir dir;
  const auto files = WriteGridStore(dir, SystemCalls::Default());
  RoadGraphIndexOwner owner;
  owner.metadata_directory = dir.path();
  owner.data_directory = dir.path();
  std::shared_ptr<RoadGraphIndex> index;
  // ASSERT, since the index is dereferenced right after and stays null if opening fails.
  ASSERT_TRUE(OpenRoadGraphIndex(&owner, &index).ok());
  int cells = 0;
  ASSERT_TRUE(index->ForEachCellEntryAll([&](const auto&, const auto& header) {
    ++cells;
    EXPECT_EQ(header.slice_size(), 2);
    for (const auto& slice : header.slice()) {
      // A slice names its file by position in the header's own list, and the file on disk adds the
      // "rgraph-" prefix and the ".data" suffix to that entry.
      const std::string name = "rgraph-" + header.data_file_name(slice.file_index()) + ".data";
      EXPECT_TRUE(files.count(name)) << name;
      EXPECT_TRUE(OpenSliceWithOracles(header, slice, files.at(name)).has_value());
    }
    return true;
  }).ok());
  // Tiling the same network again gives the number of cells to expect. The check below makes sure
  // that the grid spans several tiles, so that a store with a single cell cannot pass.
  EXPECT_EQ(cells, static_cast<int>(TileNetwork(MakeGrid(8, 3000, 42), 12, 5).size()));
  EXPECT_GT(cells, 1);
  lumo_zud_offline::routing::DatasetEntry dataset;
  ASSERT_TRUE(index->GetDataset(5, &dataset).ok());
  EXPECT_EQ(dataset.tile_level(), 12);
}

// Every arc of the network appears once in the routiles, with its cost and, after resolving
// external references, its target.
TEST(RoadNetworkTest, RoutilesHoldEveryArcOnce) {
  const RoadNetwork network = MakeGrid(8, 3000, 42);
  const std::vector<TiledCell> cells = TileNetwork(network, 12, 5);
  // Finds a cell by its tile's x and y, which is how an external reference names the neighbouring
  // tile.
  std::map<std::pair<int32_t, int32_t>, const TiledCell*> by_tile;
  for (const TiledCell& cell : cells) {
    by_tile[{cell.key.cell_id().x(), cell.key.cell_id().y()}] = &cell;
  }
  std::multiset<std::tuple<int, int, int32_t>> found;
  for (const TiledCell& cell : cells) {
    const corvid::Routile& routile = cell.cell.routile(0);
    // The number of segments in the cell, which is also the border between the two kinds of target
    // index: lower ones are segments of this cell, the rest count into its external references.
    // With 10 segments, index 7 is the local segment 7 and index 12 is external reference 2.
    const int local = cell.cell.cell_header().field_3();
    ASSERT_EQ(routile.segment_size(), local);
    for (int i = 0; i < routile.node_size(); ++i) {
      for (const corvid::RoutileArc& arc : routile.node(i).outgoing_arc()) {
        int target;
        if (arc.target_index() < local) {
          target = cell.segment_ids[arc.target_index()];
        } else {
          const corvid::RoutileExternalRef& ref = routile.external_ref(arc.target_index() - local);
          const TiledCell* other = by_tile.at({ref.cell_id().x(), ref.cell_id().y()});
          // The reference's index is local to the other cell, so that cell's own segment_ids turns
          // it back into a network id.
          target = other->segment_ids.at(ref.index());
        }
        // Node i stands for segment i of the cell, so the same position gives the arc's source. A
        // multiset keeps an arc stored twice as two entries, which a set would hide.
        found.insert({cell.segment_ids[i], target, arc.cost()});
      }
    }
  }
  std::multiset<std::tuple<int, int, int32_t>> expected;
  for (const Arc& arc : Arcs(network)) expected.insert({arc.from_segment, arc.to_segment, arc.cost});
  EXPECT_EQ(found, expected);
  // The edge list names every segment and arc once.
  const std::string edges = EdgeList(network);
  size_t arc_lines = 0;
  // The leading newline ties the match to the start of a line, so "arc " inside another line is
  // not counted.
  for (size_t at = edges.find("\narc "); at != std::string::npos; at = edges.find("\narc ", at + 1)) {
    ++arc_lines;
  }
  EXPECT_EQ(arc_lines, expected.size());
}

// The key and slice count of every stored cell, and the stored datasets, of the store in
// `dir`.
std::map<std::string, int> StoredCells(const StoreDir& dir, std::string* datasets) {
  RoadGraphIndexOwner owner;
  owner.metadata_directory = dir.path();
  owner.data_directory = dir.path();
  std::shared_ptr<RoadGraphIndex> index;
  EXPECT_TRUE(OpenRoadGraphIndex(&owner, &index).ok());
  std::map<std::string, int> cells;
  // Keys are serialized to serve as map keys. The value is just the slice count, so two stores can
  // be equal here while their slice bytes differ, as they may when the payloads arrived in
  // different forms.
  EXPECT_TRUE(index->ForEachCellEntryAll([&cells](const auto& key, const auto& header) {
    cells[key.SerializeAsString()] = header.slice_size();
    return true;
  }).ok());
  datasets->clear();
  // Entries are joined in the order the index gives them, so comparing two results also compares
  // that order.
  index->ForEachDataset([datasets](const auto& entry) {
    *datasets += entry.SerializeAsString();
    return true;
  });
  return cells;
}

TEST(RoadNetworkTest, ResourceFilesGiveTheSameStore) {
  // The reference store is written straight from the network. Its block ends before StoredCells
  // opens the directory, so the store is closed by then.
  const RoadNetwork network = MakeRandomGeometric(120, 3, 20000, 9);
  StoreDir direct;
  {
    RoadGraphIndexOwner owner;
    owner.metadata_directory = direct.path();
    owner.data_directory = direct.path();
    RoutingDataStore store(direct.path(), true, &owner);
    ASSERT_TRUE(WriteStore(network, 12, 5, &store).ok());
  }
  std::string direct_datasets;
  const std::map<std::string, int> expected = StoredCells(direct, &direct_datasets);
  // More than one cell is needed for the comparison to say anything about how cells are spread
  // over resources.
  ASSERT_GT(expected.size(), 1u);

  struct Form {
    const char* name;
    PayloadCompression compression;
    bool enciphered;
    bool columnar;
  } forms[] = {{"plain", PayloadCompression::kNone, false, false},
               {"xz", PayloadCompression::kXz, false, false},
               {"zlib, enciphered", PayloadCompression::kZlib, true, false},
               {"xz, columnar", PayloadCompression::kXz, false, true}};
  // Packs the same network in each form, processes the resources into a new store and expects the
  // cells and datasets of the reference store. Compression, enciphering and the columnar layout
  // must therefore leave no trace in what StoredCells reports.
  for (const Form& form : forms) {
    ResourceFileSpec spec;
    spec.compression = form.compression;
    if (form.enciphered) {
      spec.key = "fedcba9876543210";
      spec.nonce = std::string(12, '\x05');
    }
    const std::vector<GeneratedResource> resources = MakeResources(network, 12, 5, 2, spec, form.columnar);
    StoreDir dir;
    RoadGraphIndexOwner owner;
    owner.metadata_directory = dir.path();
    owner.data_directory = dir.path();
    RoutingDataStore store(dir.path(), true, &owner);
    ASSERT_TRUE(store.BeginTransaction().ok());
    const std::string path = dir.path() + "/download.bin";
    for (const GeneratedResource& resource : resources) {
      // The temporary stream is flushed and closed at the end of the statement, before the reader
      // opens the path. The one path is reused for each resource.
      std::ofstream(path, std::ios::binary) << resource.file.bytes;
      // The file reads back as exactly the generated message.
      std::unique_ptr<ResourceReader> reader =
          ResourceReader::Create(path, spec.key, resource.file.verification);
      std::string content;
      const void* data;
      int size;
      while (reader->Next(&data, &size)) content.append(static_cast<const char*>(data), size);
      ASSERT_TRUE(reader->status().ok()) << form.name;
      // The reader undoes the file's outer form but leaves the columnar layout in place, so that
      // is decoded here before the comparison. The store is given the file itself and has to do
      // both steps on its own.
      if (form.columnar) {
        std::string decoded;
        ASSERT_TRUE(DecodeColumnarPayload(content, &decoded)) << form.name;
        content.swap(decoded);
      }
      EXPECT_EQ(content, resource.resource.SerializeAsString()) << form.name;
      ASSERT_TRUE(store.ProcessRoutingResource(resource.identifier, path, spec.key,
                                               resource.file.verification)
                      .ok())
          << form.name;
      ::unlink(path.c_str());
    }
    // The commit comes before StoredCells opens a second view of the directory, while this store
    // is still alive.
    ASSERT_TRUE(store.CommitTransaction().ok()) << form.name;
    std::string datasets;
    EXPECT_EQ(StoredCells(dir, &datasets), expected) << form.name;
    EXPECT_EQ(datasets, direct_datasets) << form.name;
  }
}

// Opens a reroute tile's payload with zlib, liblzma, the counter-mode decrypter and the
// columnar decoder, as the reroute tile store reads it.
std::optional<std::string> OpenPayload(const corvid::RoadGraphTileProto::EncodedPayload& payload,
                                       const std::string& key) {
  // Works on a copy and undoes the layers from the outside in: decryption, decompression, then the
  // columnar layout. Each step needs the plain output of the one before, and a failure in one of
  // them gives nullopt.
  std::string bytes = payload.data();
  if (payload.encryption() == corvid::PAYLOAD_ENCRYPTION_AES_GCM) {
    // GCM encrypts in counter mode, so a counter-mode decrypter can recover the bytes. It runs
    // from offset 0 over the whole payload and writes back into the same buffer.
    auto decrypter = CreateCtrDecrypter(key, payload.encryption_parameters());
    if (!decrypter.ok() || !decrypter.value()
                                ->Transform(0, bytes.size(), bytes.size(), bytes.data(),
                                            bytes.data())
                                .ok()) {
      return std::nullopt;
    }
  }
  if (payload.compression() != corvid::PAYLOAD_COMPRESSION_NONE) {
    // The slice oracle expects a stored slice, so the payload is dressed up as one that covers the
    // whole buffer, with a blank header. Compression other than xz is passed on as deflate.
    lumo_zud_offline::routing::RCellHeader header;
    lumo_zud_offline::routing::RCellSliceProto slice;
    slice.set_start_offset(0);
    slice.set_end_offset(bytes.size());
    slice.set_compression(payload.compression() == corvid::PAYLOAD_COMPRESSION_XZ
                              ? lumo_zud_offline::routing::SLICE_COMPRESSION_XZ
                              : lumo_zud_offline::routing::SLICE_COMPRESSION_DEFLATE);
    slice.set_uncompressed_size(payload.uncompressed_size());
    std::optional<std::string> plain = OpenSliceWithOracles(header, slice, bytes);
    if (!plain.has_value()) return std::nullopt;
    bytes = *plain;
  }
  if (payload.transcoded()) {
    std::string decoded;
    if (!DecodeColumnarPayload(bytes, &decoded)) return std::nullopt;
    bytes.swap(decoded);
  }
  return bytes;
}

TEST(RoadNetworkTest, RerouteTilesInEveryForm) {
  const std::vector<TiledCell> cells = TileNetwork(MakeGrid(5, 3000, 4), 12, 7);
  const corvid::RoutileDatasetMetadata metadata = DatasetMetadata(12, 7);
  const std::string key = "0011223344556677";
  // Runs through 3 x 2 x 2 = 12 forms. The key is handed to OpenPayload in each of them, but is
  // used just where the payload says that it is encrypted.
  for (int32_t compression : {1, 2, 3}) {
    for (bool columnar : {false, true}) {
      for (bool enciphered : {false, true}) {
        RerouteTileForm form;
        form.compression = compression;
        form.columnar = columnar;
        if (enciphered) {
          form.key = key;
          form.nonce = std::string(12, '\x09');
        }
        corvid::RoadGraphTileProto tile;
        ASSERT_TRUE(tile.ParseFromString(MakeRerouteTile(cells[0], metadata, form)));
        EXPECT_EQ(tile.tile_type(), corvid::ROAD_GRAPH_TILE_ROUTILES);
        std::optional<std::string> cell = OpenPayload(tile.payload(), key);
        std::optional<std::string> meta = OpenPayload(tile.dataset_metadata(), key);
        // The cell and the dataset metadata are separate payloads, each with its own form fields,
        // and both must open before they are dereferenced below.
        ASSERT_TRUE(cell.has_value() && meta.has_value())
            << compression << columnar << enciphered;
        EXPECT_EQ(*cell, cells[0].cell.SerializeAsString());
        EXPECT_EQ(*meta, metadata.SerializeAsString());
        // The snap kind: the cell's snap tile and the snap dataset metadata.
        corvid::RoadGraphTileProto snap;
        ASSERT_TRUE(snap.ParseFromString(MakeSnapRerouteTile(cells[0], 7, form)));
        EXPECT_EQ(snap.tile_type(), corvid::ROAD_GRAPH_TILE_SNAPTILE);
        std::optional<std::string> snaptile = OpenPayload(snap.payload(), key);
        std::optional<std::string> snap_meta = OpenPayload(snap.dataset_metadata(), key);
        ASSERT_TRUE(snaptile.has_value() && snap_meta.has_value());
        EXPECT_EQ(*snaptile, SnapTileOf(cells[0]).SerializeAsString());
        corvid::SnaptileDatasetMetadata parsed;
        ASSERT_TRUE(parsed.ParseFromString(*snap_meta));
        // The version is the 7 passed in above; the tile level is not passed and must come from
        // the cell.
        EXPECT_EQ(parsed.dataset_version(), 7);
        EXPECT_EQ(parsed.tiling().tile_level(), 12);
      }
    }
  }
}

// Costs of a drawn map by the route oracle (/usr/bin/python3 route_oracle.py) over the
// generated edge list: a one-way detour, a restricted turn, the same road both ways.
TEST(RoadNetworkTest, OracleCostsOfADrawnMap) {
  std::map<char, int> names;
  RoadNetwork network = ParseAsciiMap({"A-5-B->-C",
                                       "|   |   |",
                                       "7   9   4",
                                       "|   |   |",
                                       "D-6-E-8-F"},
                                      1000, &names);
  ASSERT_EQ(network.roads.size(), 7u);
  // Segment ids: road r forward 2r, backward 2r + 1.
  std::map<std::string, int> segment;
  for (const Segment& s : Segments(network)) {
    std::string name;
    // The letters come in alphabetical order, so the start is put in front and the end behind,
    // whichever is met first. For the segment from B to A, the A gives "A" and the B then makes it
    // "BA".
    for (const auto& [letter, index] : names) {
      if (index == s.from) name = std::string(1, letter) + name;
      if (index == s.to) name += letter;
    }
    segment[name] = s.id;
  }
  ASSERT_FALSE(segment.count("CB"));  // B->C is one-way
  // Writes a position as the oracle takes it: segment 3 at its middle is "s3:0.5".
  auto point = [&segment](const std::string& name, const char* fraction) {
    return "s" + std::to_string(segment.at(name)) + ":" + fraction;
  };
  StoreDir dir;
  // Writes the network's edge list, runs the oracle on it and returns the first line of its
  // output. If the oracle cannot be started or prints nothing, the result is an empty string,
  // which fails the comparison in the caller.
  auto cost = [&](RoadNetwork net, const std::string& from, const std::string& to) {
    const std::string edges = dir.path() + "/edges.txt";
    // Closed at the end of the statement, so the child process finds the whole list.
    std::ofstream(edges) << EdgeList(net);
    const std::string command = std::string("/usr/bin/python3 ") + ZUD_ROUTE_ORACLE + " cost " +
                                edges + " " + from + " " + to;
    FILE* pipe = popen(command.c_str(), "r");
    std::string output;
    char buffer[256];
    while (pipe != nullptr && fgets(buffer, sizeof(buffer), pipe) != nullptr) output += buffer;
    if (pipe != nullptr) pclose(pipe);
    const std::string first = output;
    ::unlink(edges.c_str());
    return first.substr(0, first.find('\n'));
  };
  // C to B: the one-way road forces C-F-E-B: 4 + 1 + 8 + 1 + 9 + 1 + half of BA (5 -> 2).
  EXPECT_EQ(cost(network, point("CF", "0"), point("BA", "0.5")), "26");
  // A to B and on: the rest of AB (5 - 2) and the turn onto BC.
  EXPECT_EQ(cost(network, point("AB", "0.5"), point("BC", "0")), "4");
  // Restricting A-B -> B-C makes the route go round by E and F.
  RoadNetwork restricted = network;
  restricted.restricted_turns.insert({segment.at("AB"), segment.at("BC")});
  // Rest of AB 3, BE 1 + 9, the U-turn EB 30 + 9, then BC from its start: 1.
  EXPECT_EQ(cost(restricted, point("AB", "0.5"), point("BC", "0")), "53");
  // The same road both ways: half of DE, U-turn 30, half of ED.
  EXPECT_EQ(cost(network, point("DE", "0.5"), point("ED", "0.5")), "36");
  // Closed restrictions and shortcuts leave the costs; the oracle checks each shortcut against
  // its chain (a wrong cost or a broken chain gives no cost).
  restricted.closed_restrictions = true;
  // Neither chain uses the restricted turn from AB to BC, so the cost of 53 must stand. The last
  // check makes sure that shortcuts reached the edge list and that the cost is not unchanged just
  // because they were dropped.
  restricted.shortcuts.push_back({{segment.at("AB"), segment.at("BE"), segment.at("EF")}});
  restricted.shortcuts.push_back({{segment.at("DE"), segment.at("EB"), segment.at("BC")}, false});
  EXPECT_EQ(cost(restricted, point("AB", "0.5"), point("BC", "0")), "53");
  EXPECT_NE(EdgeList(restricted).find("shortcut s"), std::string::npos);
}

// A grid with road names, a twin road, closed restricted turns and shortcuts of both kinds.
RoadNetwork FeaturedGrid() {
  RoadNetwork network = MakeGrid(8, 3000, 42);
  for (size_t r = 0; r < network.roads.size(); ++r) {
    // Roads 2, 5, 8 and so on stay unnamed, and the rest share names: roads 1 and 6 are both
    // "Street 1". This gives segments without a name as well as names used by several roads.
    if (r % 3 != 2) network.roads[r].name = "Street " + std::to_string(r % 5);
  }
  // A copy, not a reference, because push_back may move the vector's elements. The twin differs
  // from road 4 in its cost, so that arcs of the two can be told apart.
  Road twin = network.roads[4];
  twin.twin_of = 4;
  twin.cost += 3;
  network.roads.push_back(twin);
  // Listed after the twin was added, so its arcs can be picked as well. Arcs 0, 17, 34 and so on
  // become restricted turns.
  const std::vector<Arc> arcs = Arcs(network);
  for (size_t k = 0; k < arcs.size(); k += 17) {
    network.restricted_turns.insert({arcs[k].from_segment, arcs[k].to_segment});
  }
  network.closed_restrictions = true;
  // Chains along the first row (roads 0, 2, 4 run east): s0 -> s4 -> s8.
  const std::vector<Arc> open = Arcs(network);
  auto joined = [&open](int a, int b) {
    for (const Arc& arc : open) {
      if (arc.from_segment == a && arc.to_segment == b) return true;
    }
    return false;
  };
  EXPECT_TRUE(joined(0, 4) && joined(4, 8));
  network.shortcuts.push_back({{0, 4, 8}, true});
  network.shortcuts.push_back({{0, 4, 8}, false});
  return network;
}

// The arcs of the cells' routiles by network segment ids, targets resolved through the
// tile-wide external references: (from, to, cost, closed, shortcut kind 0 none, 1 middle
// segment, 2 block).
std::multiset<std::tuple<int, int, int32_t, bool, int>> RoutileArcs(
    const std::vector<TiledCell>& cells) {
  std::map<std::pair<int32_t, int32_t>, const TiledCell*> by_tile;
  for (const TiledCell& cell : cells) {
    by_tile[{cell.key.cell_id().x(), cell.key.cell_id().y()}] = &cell;
  }
  std::multiset<std::tuple<int, int, int32_t, bool, int>> found;
  for (const TiledCell& cell : cells) {
    const int local = cell.cell.cell_header().field_3();
    // A target index counts through the external references of all the tile's blocks in order, so
    // they are gathered into one list before an arc is read.
    std::vector<const corvid::RoutileExternalRef*> refs;
    int segments = 0;
    for (const corvid::Routile& routile : cell.cell.routile()) {
      for (const auto& ref : routile.external_ref()) refs.push_back(&ref);
      segments += routile.segment_size();
    }
    EXPECT_EQ(segments, local);
    // Runs on across the blocks while i starts again in each one. With blocks of 4, 4 and 3
    // segments, the first node of the third block has g = 8.
    int g = 0;
    for (const corvid::Routile& routile : cell.cell.routile()) {
      EXPECT_EQ(routile.node_size(), routile.segment_size());
      for (int i = 0; i < routile.node_size(); ++i, ++g) {
        for (const corvid::RoutileArc& arc : routile.node(i).outgoing_arc()) {
          // Stays -1 if the index lies beyond the references too, so a bad target shows up as a
          // mismatch in the caller's comparison.
          int target = -1;
          if (arc.target_index() < local) {
            target = cell.segment_ids.at(arc.target_index());
          } else if (arc.target_index() - local < static_cast<int>(refs.size())) {
            const corvid::RoutileExternalRef& ref = *refs[arc.target_index() - local];
            target = by_tile.at({ref.cell_id().x(), ref.cell_id().y()})->segment_ids.at(ref.index());
          }
          const bool closed = arc.class_range() == 0 && arc.cost_modifier_size() == 1 &&
                              arc.cost_modifier(0).kind() == 15 &&
                              arc.cost_modifier(0).value() == 0;
          const int kind = arc.has_flag_index() ? 1 : arc.has_flag_code() ? 2 : 0;
          found.insert({cell.segment_ids[g], target, arc.cost(), closed, kind});
        }
        // An arc from a later block of the tile is stored at its target (one from another
        // tile is stored at both ends: its copy here is left out).
        for (const corvid::RoutileArc& arc : routile.node(i).incoming_arc()) {
          // In an incoming arc, target_index holds the source, hence the swapped order of the ids
          // in the insert below. A source outside the tile is skipped because that arc was already
          // counted as an outgoing arc of its own cell.
          if (arc.target_index() >= local) continue;
          const bool closed = arc.class_range() == 0 && arc.cost_modifier_size() == 1 &&
                              arc.cost_modifier(0).kind() == 15 &&
                              arc.cost_modifier(0).value() == 0;
          const int kind = arc.has_flag_index() ? 1 : arc.has_flag_code() ? 2 : 0;
          found.insert({cell.segment_ids.at(arc.target_index()), cell.segment_ids[g], arc.cost(),
                        closed, kind});
        }
      }
    }
  }
  return found;
}

TEST(RoadNetworkTest, SlotsNamesTwinsRestrictionsAndShortcutsInTheStore) {
  const RoadNetwork network = FeaturedGrid();
  std::multiset<std::tuple<int, int, int32_t, bool, int>> expected;
  for (const Arc& arc : TiledArcs(network)) {
    // A negative shortcut index marks an ordinary arc. The numbers have to agree with the kinds
    // that RoutileArcs reads from the flags.
    const int kind = arc.shortcut < 0 ? 0 : network.shortcuts[arc.shortcut].middle ? 1 : 2;
    expected.insert({arc.from_segment, arc.to_segment, arc.cost, arc.closed, kind});
  }
  // s0 -> s4 -> s8: two turns and the inner segment s4 (road 2 forward).
  EXPECT_EQ(ShortcutCost(network, network.shortcuts[0]),
            network.roads[2].cost + 2 * network.turn_cost);
  EXPECT_EQ(ShortcutCost(network, {{0, 8}}), -1);  // not joined
  // One slot is the plain case. With three, segments, references and notes are spread over several
  // blocks while their indexes still count through the whole tile.
  for (int slots : {1, 3}) {
    TileOptions options;
    options.slot_count = slots;
    options.spatial_index = true;
    const std::vector<TiledCell> cells = TileNetwork(network, 12, 5, options);
    EXPECT_EQ(RoutileArcs(cells), expected) << slots;
    // Built on three threads, each cell is the same, at its place in key order.
    const auto bytes = [](const TiledCell& cell) {
      return cell.key.SerializeAsString() + cell.cell.SerializeAsString() +
             std::string(reinterpret_cast<const char*>(cell.segment_ids.data()),
                         cell.segment_ids.size() * sizeof(int));
    };
    // Sized beforehand, so callbacks for different cells write to different strings and the vector
    // does not move under them. The extra last element collects indexes that are out of range and
    // must stay empty; appending makes a cell delivered twice differ from the single copy.
    std::vector<std::string> threaded(cells.size() + 1);
    ForEachTiledCell(network, 12, 5, options, 3, [&](size_t index, TiledCell&& cell) {
      threaded[std::min(index, cells.size())] += bytes(cell);
    });
    EXPECT_GT(cells.size(), 3u);
    EXPECT_EQ(threaded.back(), "");
    for (size_t i = 0; i < cells.size(); ++i) {
      EXPECT_EQ(threaded[i], bytes(cells[i])) << slots << " cell " << i;
    }
    int named = 0, twins = 0;
    for (const TiledCell& cell : cells) {
      ASSERT_EQ(cell.cell.routile_size(), slots);
      EXPECT_EQ(cell.key.field_4(), slots);
      EXPECT_TRUE(cell.cell.routile(slots - 1).has_raw_data());
      // Totals for the whole tile come first, because a segment or note set in one block may refer
      // to an entry in another. Checking against a single block's count would reject valid
      // indexes.
      int notes = 0, sets = 0;
      for (const corvid::Routile& routile : cell.cell.routile()) {
        notes += routile.note_size();
        sets += routile.note_set_size();
      }
      for (const corvid::Routile& routile : cell.cell.routile()) {
        for (const corvid::RoutileSegment& segment : routile.segment()) {
          // A negative value means that the segment has no note set, as with the roads that
          // FeaturedGrid leaves unnamed.
          if (segment.note_set_kind_1() >= 0) ++named;
          EXPECT_LT(segment.note_set_kind_1(), sets);
          if (segment.field_2() >= 0) ++twins;
        }
        for (const corvid::RoutileNoteSet& set : routile.note_set()) {
          for (int note : set.note_index()) EXPECT_LT(note, notes);
        }
      }
    }
    EXPECT_GT(named, 0);
    EXPECT_EQ(twins, 2);
    // The store's tile builder accepts every cell: note and twin tables, packed arc forms.
    StoreDir dir;
    RoadGraphIndexOwner owner;
    owner.metadata_directory = dir.path();
    owner.data_directory = dir.path();
    {
      // The inner block closes the store before an index is opened through the same owner.
      RoutingDataStore store(dir.path(), true, &owner);
      ASSERT_TRUE(WriteStore(network, 12, 5, &store, options).ok()) << slots;
    }
    std::shared_ptr<RoadGraphIndex> index;
    ASSERT_TRUE(OpenRoadGraphIndex(&owner, &index).ok());
    int stored = 0;
    ASSERT_TRUE(index->ForEachCellEntryAll([&](const auto& key, const auto& header) {
      ++stored;
      EXPECT_EQ(key.field_4(), slots);
      // Both regions must record one block start per slot.
      EXPECT_EQ(header.region_7().block_start_size(), slots);
      EXPECT_EQ(header.region_10().block_start_size(), slots);
      return true;
    }).ok());
    EXPECT_EQ(stored, static_cast<int>(cells.size()));
    lumo_zud_offline::routing::DatasetEntry dataset;
    ASSERT_TRUE(index->GetDataset(5, &dataset).ok());
    EXPECT_EQ(dataset.routile_metadata().tiling().level_limit(), slots);
  }
}

// A decoded spatial index: per node its rectangle (lat lo, lat hi, lng lo, lng hi), and for
// leaves the listed segments.
struct IndexNode {
  double rect[4];
  bool leaf = false;
  std::vector<int> segments;
};

// Reads one node and everything below it, moving p past the bytes used. Nodes are added parent
// first, and a node's rectangle is not stored but worked out from its parent's. Cut-off input
// returns false, and since each node takes at least one byte, the recursion ends with the input.
bool DecodeIndex(const char*& p, const char* end, const double rect[4],
                 std::vector<IndexNode>* nodes) {
  if (p >= end) return false;
  uint32_t v;
  p = PrefixVarint::Decode32WithLimit(p, end, &v);
  if (p == nullptr) return false;
  IndexNode node;
  std::memcpy(node.rect, rect, sizeof(node.rect));
  // The low two bits give the node's type and the rest its value. For type 2, a leaf, the value is
  // the length in bytes of the segment list that follows.
  if ((v & 3) == 2) {
    node.leaf = true;
    const char* list_end = p + (v >> 2);
    if (list_end > end) return false;
    int previous = -1;
    while (p < list_end) {
      uint32_t d;
      p = PrefixVarint::Decode32WithLimit(p, list_end, &d);
      if (p == nullptr) return false;
      // Stores the gap to the previous segment less one, starting from -1, so the list rises
      // strictly and cannot repeat a segment. The values 0, 0, 2 give segments 0, 1, 4.
      previous += static_cast<int>(d) + 1;
      node.segments.push_back(previous);
    }
    uint32_t refs;
    p = PrefixVarint::Decode32WithLimit(p, end, &refs);
    if (p == nullptr || refs > static_cast<uint32_t>(end - p)) return false;
    // A count and that many single bytes follow the list. They are skipped, since the test has no
    // use for them.
    p += refs;
    nodes->push_back(node);
    return true;
  }
  const uint32_t zz = v >> 2;
  // Zigzag decoding puts small offsets of either sign into small numbers: 0, 1, 2, 3 become 0, -1,
  // 1, -2.
  const int32_t z = static_cast<int32_t>((zz >> 1) ^ (0u - (zz & 1)));
  nodes->push_back(node);
  double first[4], second[4];
  std::memcpy(first, rect, sizeof(first));
  std::memcpy(second, rect, sizeof(second));
  if ((v & 3) == 1) {
    // The cut lies at the middle of the rectangle, moved by z steps of 2^-20 radians. A value v of
    // 5 has type 1 and zz 1, so z is -1 and the cut is one step below the middle longitude. The
    // first child takes the lower longitudes.
    const double m = 0.5 * (rect[2] + rect[3]) + z * std::ldexp(1.0, -20);
    first[3] = m;
    second[2] = m;
  } else {
    const double m = (rect[0] + rect[1]) / 2 + z * std::ldexp(1.0, -20);
    // Here the order is the other way round: the first child takes the higher latitudes.
    first[0] = m;
    second[1] = m;
  }
  // The second child's bytes start where the first child's end, so the order of the two calls
  // matters; && keeps it and stops at the first failure.
  return DecodeIndex(p, end, first, nodes) && DecodeIndex(p, end, second, nodes);
}

// Over random networks, the index of each cell's last slot lists every segment of the cell,
// its root contains every polyline, and every point of a segment's polyline lies in a leaf
// that lists the segment.
TEST(RoadNetworkTest, SpatialIndexListsEverySegmentAndCoversItsPolylines) {
  for (uint32_t seed = 1; seed <= 4; ++seed) {
    const RoadNetwork network = MakeRandomGeometric(150, 3, 40000, seed);
    std::map<int, Segment> by_id;
    for (const Segment& s : Segments(network)) by_id[s.id] = s;
    TileOptions options;
    // Seeds 1 to 4 give 2, 3, 1 and 2 slots, so the index is looked for in a different last slot.
    options.slot_count = 1 + seed % 3;
    options.spatial_index = true;
    for (const TiledCell& cell : TileNetwork(network, 12, 5, options)) {
      const std::string& bytes = cell.cell.routile(options.slot_count - 1).raw_data();
      const char* p = bytes.data();
      const char* end = p + bytes.size();
      uint32_t count;
      p = PrefixVarint::Decode32WithLimit(p, end, &count);
      // After the node count comes the root rectangle, four doubles or 32 bytes. They are copied
      // out with memcpy because the position after a varint need not be aligned.
      ASSERT_TRUE(p != nullptr && end - p >= 32);
      double root[4];
      std::memcpy(root, p, sizeof(root));
      p += 32;
      std::vector<IndexNode> nodes;
      ASSERT_TRUE(DecodeIndex(p, end, root, &nodes)) << seed;
      // The tree must use up the data exactly, with nothing left over, and hold as many nodes as
      // the count says, inner nodes included.
      EXPECT_EQ(p, end);
      EXPECT_EQ(nodes.size(), count);
      std::map<int, std::vector<const IndexNode*>> leaves_of;
      for (const IndexNode& node : nodes) {
        for (int k : node.segments) leaves_of[k].push_back(&node);
      }
      ASSERT_EQ(leaves_of.size(), cell.segment_ids.size()) << seed;
      // Together with the size check above, this shows that the keys are exactly 0 to n - 1: n
      // different indexes, none negative, the greatest being n - 1.
      EXPECT_EQ(leaves_of.rbegin()->first + 1, static_cast<int>(cell.segment_ids.size()));
      auto inside = [](const double rect[4], double lat, double lng) {
        return lat >= rect[0] && lat <= rect[1] && lng >= rect[2] && lng <= rect[3];
      };
      // Turns units of 1e-5 degrees into the radians of the index: 4500000 is 45 degrees, about
      // 0.785.
      constexpr double kRadians = 1e-5 * 0.017453292519943295;
      for (const auto& [k, leaves] : leaves_of) {
        const std::vector<Intersection> line = SegmentPolyline(network, by_id.at(cell.segment_ids[k]));
        for (size_t i = 0; i + 1 < line.size(); ++i) {
          // Samples 17 points on each piece, both ends included. Sixteenths are exact in binary,
          // so t reaches exactly 1 at the last step.
          for (int step = 0; step <= 16; ++step) {
            const double t = step / 16.0;
            const double lat = (line[i].lat5 + t * (line[i + 1].lat5 - line[i].lat5)) * kRadians;
            const double lng = (line[i].lng5 + t * (line[i + 1].lng5 - line[i].lng5)) * kRadians;
            EXPECT_TRUE(inside(root, lat, lng));
            bool covered = false;
            // The rectangles include their edges, so a point on a cut belongs to the leaves on
            // both sides. One listed leaf that holds the point is enough, as a long segment may be
            // spread over several.
            for (const IndexNode* leaf : leaves) covered = covered || inside(leaf->rect, lat, lng);
            EXPECT_TRUE(covered) << seed << " segment " << k << " step " << step;
          }
        }
      }
    }
  }
}

// Region lists: every region lists the metadata resource and its share of the groups; after
// processing and recording them, each region owns exactly the cells of its groups.
TEST(RoadNetworkTest, RegionsOwnTheCellsOfTheirResources) {
  const RoadNetwork network = MakeRandomGeometric(120, 3, 20000, 5);
  const std::vector<GeneratedResource> resources =
      MakeResources(network, 12, 5, 2, ResourceFileSpec());
  const std::vector<GeneratedRegion> regions = MakeRegions(resources, 2);
  ASSERT_EQ(regions.size(), 2u);
  StoreDir dir;
  RoadGraphIndexOwner owner;
  owner.metadata_directory = dir.path();
  owner.data_directory = dir.path();
  std::map<std::string, int> expected;
  {
    RoutingDataStore store(dir.path(), true, &owner);
    ASSERT_TRUE(store.BeginTransaction().ok());
    const std::string path = dir.path() + "/download.bin";
    for (const GeneratedResource& resource : resources) {
      std::ofstream(path, std::ios::binary) << resource.file.bytes;
      ASSERT_TRUE(store.ProcessRoutingResource(resource.identifier, path, "",
                                               resource.file.verification)
                      .ok());
      ::unlink(path.c_str());
    }
    // Regions are added after their resources have been processed and before the commit, so both
    // become part of one transaction.
    for (const GeneratedRegion& region : regions) {
      EXPECT_EQ(region.identifiers.back(), resources.back().identifier);
      ASSERT_TRUE(AddRegionToStore(region, resources, &store).ok());
      for (const GeneratedResource& resource : resources) {
        if (std::count(region.identifiers.begin(), region.identifiers.end(),
                       resource.identifier) != 0) {
          // The expected number of cells is taken from the generated messages, not from the store,
          // and so is an independent count.
          expected[region.region_id] += resource.resource.routiles_for_cell_size();
        }
      }
    }
    ASSERT_TRUE(store.CommitTransaction().ok());
  }
  std::shared_ptr<RoadGraphIndex> index;
  ASSERT_TRUE(OpenRoadGraphIndex(&owner, &index).ok());
  for (const GeneratedRegion& region : regions) {
    int cells = 0;
    ASSERT_TRUE(index->ForEachCellEntryOfRegion(region.region_id, [&](const auto&, const auto&) {
      ++cells;
      return true;
    }).ok());
    // Without this, a region with no cells in the store and none expected would pass the
    // comparison below.
    EXPECT_GT(cells, 0);
    EXPECT_EQ(cells, expected[region.region_id]) << region.region_id;
  }
}

}  // namespace
}  // namespace roadnet
}  // namespace zud
