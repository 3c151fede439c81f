#include "qt_prompts.h"

namespace ptgx {

TargetExistsResult QtPrompts::askTargetFileExists(const TargetExistsRequest& /*request*/)
{
    // The "File exists" dialog is shown here by the dialog's own code; until then: skip.
    return TargetExistsResult{};
}

} // namespace ptgx
