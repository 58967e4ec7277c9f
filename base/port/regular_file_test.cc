// The opener of paths to read: what kinds of path it hands out, and that the refusals never
// wait.
#include "base/port/regular_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "gtest/gtest.h"
#include "testing/fifo.h"
#include "testing/temp_directory.h"

namespace zud {
namespace {

TEST(OpenRegularFileTest, HandsOutOnlyRegularFiles) {
  TempDirectory dir;
  ASSERT_TRUE(dir.WriteFile("file", "contents"));
  ASSERT_TRUE(dir.WriteFile("empty", ""));
  // The FIFO lives for the whole test because both the link to it and the ReturnsUnaided check in
  // the loop use it.
  Fifo fifo(dir.PathOf("fifo"));
  ASSERT_FALSE(fifo.path().empty());
  // open follows symbolic links and fstat then reports the target, so each link is expected to
  // fare as the thing it names.
  ASSERT_EQ(symlink(dir.PathOf("file").c_str(), dir.PathOf("link to file").c_str()), 0);
  ASSERT_EQ(symlink(fifo.path().c_str(), dir.PathOf("link to fifo").c_str()), 0);
  const struct {
    const char* what;
    std::string path;
    int error;  // 0: accepted
  } cases[] = {
      {"a regular file", dir.PathOf("file"), 0},
      {"an empty regular file", dir.PathOf("empty"), 0},
      {"a link to a regular file", dir.PathOf("link to file"), 0},
      {"a directory", dir.path(), kNotRegularFileError},
      {"a FIFO without writer", fifo.path(), kNotRegularFileError},
      {"a link to a FIFO", dir.PathOf("link to fifo"), kNotRegularFileError},
      {"a character device", "/dev/zero", kNotRegularFileError},
      {"a missing file", dir.PathOf("missing"), ENOENT},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    int fd = -1;
    int error = 0;
    // errno is saved inside the callable, straight after the open, before later calls can
    // overwrite it.
    EXPECT_TRUE(fifo.ReturnsUnaided([&] {
      fd = OpenRegularFile(c.path.c_str());
      error = fd < 0 ? errno : 0;
    }));
    EXPECT_EQ(error, c.error);
    // Refused cases stop here, having no descriptor to read or close.
    if (fd < 0) continue;
    // Handed out for blocking reads, with the file's bytes.
    EXPECT_EQ(fcntl(fd, F_GETFL) & O_NONBLOCK, 0);
    char buffer[16];
    const ssize_t got = ReadRetrying(fd, buffer, sizeof(buffer));
    // A failed read gives -1, which would become a huge string length, so it counts as no bytes.
    // One read is enough: "contents" has 8 bytes and the buffer 16.
    EXPECT_EQ(std::string(buffer, got > 0 ? got : 0),
              c.path == dir.PathOf("empty") ? "" : "contents");
    EXPECT_EQ(close(fd), 0);
  }
}

}  // namespace
}  // namespace zud
