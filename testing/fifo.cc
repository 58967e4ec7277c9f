#include "testing/fifo.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace zud {
namespace {

constexpr std::chrono::seconds kPatience(20);
constexpr std::chrono::seconds kReleaseInterval(1);

}  // namespace

Fifo::Fifo(std::string path) {
  if (mkfifo(path.c_str(), 0600) == 0) path_ = std::move(path);
}

Fifo::~Fifo() {
  if (!path_.empty()) unlink(path_.c_str());
}

bool Fifo::ReturnsUnaided(const std::function<void()>& call) const {
  std::mutex mutex;
  std::condition_variable returned_signal;
  bool returned = false;
  bool released = false;
  std::thread watchdog([&] {
    std::unique_lock<std::mutex> lock(mutex);
    auto wait = kPatience;
    while (!returned_signal.wait_for(lock, wait, [&] { return returned; })) {
      // Opening both ends never blocks on Linux, and counts as the writer a blocked reader
      // waits for.
      const int fd = open(path_.c_str(), O_RDWR | O_NONBLOCK);
      if (fd >= 0) close(fd);
      released = true;
      wait = kReleaseInterval;
    }
  });
  // Stops the watchdog however the call ends, an exception included.
  struct Stop {
    std::mutex& mutex;
    std::condition_variable& signal;
    bool& returned;
    std::thread& watchdog;
    ~Stop() {
      {
        std::lock_guard<std::mutex> lock(mutex);
        returned = true;
      }
      signal.notify_one();
      watchdog.join();
    }
  };
  {
    Stop stop{mutex, returned_signal, returned, watchdog};
    call();
  }
  return !released;
}

}  // namespace zud
