// Status: the error value of every fallible operation.
//
// A Status is one owning pointer to an error record {message, canonical code, logged code};
// null means OK, so success costs nothing and never allocates. Statuses are moved, never
// copied: moving leaves the source OK. The canonical code says what kind of failure it is
// (kCodeFailure, kCodeUnsupportedVersion, kCodeNotFound); the logged code names the failing
// check within its component (0 when it has no number). The text form is the message, " {",
// the logged code and "}". Plain value, owned by one thread at a time.
#ifndef ZUD_UTIL_STATUS_H_
#define ZUD_UTIL_STATUS_H_

#include <memory>
#include <string>

namespace zud {

// Canonical codes.
constexpr int kCodeOk = 0;                  // reported by an OK status; no record carries it
constexpr int kCodeFailure = 2;             // generic failure: nearly every check
constexpr int kCodeUnsupportedVersion = 3;  // a data format version the reader does not accept
constexpr int kCodeNotFound = 5;            // a requested item, file or resource is missing

// The logged code an OK status reports.
constexpr int kLoggedCodeOk = 9999;

class Status {
 public:
  Status() = default;
  // An error with an empty message, whatever the codes are.
  Status(int canonical_code, int logged_code);
  // An error carrying a message text.
  Status(int canonical_code, int logged_code, std::string message);
  Status(Status&&) noexcept = default;
  Status& operator=(Status&&) noexcept = default;
  Status(const Status&) = delete;
  Status& operator=(const Status&) = delete;
  ~Status();

  bool IsError() const { return record_ != nullptr; }
  bool ok() const { return record_ == nullptr; }
  int canonical_code() const;
  int logged_code() const;
  // The message; for an OK status the fixed text "Tried to call error() on successful status".
  const std::string& error() const;
  // error(), " {", logged_code(), "}".
  std::string ToString() const;

 private:
  struct Record {
    std::string message;
    int canonical_code;
    int logged_code;
  };
  std::unique_ptr<Record> record_;
};

// `status` itself when it is an error; the new error Status(kCodeFailure, 0) when it is OK.
Status MakeErrorStatus(Status&& status);

}  // namespace zud

// Returns the status of `expr` from the enclosing function when it is an error.
#define ZUD_RETURN_IF_ERROR(expr)                          \
  do {                                                     \
    ::zud::Status zud_status_ = (expr);                    \
    if (zud_status_.IsError()) return zud_status_;         \
  } while (false)

#endif  // ZUD_UTIL_STATUS_H_
