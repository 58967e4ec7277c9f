// Test helper: a FIFO, and a way to run a call that must not wait on it. Opening a FIFO for
// reading blocks until a writer comes, for ever when none does; a test of a call that must
// refuse such a path runs the call under a watchdog that plays that writer once the call has
// had far longer than it needs, so that a call which does block fails the test instead of
// hanging it. Whether the call needed that help is what the test checks; how long it took is
// never looked at.
#ifndef ZUD_TESTING_FIFO_H_
#define ZUD_TESTING_FIFO_H_

#include <functional>
#include <string>

namespace zud {

class Fifo {
 public:
  // Makes a FIFO at `path` (mode 0600); path() is empty when that failed.
  explicit Fifo(std::string path);
  Fifo(const Fifo&) = delete;
  Fifo& operator=(const Fifo&) = delete;
  // Removes it.
  ~Fifo();

  const std::string& path() const { return path_; }

  // Runs `call` on this thread. Once the call has run for the watchdog's patience (tens of
  // seconds, against the milliseconds the call needs), a second thread opens the FIFO for
  // reading and writing and closes it again, every second until the call returns: an open
  // blocked on the FIFO then returns, and its reads end at once. True when the call returned
  // without that help.
  bool ReturnsUnaided(const std::function<void()>& call) const;

 private:
  std::string path_;
};

}  // namespace zud

#endif  // ZUD_TESTING_FIFO_H_
