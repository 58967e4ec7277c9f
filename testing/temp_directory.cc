/*
 * Makes a uniquely named directory, writes and reads whole files below it, and deletes the tree in
 * the destructor. An empty path_ marks a failed creation and makes the destructor do nothing.
 */
#include "testing/temp_directory.h"

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>

namespace zud {

TempDirectory::TempDirectory() {
  const char* base = getenv("TMPDIR");
  std::string tmpl = std::string(base != nullptr && *base != '\0' ? base : "/tmp") +
                     "/zud_XXXXXX";
  // mkdtemp replaces the X's in place, so tmpl must be writable and holds the real name only after
  // success.
  if (mkdtemp(tmpl.data()) != nullptr) path_ = tmpl;
}

TempDirectory::~TempDirectory() {
  if (path_.empty()) return;
  std::error_code error;
  std::filesystem::remove_all(path_, error);
}

bool TempDirectory::WriteFile(const std::string& name, const std::string& bytes) const {
  std::ofstream out(PathOf(name), std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(out);
}

bool TempDirectory::ReadFile(const std::string& name, std::string* bytes) const {
  std::ifstream in(PathOf(name), std::ios::binary);
  if (!in) return false;
  bytes->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return true;
}

}  // namespace zud
