// Test helper: a fresh directory under the test's temporary folder ($TMPDIR, else /tmp), removed
// with everything in it when the object goes, so that no test leaves files behind.
#ifndef ZUD_TESTING_TEMP_DIRECTORY_H_
#define ZUD_TESTING_TEMP_DIRECTORY_H_

#include <string>

namespace zud {

class TempDirectory {
 public:
  TempDirectory();
  TempDirectory(const TempDirectory&) = delete;
  TempDirectory& operator=(const TempDirectory&) = delete;
  ~TempDirectory();

  // Empty when the directory could not be made.
  const std::string& path() const { return path_; }
  std::string PathOf(const std::string& name) const { return path_ + "/" + name; }

  // Writes or reads a whole file below the directory; false on failure.
  bool WriteFile(const std::string& name, const std::string& bytes) const;
  bool ReadFile(const std::string& name, std::string* bytes) const;

 private:
  std::string path_;
};

}  // namespace zud

#endif  // ZUD_TESTING_TEMP_DIRECTORY_H_
