/*
 * Reads a whole input file into one buffer after counting its size against the conversion's
 * budget.
 */
#include "input/whole_file.h"

#include "base/error.h"
#include "base/messages.h"
#include "base/size_limits.h"

namespace pixmorph {

WholeFile::WholeFile(InputFile& file, MemoryBudget& budget) {
  const uint64_t fileBytes = file.size();
  if (fileBytes > kMaxHeldBytes) failRead(messages::kTooLarge);
  // The budget is charged before the buffer exists.
  hold_ = MemoryHold(budget, fileBytes);
  bytes_ = LargeBuffer(static_cast<size_t>(fileBytes));
  file.seek(0);
  file.readExact(bytes_.data(), bytes_.size());
}

}  // namespace pixmorph
