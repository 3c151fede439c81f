#include "qt_prompts.h"

namespace ptgx {

ConvertSingleFileChoice QtPrompts::askConvertSingleFile(const ConvertSingleFileRequest& /*request*/)
{
    // The "Convert single file" dialog is shown here by the dialog's own code; until then: cancel.
    return ConvertSingleFileChoice{};
}

} // namespace ptgx
