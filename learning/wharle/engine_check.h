// EngineCheck: the outcome of one of the engine's checks on model content, so that each check
// is written once and serves both paths: the loading path turns a failed check into a Status
// (ToStatus, with the check's detail code from detail_codes.h) and refuses the model; the
// running path ends in the check's fatal record (DieIfFailed), with the text and source line
// it always had. Plain value.
#ifndef ZUD_LEARNING_WHARLE_ENGINE_CHECK_H_
#define ZUD_LEARNING_WHARLE_ENGINE_CHECK_H_

#include <string>

#include "util/status.h"

namespace zud {
namespace wharle {

class EngineCheck {
 public:
  // OK.
  EngineCheck() = default;
  static EngineCheck Failed(int detail, std::string text, const char* source, int line) {
    EngineCheck check;
    check.detail_ = detail;
    check.text_ = std::move(text);
    check.source_ = source;
    check.line_ = line;
    return check;
  }

  bool ok() const { return detail_ == 0; }
  int detail() const { return detail_; }
  // The fatal record's text, for example "Check failed: kheight > 0 ".
  const std::string& text() const { return text_; }
  Status ToStatus() const { return ok() ? Status() : Status(kCodeFailure, detail_); }
  // Fatal with the text at the check's source and line when the check failed.
  void DieIfFailed() const;

 private:
  int detail_ = 0;
  std::string text_;
  const char* source_ = nullptr;
  int line_ = 0;
};

}  // namespace wharle
}  // namespace zud

// A failed EngineCheck for `condition` with the text "Check failed: <condition> " and `extra`,
// at this source line; OK when the condition holds.
#define ZUD_ENGINE_CHECK(condition, detail, extra)                                          \
  ((condition) ? ::zud::wharle::EngineCheck()                                              \
               : ::zud::wharle::EngineCheck::Failed(                                       \
                     (detail), std::string("Check failed: " #condition " ") + (extra),     \
                     __FILE__, __LINE__))

// Returns a failed EngineCheck from the enclosing function.
#define ZUD_RETURN_IF_CHECK_FAILED(expr)                  \
  do {                                                    \
    ::zud::wharle::EngineCheck zud_check_ = (expr);       \
    if (!zud_check_.ok()) return zud_check_;              \
  } while (false)

#endif  // ZUD_LEARNING_WHARLE_ENGINE_CHECK_H_
