#pragma once

#include <exception>
#include <string>

namespace platform {

// The general exception class of the system. Every error that the system
// raises itself derives from it; the message is shown to the user as it is.
class Exception : public std::exception {
 public:
  explicit Exception(std::string message);

  const std::string& Message() const noexcept;
  const char* what() const noexcept override;
  void SetMessage(std::string message);

 private:
  std::string message_;
};

// A text that does not convert to the number or value asked for.
class EConvertError : public Exception {
 public:
  using Exception::Exception;
};

// Raised by Format for a format text that does not match its arguments.
class EFormatError : public EConvertError {
 public:
  using EConvertError::EConvertError;
};

}  // namespace platform
