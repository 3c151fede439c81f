// The one failure type inside the engine. The C entry point turns it into the
// message and side it reports; nothing of it crosses the C interface.
#pragma once

#include <string>
#include <utility>

namespace pixmorph {

enum class Side : int { Read = 1, Write = -1 };

class ConvertError {
 public:
  ConvertError(Side side, std::string message) : side_(side), message_(std::move(message)) {}
  Side side() const { return side_; }
  const std::string& message() const { return message_; }

 private:
  Side side_;
  std::string message_;
};

[[noreturn]] inline void failRead(std::string message) {
  throw ConvertError(Side::Read, std::move(message));
}
[[noreturn]] inline void failWrite(std::string message) {
  throw ConvertError(Side::Write, std::move(message));
}

// Text of an errno value, thread-safe.
std::string errnoText(int error);

}  // namespace pixmorph
