/*
 * Holds the message text that what() exposes; the pointer it returns lasts until SetMessage() or
 * destruction.
 */
#include "platform/exceptions.h"

#include <utility>

namespace platform {

Exception::Exception(std::string message) : message_(std::move(message)) {}

const std::string& Exception::Message() const noexcept { return message_; }

const char* Exception::what() const noexcept { return message_.c_str(); }

void Exception::SetMessage(std::string message) { message_ = std::move(message); }

}  // namespace platform
