// Names and coordinates of the road-graph store's files: which superblock holds a cell, the
// superblock and data file names, and the text by which the store names a cell key in its
// messages.
//
// Every name part that comes from stored records (a superblock's file suffix, a data file name)
// is checked before use, so that a name built from data never leaves the store directory.
// Thread-safe: pure functions.
#ifndef ZUD_PROTO_ROUTING_ROUTING_STORE_NAMES_H_
#define ZUD_PROTO_ROUTING_ROUTING_STORE_NAMES_H_

#include <cstdint>
#include <string>
#include <string_view>

#include "util/statusor.h"

namespace zud {

// The superblock level of an index that does not record one.
constexpr int32_t kDefaultSuperblockLevel = 9;

struct SuperblockCoordinates {
  int32_t x;
  int32_t y;
  bool operator==(const SuperblockCoordinates&) const = default;
};

// The superblock of the cell (x, y) at `level` when cells are grouped at `superblock_level`:
// (x >> (level - superblock_level), y >> ...) with an arithmetic shift when level is at least
// the superblock level, else (x << (superblock_level - level), ...). Levels come from stored
// data, so shift counts past 31 are defined here: a right shift then gives the sign (0 or -1)
// and a left shift gives 0.
SuperblockCoordinates SuperblockOfCell(int32_t x, int32_t y, int32_t level,
                                       int32_t superblock_level);

// The end of a superblock's file name: decimal x, "-", y, "-z", the superblock level, "-" and
// "a", or "b" when the superblock uses its alternate file. For example "125-250-z9-a".
std::string SuperblockFileSuffix(int32_t x, int32_t y, int32_t superblock_level,
                                 bool uses_alternate_file);

// directory + "/index".
std::string IndexFilePath(std::string_view directory);

// directory + "/superblock-" + suffix. The suffix comes from the index file: it must be
// non-empty and made only of ASCII letters, digits and "-"; otherwise
// Status(kCodeFailure, 0).
StatusOr<std::string> SuperblockFilePath(std::string_view directory, std::string_view suffix);

// directory, "/" unless the directory ends with one, "rgraph-", name and ".data". The name comes
// from a cell header: an empty name, or one holding "/", "\\", a NUL byte or "..", gives
// Status(kCodeFailure, 0).
StatusOr<std::string> DataFilePath(std::string_view directory, std::string_view name);

// How the store names a cell key in its messages: decimal x, ":", y, " v", dataset version,
// " l" and the fifth component, for example "3:5 v7 l1".
std::string RoutileKeyText(int32_t x, int32_t y, int32_t dataset_version, int32_t field_4);

}  // namespace zud

#endif  // ZUD_PROTO_ROUTING_ROUTING_STORE_NAMES_H_
