/*
 * Builds error records and reads them back through a possibly null pointer, with fixed answers
 * when there is no record.
 */
#include "util/status.h"

namespace zud {

Status::Status(int canonical_code, int logged_code)
    : record_(new Record{std::string(), canonical_code, logged_code}) {}

Status::Status(int canonical_code, int logged_code, std::string message)
    : record_(new Record{std::move(message), canonical_code, logged_code}) {}

Status::~Status() = default;

int Status::canonical_code() const { return record_ ? record_->canonical_code : kCodeOk; }

int Status::logged_code() const { return record_ ? record_->logged_code : kLoggedCodeOk; }

const std::string& Status::error() const {
  // Allocated once and never freed, so the returned reference stays valid even while statics are
  // destroyed at exit.
  static const std::string* const kSuccessText =
      new std::string("Tried to call error() on successful status");
  return record_ ? record_->message : *kSuccessText;
}

std::string Status::ToString() const {
  return error() + " {" + std::to_string(logged_code()) + "}";
}

Status MakeErrorStatus(Status&& status) {
  // The caller's status gives up its record here and becomes OK.
  if (status.IsError()) return std::move(status);
  return Status(kCodeFailure, 0);
}

}  // namespace zud
