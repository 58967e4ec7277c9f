// search_shard_dump: prints the active shards of a search store as the index readers read
// them: sections, terms with postings and attachments, and every feature with its addresses.
//
//   search_shard_dump <bulk directory> <index_descriptor file>
//
// A test tool, built with the tests and never shipped.
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

#include "offline/search/testing/shard_reader.h"
#include "proto/search/search_api_protos.pb.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s <bulk directory> <index_descriptor file>\n", argv[0]);
    return 2;
  }
  std::ifstream in(argv[2], std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  lumo_zud_offline::search::IndexDescriptorProto descriptor;
  if (!in.good() && !in.eof()) {
    std::fprintf(stderr, "cannot read %s\n", argv[2]);
    return 1;
  }
  if (!descriptor.ParseFromString(bytes)) {
    std::fprintf(stderr, "%s does not parse as an index descriptor\n", argv[2]);
    return 1;
  }
  zud::StatusOr<std::string> dump = zud::DumpShards(argv[1], descriptor);
  if (!dump.ok()) {
    std::fprintf(stderr, "dump failed: %s\n", std::move(dump).status().ToString().c_str());
    return 1;
  }
  std::fputs(dump.value().c_str(), stdout);
  return 0;
}
