// The output file put in place: a file that appears at the target while the output is
// written is kept when replacing was not wanted, and replaced otherwise; nothing of the
// temporary file is ever seen in the folder.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "output/atomic_output.h"
#include "base/error.h"

namespace pixmorph {
namespace {

// Owns a fresh, uniquely named temporary directory for one test and deletes it, with everything
// inside, when destroyed.
class Folder {
public:
    Folder()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "ptgx-atomic-XXXXXX").string();
        // mkdtemp replaces the trailing XXXXXX in place, so afterwards the string holds the name
        // of the directory it created.
        if (!mkdtemp(pattern.data()))
            throw std::runtime_error("mkdtemp");
        path_ = pattern;
    }
    ~Folder()
    {
        // The error code is swallowed so the destructor never throws, even if removal fails.
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    std::vector<std::string> entries() const
    {
        std::vector<std::string> names;
        // Collects only the names of direct entries, in whatever order the directory yields; that
        // is enough where one entry at most is expected.
        for (const auto& e : std::filesystem::directory_iterator(path_))
            names.push_back(e.path().filename().string());
        return names;
    }
    std::filesystem::path path_;
};

std::string contents(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void put(const std::filesystem::path& path, const std::string& text)
{
    std::ofstream(path, std::ios::binary) << text;
}

struct AppearingCase {
    const char* name;
    Placement placement;
    const char* expectedContents; // of the target afterwards
    const char* expectedMessage; // empty: the commit succeeds
};

// Lets gtest print a case by its name in failure messages rather than as raw bytes.
void PrintTo(const AppearingCase& c, std::ostream* out)
{
    *out << c.name;
}

class FileAppearingAtTheTarget : public ::testing::TestWithParam<AppearingCase> { };

TEST_P(FileAppearingAtTheTarget, IsKeptOrReplacedAsAsked)
{
    const AppearingCase& c = GetParam();
    Folder folder;
    const std::filesystem::path target = folder.path_ / "out.png";
    std::string message;
    {
        AtomicOutput out(target.string(), c.placement);
        std::fputs("output", out.stream());
        // While the output is being written, it must have no entry in the target folder at all.
        EXPECT_TRUE(folder.entries().empty()) << "the unfinished output has a name";
        // Creates the target between opening and committing, which is the race this test is about.
        put(target, "appeared");
        try {
            out.commit();
        } catch (const ConvertError& e) {
            message = e.message();
            // A failing commit must attribute the error to the write side.
            EXPECT_EQ(e.side(), Side::Write);
        }
    }
    EXPECT_EQ(message, c.expectedMessage);
    EXPECT_EQ(contents(target), c.expectedContents);
    // Whether the target was kept or replaced, it must be the only entry left.
    EXPECT_EQ(folder.entries(), std::vector<std::string> {"out.png"});
}

// Each case's name becomes the test name suffix, so it has to be a valid gtest parameter name.
INSTANTIATE_TEST_SUITE_P(Placements, FileAppearingAtTheTarget,
    ::testing::Values(AppearingCase {"no_replace", Placement::NoReplace, "appeared",
                          "Cannot create output file: File exists"},
        AppearingCase {"replace", Placement::Replace, "output", ""}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

TEST(AtomicOutput, AbandonedOutputLeavesNothing)
{
    Folder folder;
    {
        AtomicOutput out((folder.path_ / "out.bmp").string(), Placement::Replace);
        // The output is destroyed without commit, so neither the target nor any temporary file may
        // remain.
        std::fputs("half", out.stream());
    }
    EXPECT_TRUE(folder.entries().empty());
}

} // namespace
} // namespace pixmorph
