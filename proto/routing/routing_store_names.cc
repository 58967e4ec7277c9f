/*
 * Computes which superblock covers a cell and builds the file names and key text of the store.
 * Coordinates are scaled by the difference of two levels, and the two path functions that take a
 * name refuse unsuitable characters before they build a path.
 */
#include "proto/routing/routing_store_names.h"

namespace zud {
namespace {

int32_t ShiftRight(int32_t value, int64_t count) {
  // Shifting an int32_t by 32 or more is undefined, and from 31 on only the sign is left. Negative
  // values round down: -9 shifted by 3 gives -2.
  return count >= 31 ? (value < 0 ? -1 : 0) : value >> count;
}

int32_t ShiftLeft(int32_t value, int64_t count) {
  if (count >= 32) return 0;
  // Through unsigned arithmetic: the bits shifted out are dropped, as in the store's 32-bit
  // arithmetic.
  return static_cast<int32_t>(static_cast<uint32_t>(value) << count);
}

bool IsSuffixCharacter(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-';
}

}  // namespace

SuperblockCoordinates SuperblockOfCell(int32_t x, int32_t y, int32_t level,
                                       int32_t superblock_level) {
  // Subtracts in 64 bits, because two extreme levels could overflow 32.
  const int64_t difference = static_cast<int64_t>(level) - superblock_level;
  if (difference >= 0) return {ShiftRight(x, difference), ShiftRight(y, difference)};
  return {ShiftLeft(x, -difference), ShiftLeft(y, -difference)};
}

std::string SuperblockFileSuffix(int32_t x, int32_t y, int32_t superblock_level,
                                 bool uses_alternate_file) {
  return std::to_string(x) + "-" + std::to_string(y) + "-z" + std::to_string(superblock_level) +
         (uses_alternate_file ? "-b" : "-a");
}

std::string IndexFilePath(std::string_view directory) {
  return std::string(directory) + "/index";
}

StatusOr<std::string> SuperblockFilePath(std::string_view directory, std::string_view suffix) {
  if (suffix.empty()) return Status(kCodeFailure, 0);
  for (char c : suffix) {
    if (!IsSuffixCharacter(c)) return Status(kCodeFailure, 0);
  }
  return std::string(directory) + "/superblock-" + std::string(suffix);
}

StatusOr<std::string> DataFilePath(std::string_view directory, std::string_view name) {
  // The explicit length 3 keeps the NUL in the set; built from the literal alone, the view would
  // end before it.
  if (name.empty() || name.find_first_of(std::string_view("/\\\0", 3)) != std::string_view::npos ||
      name.find("..") != std::string_view::npos) {
    return Status(kCodeFailure, 0);
  }
  std::string path(directory);
  // Avoids a doubled slash; an empty directory yields a path from the root.
  if (path.empty() || path.back() != '/') path += '/';
  return path + "rgraph-" + std::string(name) + ".data";
}

std::string RoutileKeyText(int32_t x, int32_t y, int32_t dataset_version, int32_t field_4) {
  return std::to_string(x) + ":" + std::to_string(y) + " v" + std::to_string(dataset_version) +
         " l" + std::to_string(field_4);
}

}  // namespace zud
