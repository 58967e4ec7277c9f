// StatusOr<T>: a value or an error Status.
//
// The storage of a T is followed by a one-byte kind: 0 holds a value, 1 an error (whose record
// pointer then sits in the storage's first word). A StatusOr keeps its kind for life; it is
// never built from an OK Status: pass statuses from other operations through MakeErrorStatus.
// Taking the value of an error is a broken invariant and traps.
//
//   ZUD_ASSIGN_OR_RETURN(std::unique_ptr<Reader> reader, OpenReader(path));
#ifndef ZUD_UTIL_STATUSOR_H_
#define ZUD_UTIL_STATUSOR_H_

#include <cstdint>
#include <new>
#include <string>
#include <utility>

#include "util/status.h"

namespace zud {

template <typename T>
class StatusOr {
 public:
  StatusOr(T value) : kind_(kValue) { new (&value_) T(std::move(value)); }  // NOLINT
  // Precondition: `status` is an error.
  StatusOr(Status status) : kind_(kError) { new (&status_) Status(std::move(status)); }  // NOLINT
  StatusOr(StatusOr&& other) noexcept : kind_(other.kind_) {
    if (kind_ == kValue) new (&value_) T(std::move(other.value_));
    if (kind_ == kError) new (&status_) Status(std::move(other.status_));
  }
  StatusOr(const StatusOr&) = delete;
  StatusOr& operator=(const StatusOr&) = delete;
  StatusOr& operator=(StatusOr&& other) noexcept {
    if (this != &other) {
      this->~StatusOr();
      new (this) StatusOr(std::move(other));
    }
    return *this;
  }
  ~StatusOr() {
    if (kind_ == kValue) value_.~T();
    if (kind_ == kError) status_.~Status();
  }

  bool ok() const { return kind_ == kValue; }

  // Moves the value out; the source keeps a moved-from value. Traps on an error.
  T ValueOrDie() {
    if (kind_ != kValue) __builtin_trap();
    return std::move(value_);
  }
  // Borrows the value. Traps on an error.
  T& value() {
    if (kind_ != kValue) __builtin_trap();
    return value_;
  }
  const T& value() const {
    if (kind_ != kValue) __builtin_trap();
    return value_;
  }

  // The error for propagation, moved out (this keeps kind 1 and no record); for a value the
  // new error Status(kCodeFailure, 0).
  Status status() && {
    if (kind_ == kError) return std::move(status_);
    return Status(kCodeFailure, 0);
  }

  int canonical_code() const { return kind_ == kError ? status_.canonical_code() : kCodeOk; }
  int logged_code() const { return kind_ == kError ? status_.logged_code() : kLoggedCodeOk; }
  const std::string& error() const {
    static const std::string* const kSuccessText =
        new std::string("Tried to call error() on successful StatusOr");
    return kind_ == kError ? status_.error() : *kSuccessText;
  }

 private:
  static constexpr uint8_t kValue = 0;
  static constexpr uint8_t kError = 1;

  union {
    T value_;
    Status status_;
  };
  uint8_t kind_;
};

}  // namespace zud

#define ZUD_STATUS_CONCAT_INNER(a, b) a##b
#define ZUD_STATUS_CONCAT(a, b) ZUD_STATUS_CONCAT_INNER(a, b)

// Declares or assigns `lhs` from the value of the StatusOr `expr`, or returns its error.
#define ZUD_ASSIGN_OR_RETURN(lhs, expr) \
  ZUD_ASSIGN_OR_RETURN_IMPL(ZUD_STATUS_CONCAT(zud_statusor_, __LINE__), lhs, expr)
#define ZUD_ASSIGN_OR_RETURN_IMPL(tmp, lhs, expr) \
  auto tmp = (expr);                              \
  if (!tmp.ok()) return std::move(tmp).status();  \
  lhs = tmp.ValueOrDie()

#endif  // ZUD_UTIL_STATUSOR_H_
