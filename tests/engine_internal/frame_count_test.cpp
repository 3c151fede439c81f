// How many frames or pages an input holds, as the report gives it: GIF's blocks walked
// without decoding, and the counts the other readers take from their libraries.
#include <gtest/gtest.h>

#include <string>

#include "pipeline/convert.h"
#include "input/input_file.h"
#include "memory/memory_budget.h"
#include "pipeline/pipeline.h"
#include "base/size_limits.h"

namespace {

using namespace pixmorph;

uint32_t frames_of(const std::string& relative)
{
    const std::string path = std::string(PTGX_TESTDATA_DIR) + "/" + relative;
    MemoryBudget budget(kMaxHeldBytes, processMemoryPool());
    InputFile file(path);
    return openSource(file, inputFormat(file, path), Format::Png, budget)->info().frames;
}

TEST(FrameCount, TellsHowManyFramesOrPagesTheInputHolds)
{
    EXPECT_EQ(frames_of("gif/gif-test-suite/animated_loop.gif"), 4u);
    EXPECT_EQ(frames_of("gif/giflib/porsche.gif"), 1u);
    EXPECT_EQ(frames_of("tiff/pillow/multipage.tiff"), 3u);
    EXPECT_EQ(frames_of("png/pngsuite/basn2c08.png"), 1u);
    EXPECT_EQ(frames_of("webp/image-webp/animated/random_lossless.webp"), 3u);
    EXPECT_EQ(frames_of("heic/pillow_heif/heif/zPug_3.heic"), 3u);
}

} // namespace
