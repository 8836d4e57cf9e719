// The outcome of a host operation: success, or the failure with its reason,
// returned together so that no later operation can overwrite the reason.
#pragma once
#include <cstring>
#include <memory>
#include <string>

namespace platform {

class Status {
 public:
  // Success.
  Status() = default;
  // A failure: the system's code (errno, or -1 for a path the host cannot
  // map), the host path it concerns (UTF-8; empty when the path has no host
  // form) and the reason (UTF-8).
  static Status Error(int code, std::string hostPath, std::string reason) {
    return Status(code, std::move(hostPath), std::move(reason));
  }
  // A failure with the system's text for errno `code`.
  static Status FromErrno(int code, std::string hostPath) {
    return Status(code, std::move(hostPath), std::strerror(code));
  }

  Status(const Status& other) : rep_(other.rep_ ? std::make_unique<Rep>(*other.rep_) : nullptr) {}
  Status& operator=(const Status& other) {
    if (this != &other) rep_ = other.rep_ ? std::make_unique<Rep>(*other.rep_) : nullptr;
    return *this;
  }
  Status(Status&&) noexcept = default;
  Status& operator=(Status&&) noexcept = default;

  bool ok() const { return rep_ == nullptr; }
  // True on success, so that `if (!env.CreateDirectory(p))` reads as it did.
  explicit operator bool() const { return ok(); }

  int code() const { return rep_ ? rep_->code : 0; }
  const std::string& hostPath() const { return rep_ ? rep_->hostPath : Empty(); }
  const std::string& reason() const { return rep_ ? rep_->reason : Empty(); }

 private:
  struct Rep {
    int code;
    std::string hostPath;
    std::string reason;
  };
  Status(int code, std::string hostPath, std::string reason)
      : rep_(std::make_unique<Rep>(Rep{code, std::move(hostPath), std::move(reason)})) {}
  static const std::string& Empty() {
    static const std::string empty;
    return empty;
  }

  // Null on success: a success costs no allocation.
  std::unique_ptr<Rep> rep_;
};

}  // namespace platform
