// Test helper: a fresh directory under the test's temporary folder ($TMPDIR, else /tmp),
// removed with everything in it when the object goes. path() is empty when it could not be
// made.
#ifndef ZUD_OFFLINE_SEARCH_TESTING_TEMP_DIRECTORY_H_
#define ZUD_OFFLINE_SEARCH_TESTING_TEMP_DIRECTORY_H_

#include <stdlib.h>

#include <string>

#include "offline/common/io/local_directory.h"

namespace zud {

class TempDirectory {
 public:
  TempDirectory() {
    const char* base = getenv("TMPDIR");
    std::string pattern = std::string(base != nullptr ? base : "/tmp") + "/search.XXXXXX";
    if (mkdtemp(pattern.data()) != nullptr) path_ = pattern;
  }
  TempDirectory(const TempDirectory&) = delete;
  TempDirectory& operator=(const TempDirectory&) = delete;
  ~TempDirectory() {
    if (!path_.empty()) LocalDirectory("/", SystemCalls::Default()).DeleteRecursively(path_);
  }

  const std::string& path() const { return path_; }
  std::string PathOf(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

}  // namespace zud

#endif  // ZUD_OFFLINE_SEARCH_TESTING_TEMP_DIRECTORY_H_
