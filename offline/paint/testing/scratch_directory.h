// Test helper: a fresh directory under the test's temporary folder, removed with everything in
// it when the object goes.
#ifndef ZUD_OFFLINE_PAINT_TESTING_SCRATCH_DIRECTORY_H_
#define ZUD_OFFLINE_PAINT_TESTING_SCRATCH_DIRECTORY_H_

#include <string>

namespace zud {

class ScratchDirectory {
 public:
  ScratchDirectory();
  ScratchDirectory(const ScratchDirectory&) = delete;
  ScratchDirectory& operator=(const ScratchDirectory&) = delete;
  ~ScratchDirectory();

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

#endif  // ZUD_OFFLINE_PAINT_TESTING_SCRATCH_DIRECTORY_H_
