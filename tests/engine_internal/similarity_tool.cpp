// Prints how alike two image files look (SSIMULACRA 2, 0 to 100) as the engine scores
// them: both decoded by the engine's own readers, turned upright. For the fixtures of
// the metric's test and for the benchmarks.
//
//   similarity_tool REFERENCE DISTORTED
#include <cstdio>
#include <exception>

#include "base/error.h"
#include "input/input_file.h"
#include "memory/memory_budget.h"
#include "metric/similarity.h"
#include "pipeline/pipeline.h"
#include "base/size_limits.h"

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s REFERENCE DISTORTED\n", argv[0]);
        return 2;
    }
    using namespace pixmorph;
    try {
        MemoryBudget budget(kMaxHeldBytes, processMemoryPool());
        InputFile reference(argv[1]);
        InputFile distorted(argv[2]);
        auto referenceRows = openSource(reference, inputFormat(reference, argv[1]), Format::Png, budget);
        auto distortedRows = openSource(distorted, inputFormat(distorted, argv[2]), Format::Png, budget);
        std::printf("%.8f\n", similarity(*referenceRows, *distortedRows, budget));
        return 0;
    } catch (const ConvertError& error) {
        std::fprintf(stderr, "%s\n", error.message().c_str());
    } catch (const std::exception& error) {
        std::fprintf(stderr, "%s\n", error.what());
    }
    return 1;
}
