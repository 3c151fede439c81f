// What every C entry point of the library does around its work: turns the outcome into
// the message and side the caller reads, and lets no exception out.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <exception>
#include <new>
#include <string>

#include "base/error.h"
#include "base/messages.h"
#include "include/pixmorph.h"

namespace pixmorph {

inline int32_t putMessage(char* buffer, const std::string& text) {
  if (!buffer) return 0;
  const size_t n = std::min<size_t>(text.size(), PIXMORPH_MESSAGE_CAPACITY - 1);
  std::memcpy(buffer, text.data(), n);
  buffer[n] = '\0';
  return static_cast<int32_t>(n);
}

inline int32_t reportFailure(char* message, int32_t* errorSide, int side, const std::string& text) {
  if (errorSide) *errorSide = side;
  return putMessage(message, text);
}

// Runs `work`; "No Error" when it returns, else its failure with the side that failed.
template <class Work>
int32_t runGuarded(char* message, int32_t* errorSide, Work&& work) {
  try {
    work();
    return putMessage(message, messages::kNoError);
  } catch (const ConvertError& e) {
    return reportFailure(message, errorSide, static_cast<int>(e.side()), e.message());
  } catch (const std::bad_alloc&) {
    return reportFailure(message, errorSide, 1, messages::kOutOfMemory);
  } catch (const std::exception& e) {
    return reportFailure(message, errorSide, 1, std::string("Internal error: ") + e.what());
  } catch (...) {
    return reportFailure(message, errorSide, 1, "Internal error");
  }
}

}  // namespace pixmorph
