// search_invented_set_writer <places file> <directory>: writes the downloaded resource files of
// the invented place set, their verification files, the cached places and a manifest into the
// directory (see WriteInventedDownloads). Test-only.
#include <cstdio>

#include "offline/search/testing/invented_set.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s <places file> <directory>\n", argv[0]);
    return 2;
  }
  auto set = zud::ReadInventedSet(argv[1]);
  if (!set.ok()) {
    std::fprintf(stderr, "cannot read %s\n", argv[1]);
    return 1;
  }
  const zud::Status written = zud::WriteInventedDownloads(set.value(), argv[2]);
  if (!written.ok()) {
    std::fprintf(stderr, "cannot write into %s\n", argv[2]);
    return 1;
  }
  return 0;
}
