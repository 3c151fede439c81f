#include "jpeg_recompress.h"

namespace pixmorph {

bool recompressJpeg(InputFile&, const std::string&, int) { return false; }

}  // namespace pixmorph
