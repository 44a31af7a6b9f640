// Status: what a call that can fail tells its caller. Success, or a failure
// with the library's code for it (0 is a valid failure code: some failures
// have no number to show), a message in UTF-8, and what it concerns (a URL or
// a path; may be empty). StatusOr<T> is a value or the failure that stands in
// its place. Plain values; any thread.
#ifndef BASE_UTIL_STATUS_H_
#define BASE_UTIL_STATUS_H_

#include <string>
#include <utility>

namespace base {

class Status {
 public:
  // Success.
  Status() = default;
  // A failure.
  Status(int code, std::string message, std::string subject = std::string())
      : ok_(false), code_(code), message_(std::move(message)), subject_(std::move(subject)) {}

  static Status Ok() { return Status(); }

  bool ok() const { return ok_; }
  int code() const { return code_; }
  const std::string& message() const { return message_; }
  const std::string& subject() const { return subject_; }

  // The same failure about `subject`.
  Status About(std::string subject) const {
    Status status = *this;
    status.subject_ = std::move(subject);
    return status;
  }

  // For logs: "ok", or "code: message" and " (subject)" when there is one.
  std::string ToString() const;

  bool operator==(const Status& other) const {
    return ok_ == other.ok_ && code_ == other.code_ && message_ == other.message_ &&
           subject_ == other.subject_;
  }
  bool operator!=(const Status& other) const { return !(*this == other); }

 private:
  bool ok_ = true;
  int code_ = 0;
  std::string message_;
  std::string subject_;
};

// A value, or the failure that kept it from being made. Asking a failed one
// for its value is a fault of the caller.
template <typename T>
class StatusOr {
 public:
  StatusOr(T value) : value_(std::move(value)) {}  // NOLINT: implicit on purpose
  StatusOr(Status status) : status_(std::move(status)) {}  // NOLINT: implicit on purpose

  bool ok() const { return status_.ok(); }
  const Status& status() const { return status_; }
  const T& value() const& { return value_; }
  T& value() & { return value_; }
  T&& value() && { return std::move(value_); }

 private:
  Status status_;
  T value_{};
};

}  // namespace base

#endif  // BASE_UTIL_STATUS_H_
