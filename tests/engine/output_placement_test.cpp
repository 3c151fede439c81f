// How an output is put in place: never over a file when told not to replace, with the
// replaced file's permissions but no special bits, nothing left behind when the
// process is killed half-way, and only regular files read as inputs.

#include "engine/include/pixmorph.h"
#include "engine/api/pixmorph_internal.h"
#include "engine_call.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <climits>
#include <functional>
#include <stdexcept>
#include <cstring>
#include <string>
#include <vector>

// Checks how the engine's convert and encode calls put an output in place. With no-replace
// placement, a file or symlink already at the target is kept. A replaced target keeps its
// permission bits but loses set-user-id, set-group-id and sticky, and a new output gets what the
// creation mask leaves. Inputs that are not regular files fail on the read side. A folder held by
// a descriptor keeps receiving the output after its path is swapped for a link, and a kept input
// time survives every entry. Two tests run the convert tool as a child, which gets this process's
// environment through environ: one is killed by SIGKILL mid-write and one runs under a file-size
// limit.
extern char** environ;

namespace {

// Sentinel content written into targets beforehand; reading the same bytes back afterwards shows
// the call left the target untouched.
const std::vector<uint8_t> kKeep {'k', 'e', 'e', 'p', ' ', 'm', 'e'};

struct NoReplaceCase {
    std::string name;
    // A path relative to the test data folder, resolved through testdata_path.
    std::string input; // in the test data
    std::string output_extension;
};

// Lets gtest print a parameter by its name in failure messages instead of as raw bytes.
void PrintTo(const NoReplaceCase& c, std::ostream* out)
{
    *out << c.name;
}

class NoReplace : public ::testing::TestWithParam<NoReplaceCase> { };

// The file at the target stands there before the call, as one that appeared during the
// conversion would when the output is put in place.
TEST_P(NoReplace, KeepsAFileFoundAtTheTargetAndFailsOnTheWriteSide)
{
    const NoReplaceCase& c = GetParam();
    ScratchFolder folder;
    const std::filesystem::path target = folder / ("out" + c.output_extension);
    // The target exists before the call, so no-replace placement must refuse it.
    write_bytes(target, kKeep);

    const EngineResult result = convert_file(testdata_path(c.input), target, 80, PIXMORPH_MODE_NO_REPLACE);
    // Here side -1 goes with the output-side message, while the read-side failures in these tests
    // report 1.
    EXPECT_EQ(result.side, -1);
    EXPECT_EQ(result.message, "Cannot create output file: File exists");
    EXPECT_EQ(read_bytes(target), kKeep);
    // Only the target itself may remain, so a temporary file left by the failed placement would
    // show up here.
    EXPECT_EQ(folder.entries(), std::vector<std::string> {target.filename().string()});
}

TEST_P(NoReplace, WritesTheOutputWhereNothingStands)
{
    const NoReplaceCase& c = GetParam();
    ScratchFolder folder;
    const std::filesystem::path target = folder / ("out" + c.output_extension);

    const EngineResult result = convert_file(testdata_path(c.input), target, 80, PIXMORPH_MODE_NO_REPLACE);
    EXPECT_EQ(result.message, "No Error");
    EXPECT_EQ(folder.entries(), std::vector<std::string> {target.filename().string()});
    // Over 100 bytes shows that real encoded data was written, not an empty or partial file.
    EXPECT_GT(std::filesystem::file_size(target), 100u);
}

// The fourth argument makes test names from each case's name, so names must stay unique and made
// only of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Paths, NoReplace,
    ::testing::Values(NoReplaceCase {"png_to_bmp", "png/pngsuite/basn2c08.png", ".bmp"},
        NoReplaceCase {"gif_to_png", "gif/pillow/transparent.gif", ".png"},
        NoReplaceCase {"png_to_jpg", "png/pngsuite/basn6a08.png", ".jpg"},
        NoReplaceCase {"jpg_to_jpg_without_decoding_to_rgb", "jpg/libjpeg-turbo/testorig.jpg", ".jpg"}),
    [](const auto& param_info) { return param_info.param.name; });

TEST(NoReplace, ASymlinkAtTheTargetIsKeptToo)
{
    ScratchFolder folder;
    write_bytes(folder / "elsewhere.bmp", kKeep);
    // The link's target is relative, so it resolves to elsewhere.bmp in the same folder; the link
    // therefore points at an existing file, not nowhere.
    std::filesystem::create_symlink("elsewhere.bmp", folder / "out.bmp");
    const EngineResult result = convert_file(
        testdata_path("png/pngsuite/basn2c08.png"), folder / "out.bmp", 80, PIXMORPH_MODE_NO_REPLACE);
    EXPECT_EQ(result.side, -1);
    EXPECT_TRUE(std::filesystem::is_symlink(folder / "out.bmp"));
    EXPECT_EQ(read_bytes(folder / "elsewhere.bmp"), kKeep);
}

// Permission bits of a target that is replaced, and those its replacement gets.
struct PermissionCase {
    std::string name;
    mode_t before;
    mode_t after;
};

void PrintTo(const PermissionCase& c, std::ostream* out)
{
    *out << c.name;
}

class ReplacedTarget : public ::testing::TestWithParam<PermissionCase> { };

TEST_P(ReplacedTarget, KeepsItsPermissionsWithoutSpecialBits)
{
    const PermissionCase& c = GetParam();
    ScratchFolder folder;
    const std::filesystem::path target = folder / "out.png";
    write_bytes(target, kKeep);
    // Sets the starting mode explicitly, because the mode write_bytes gives depends on the
    // process's creation mask.
    ASSERT_EQ(chmod(target.c_str(), c.before), 0);

    ASSERT_EQ(convert_file(testdata_path("png/pngsuite/basn2c08.png"), target).message, "No Error");
    struct stat st { };
    ASSERT_EQ(stat(target.c_str(), &st), 0);
    // Masking with 07777 keeps the permission bits together with the set-user-id, set-group-id and
    // sticky bits, so a special bit carried over would fail the comparison; for example, 04755
    // must come out as 0755.
    EXPECT_EQ(st.st_mode & 07777, c.after);
    // The contents must have changed, which proves the target really was replaced and not just
    // left alone with its mode.
    EXPECT_NE(read_bytes(target), kKeep);
}

INSTANTIATE_TEST_SUITE_P(Modes, ReplacedTarget,
    ::testing::Values(PermissionCase {"owner_only", 0600, 0600},
        PermissionCase {"group_readable", 0640, 0640}, PermissionCase {"set_user_id", 04755, 0755},
        PermissionCase {"set_group_id", 02775, 0775}, PermissionCase {"sticky", 01666, 0666}),
    [](const auto& param_info) { return param_info.param.name; });

// A new output gets the permissions any new file gets under the process's creation mask,
// for each placement; so does one written over a symlink that points nowhere.
TEST(NewOutput, GetsTheModeTheCreationMaskLeaves)
{
    // Each mask gives a different expected mode: 0666 & ~022 is 0644, ~027 gives 0640 and ~077
    // gives 0600.
    for (const mode_t mask : {mode_t(022), mode_t(027), mode_t(077)}) {
        // Zero is the replacing placement, and the other value asks not to replace.
        for (const int mode : {0, int(PIXMORPH_MODE_NO_REPLACE)}) {
            SCOPED_TRACE(std::to_string(mask) + (mode ? " no-replace" : " replace"));
            ScratchFolder folder;
            // umask is process-wide and returns the previous mask, which is restored right after
            // the call so that a failing assertion below cannot leave the mask changed for later
            // tests.
            const mode_t before = umask(mask);
            const EngineResult result =
                convert_file(testdata_path("png/pngsuite/basn2c08.png"), folder / "out.bmp", 80, mode);
            umask(before);
            ASSERT_EQ(result.message, "No Error");
            struct stat st { };
            ASSERT_EQ(stat((folder / "out.bmp").c_str(), &st), 0);
            // The expectation is exactly the mode a plain new file would get, so no extra bit set
            // by the engine goes unnoticed.
            EXPECT_EQ(st.st_mode & 07777, 0666 & ~mask);
        }
    }
}

// Inputs that are not regular files are a read error, at once.
struct NonRegularCase {
    std::string name;
    // Builds the input inside the given folder, or outside it, and returns its path.
    std::function<std::filesystem::path(const ScratchFolder&)> prepare;
};

void PrintTo(const NonRegularCase& c, std::ostream* out)
{
    *out << c.name;
}

class NonRegularInput : public ::testing::TestWithParam<NonRegularCase> { };

TEST_P(NonRegularInput, IsAReadErrorWithoutWaiting)
{
    ScratchFolder folder;
    const std::filesystem::path input = GetParam().prepare(folder);
    // The folder is listed before the call so the check below sees that no output or temporary
    // file was added.
    const std::vector<std::string> before = folder.entries();

    const EngineResult result = convert_file(input, folder / "out.png");
    EXPECT_EQ(result.side, 1);
    EXPECT_EQ(result.message, "Cannot read input file: not a regular file");
    EXPECT_EQ(folder.entries(), before);
}

INSTANTIATE_TEST_SUITE_P(Kinds, NonRegularInput,
    ::testing::Values(NonRegularCase {"fifo_without_a_writer",
                          [](const ScratchFolder& f) {
                              const auto path = f / "x.jpg";
                              // Throwing makes the test fail plainly, rather than handing
                              // convert_file a path that does not exist.
                              if (mkfifo(path.c_str(), 0600) != 0)
                                  throw std::runtime_error("mkfifo failed");
                              return path;
                          }},
        NonRegularCase {
            "character_device", [](const ScratchFolder&) { return std::filesystem::path("/dev/zero"); }}),
    [](const auto& param_info) { return param_info.param.name; });

// A PNG of width x height RGB pixels with a pattern that does not compress to nothing.
void write_large_png(const std::filesystem::path& path, uint32_t width, uint32_t height)
{
    // The eight-byte PNG signature.
    std::vector<uint8_t> file {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    auto put32 = [](std::vector<uint8_t>& out, uint32_t v) {
        for (int shift = 24; shift >= 0; shift -= 8)
            out.push_back(uint8_t(v >> shift));
    };
    // Writes a chunk as its four-byte big-endian length, its four-letter type and its data, then a
    // CRC taken from the type onward, since start is recorded after the length.
    auto chunk = [&](const char* type, const std::vector<uint8_t>& data) {
        put32(file, static_cast<uint32_t>(data.size()));
        const size_t start = file.size();
        file.insert(file.end(), type, type + 4);
        file.insert(file.end(), data.begin(), data.end());
        put32(file,
            static_cast<uint32_t>(crc32(0, file.data() + start, static_cast<uInt>(file.size() - start))));
    };
    std::vector<uint8_t> ihdr;
    put32(ihdr, width);
    put32(ihdr, height);
    // Bit depth 8 and colour type 2 (truecolour RGB), followed by compression, filter and
    // interlace methods 0.
    ihdr.insert(ihdr.end(), {8, 2, 0, 0, 0});
    chunk("IHDR", ihdr);

    z_stream zs {};
    // Level 1 keeps compression fast, which matters for the 6000 x 4000 input: 4000 rows of 18001
    // bytes is 72,004,000 raw bytes.
    deflateInit(&zs, 1);
    // Each row starts with one filter-type byte ahead of width x 3 colour bytes.
    std::vector<uint8_t> row(1 + size_t {width} * 3), compressed;
    std::vector<uint8_t> buffer(1 << 16);
    // The loop runs one step past the last row; that step feeds no new input and only finishes the
    // deflate stream.
    for (uint32_t y = 0; y <= height; ++y) {
        const bool last = y == height;
        if (!last) {
            // Filter type 0 stores the row's bytes as they are.
            row[0] = 0;
            for (uint32_t x = 0; x < width; ++x) {
                // Coordinate-based values truncated to a byte vary from pixel to pixel, so the
                // data does not deflate to almost nothing.
                row[1 + 3 * x] = uint8_t(x ^ y);
                row[2 + 3 * x] = uint8_t((x * 7) + (y >> 3));
                row[3 + 3 * x] = uint8_t(y);
            }
            zs.next_in = row.data();
            zs.avail_in = static_cast<uInt>(row.size());
        }
        do {
            zs.next_out = buffer.data();
            zs.avail_out = static_cast<uInt>(buffer.size());
            deflate(&zs, last ? Z_FINISH : Z_NO_FLUSH);
            compressed.insert(
                compressed.end(), buffer.data(), buffer.data() + (buffer.size() - zs.avail_out));
        } while (zs.avail_out == 0);
    }
    deflateEnd(&zs);
    // All image data goes into one IDAT chunk, whose length must fit the 32-bit length field.
    chunk("IDAT", compressed);
    chunk("IEND", {});
    write_bytes(path, file);
}

// The size of a file the process `pid` has open in `folder` (named or not), or -1.
long long open_file_size_in(pid_t pid, const std::filesystem::path& folder)
{
    const std::filesystem::path fds = "/proc/" + std::to_string(pid) + "/fd";
    std::error_code error;
    // With an error code, a process that has already gone leaves the iterator at its end, so the
    // function returns -1 instead of throwing.
    for (const auto& entry : std::filesystem::directory_iterator(fds, error)) {
        char link[PATH_MAX];
        const ssize_t n = readlink(entry.path().c_str(), link, sizeof link - 1);
        if (n <= 0)
            continue;
        link[n] = 0;
        // Matching folder plus a slash means a sibling path that only starts with the folder's
        // name, such as a folder with a suffix, does not count.
        if (std::string(link).rfind(folder.string() + "/", 0) != 0)
            continue;
        struct stat st { };
        // stat on the descriptor entry follows it to the open file itself, so a file that was
        // unlinked or never given a name is measured as well.
        if (stat(entry.path().c_str(), &st) == 0 && S_ISREG(st.st_mode))
            return st.st_size;
    }
    return -1;
}

// A conversion killed with SIGKILL while its output is half written leaves the output
// folder as it was: no temporary file, the existing target unchanged.
TEST(KilledConversion, LeavesNothingBehindAndTheTargetIntact)
{
    ScratchFolder inputs, outputs;
    const std::filesystem::path input = inputs / "large.png";
    // A large input makes the conversion write for long enough that the poll below can catch it
    // mid-write.
    write_large_png(input, 6000, 4000);
    const std::filesystem::path target = outputs / "large.bmp";
    write_bytes(target, kKeep);

    // PTGX_PIXMORPH_CONVERT gives the path of the convert tool that is run.
    const std::string tool = PTGX_PIXMORPH_CONVERT;
    std::vector<std::string> args {tool, input.string(), target.string()};
    std::vector<char*> argv;
    // The argument strings stay alive in args while argv points into them, until posix_spawn has
    // copied them.
    for (std::string& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    ASSERT_EQ(posix_spawn(&pid, tool.c_str(), nullptr, nullptr, argv.data(), environ), 0);

    // Waits until part of the output has reached the file, then kills the process.
    bool caught = false;
    for (;;) {
        int status = 0;
        if (waitpid(pid, &status, WNOHANG) == pid)
            break; // finished before it could be caught
        // A regular file of nonzero size open in the output folder means part of the output has
        // been written.
        if (open_file_size_in(pid, outputs.path()) > 0) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            // Only a death by the signal counts as caught; a process that exited in the short gap
            // before the kill does not.
            caught = WIFSIGNALED(status);
            break;
        }
        // Polls every 500 microseconds so that the kill lands well before the output is complete.
        usleep(500);
    }
    ASSERT_TRUE(caught) << "the conversion ended before part of its output was written";
    // After SIGKILL no cleanup code can run in the child, so only the unchanged target may remain.
    EXPECT_EQ(outputs.entries(), std::vector<std::string> {"large.bmp"});
    EXPECT_EQ(read_bytes(target), kKeep);
}

// The output folder held by its descriptor: swapped for a link to another folder after
// it was opened, it still receives the output (replacing, or not, as asked), and the
// other folder gets nothing. Through the path, the output used to follow the link.
struct HeldFolderCase {
    std::string name;
    std::string output;
    int mode;
    // With existing false no file is written, and the held folder starts out empty.
    bool existing; // a file stands at the target in the held folder
    std::string message;
};

void PrintTo(const HeldFolderCase& c, std::ostream* out)
{
    *out << c.name;
}

class HeldOutputFolder : public ::testing::TestWithParam<HeldFolderCase> { };

TEST_P(HeldOutputFolder, KeepsTheOutputInItWhenItIsSwappedForALink)
{
    const HeldFolderCase& c = GetParam();
    ScratchFolder root;
    std::filesystem::create_directories(root / "out");
    std::filesystem::create_directories(root / "elsewhere");
    if (c.existing)
        write_bytes(root / "out" / c.output, kKeep);
    // O_PATH opens the folder itself without reading it, and O_CLOEXEC keeps the descriptor out of
    // any child a later test might start.
    const int folder = open((root / "out").c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(folder, 0);
    std::filesystem::rename(root / "out", root / "held");
    std::filesystem::create_directory_symlink(root / "elsewhere", root / "out");

    char message[PIXMORPH_MESSAGE_CAPACITY] = {};
    int32_t side = 0;
    const std::string input = testdata_path("png/pngsuite/basn2c08.png").string();
    // A case name starting with decoded picks the decode-then-encode entry, and any other name
    // picks the single convert entry.
    if (c.name.rfind("decoded", 0) == 0) {
        pixmorph_decoded* decoded = pixmorph_internal_decode(input.c_str(), message, &side);
        ASSERT_NE(decoded, nullptr);
        pixmorph_internal_encode_at(decoded, folder, c.output.c_str(), 80, c.mode, message, &side);
        pixmorph_internal_release(decoded);
    } else {
        pixmorph_internal_convert_at(input.c_str(), folder, c.output.c_str(), 80, c.mode, 1, message, &side);
    }
    close(folder);
    EXPECT_EQ(std::string(message), c.message);
    EXPECT_TRUE(std::filesystem::is_empty(root / "elsewhere"));
    EXPECT_EQ(root.entries(), (std::vector<std::string> {"elsewhere", "held", "out"}));
    std::vector<std::string> held;
    for (const auto& entry : std::filesystem::directory_iterator(root / "held"))
        held.push_back(entry.path().filename().string());
    EXPECT_EQ(held, std::vector<std::string> {c.output});
    // The held file keeps its sentinel bytes only when it already existed and the call failed;
    // not_replacing expects them kept, replacing expects them gone, and new_output never had them.
    EXPECT_EQ(read_bytes(root / "held" / c.output) == kKeep, c.existing && c.message != "No Error");
}

INSTANTIATE_TEST_SUITE_P(Calls, HeldOutputFolder,
    ::testing::Values(HeldFolderCase {"new_output", "a.bmp", 0, false, "No Error"},
        HeldFolderCase {"replacing", "a.jpg", 0, true, "No Error"},
        HeldFolderCase {"not_replacing", "a.png", PIXMORPH_MODE_NO_REPLACE, true,
            "Cannot create output file: File exists"},
        HeldFolderCase {"decoded_new_output", "a.png", PIXMORPH_MODE_NO_REPLACE, false, "No Error"},
        HeldFolderCase {"decoded_replacing", "a.bmp", 0, true, "No Error"}),
    [](const auto& param_info) { return param_info.param.name; });

// With PIXMORPH_MODE_KEEP_INPUT_TIME the output bears the input's modification time,
// to the nanosecond, through every convert entry and placement (a JPG copied losslessly
// to a JPG included); the encodes of a decoded input, which have no input file, leave it.
TEST(KeptInputTime, IsTheOutputsWhicheverEntryPlacesIt)
{
    // A fractional second is included so that losing nanoseconds along the way would fail the
    // check.
    constexpr timespec kInputTime {981173106, 123456789}; // 2001-02-03 04:05:06.123456789
    const auto entries = std::vector<std::pair<std::string,
        std::function<std::string(const std::filesystem::path&, const ScratchFolder&, const std::string&, int)>>> {
        {"convert", [](const auto& input, const auto& folder, const std::string& name, int mode) {
             return convert_file(input, folder / name, 80, mode).message;
         }},
        {"convert_on_two_threads", [](const auto& input, const auto& folder, const std::string& name, int mode) {
             char message[PIXMORPH_MESSAGE_CAPACITY] = {};
             int32_t side = 0;
             // Passes 2 where the other two entries pass 1.
             pixmorph_internal_convert(input.c_str(), (folder / name).c_str(), 80, mode, 2, message, &side);
             return std::string(message);
         }},
        {"convert_in_held_folder", [](const auto& input, const auto& folder, const std::string& name, int mode) {
             char message[PIXMORPH_MESSAGE_CAPACITY] = {};
             int32_t side = 0;
             // The folder is held by its descriptor, and the output is named relative to it, as in
             // the held-folder test.
             const int fd = open(folder.path().c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
             pixmorph_internal_convert_at(input.c_str(), fd, name.c_str(), 80, mode, 1, message, &side);
             close(fd);
             return std::string(message);
         }},
    };
    for (const auto& [entry, call] : entries) {
        for (const std::string output : {"new.png", "replaced.bmp", "copied.jpg"}) {
            for (const int placement : {0, int(PIXMORPH_MODE_NO_REPLACE)}) {
                SCOPED_TRACE(entry + " " + output + (placement ? " no-replace" : " replace"));
                const bool replacing = output == "replaced.bmp";
                // Not replacing over a file would fail by design, so that pair of settings is
                // skipped.
                if (replacing && placement)
                    continue;
                ScratchFolder folder;
                const std::filesystem::path input = folder / "input.jpg";
                std::filesystem::copy_file(testdata_path("jpg/libjpeg-turbo/testorig.jpg"), input);
                // UTIME_OMIT leaves the access time as it is, while the second entry sets the
                // modification time.
                const timespec times[2] = {{0, UTIME_OMIT}, kInputTime};
                ASSERT_EQ(utimensat(AT_FDCWD, input.c_str(), times, 0), 0);
                if (replacing)
                    write_bytes(folder / output, kKeep);
                ASSERT_EQ(call(input, folder, output, placement | PIXMORPH_MODE_KEEP_INPUT_TIME), "No Error");
                struct stat st { };
                ASSERT_EQ(stat((folder / output).c_str(), &st), 0);
                EXPECT_EQ(st.st_mtim.tv_sec, kInputTime.tv_sec);
                EXPECT_EQ(st.st_mtim.tv_nsec, kInputTime.tv_nsec);
                // Two entries are the input and the output, so a leftover temporary file would
                // make three.
                EXPECT_EQ(folder.entries().size(), 2u) << "nothing else left in the folder";
            }
        }
    }

    ScratchFolder folder;
    const std::filesystem::path input = folder / "input.png";
    std::filesystem::copy_file(testdata_path("png/pngsuite/basn2c08.png"), input);
    const timespec times[2] = {{0, UTIME_OMIT}, kInputTime};
    ASSERT_EQ(utimensat(AT_FDCWD, input.c_str(), times, 0), 0);
    char message[PIXMORPH_MESSAGE_CAPACITY] = {};
    int32_t side = 0;
    pixmorph_decoded* decoded = pixmorph_internal_decode(input.c_str(), message, &side);
    ASSERT_NE(decoded, nullptr);
    pixmorph_internal_encode(
        decoded, (folder / "encoded.bmp").c_str(), 80, PIXMORPH_MODE_KEEP_INPUT_TIME, message, &side);
    pixmorph_internal_release(decoded);
    ASSERT_EQ(std::string(message), "No Error");
    struct stat st { };
    ASSERT_EQ(stat((folder / "encoded.bmp").c_str(), &st), 0);
    // The decoded input carries no file time, so the output gets the current time, which is later
    // than the input time set far in the past.
    EXPECT_GT(st.st_mtim.tv_sec, kInputTime.tv_sec);
}

// pixmorph-convert with a file-size limit below its output's size: a write error
// with a message, the target as it was, where the limit's signal used to end it.
TEST(ConvertTool, ReportsTheFileSizeLimitAsAWriteError)
{
    ScratchFolder inputs, outputs;
    const std::filesystem::path input = inputs / "large.png";
    write_large_png(input, 600, 400);
    const std::filesystem::path target = outputs / "large.bmp";
    write_bytes(target, kKeep);

    int pipe_ends[2];
    ASSERT_EQ(pipe(pipe_ends), 0);
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        // The 64 << 10 limit is 65,536 bytes, well under a 600 x 400 image at three bytes a pixel,
        // which is 720,000 bytes.
        const rlimit limit {64 << 10, 64 << 10};
        setrlimit(RLIMIT_FSIZE, &limit);
        // The child's standard output goes into the pipe, so the parent can read what the tool
        // prints.
        dup2(pipe_ends[1], STDOUT_FILENO);
        const std::string tool = PTGX_PIXMORPH_CONVERT;
        execl(tool.c_str(), tool.c_str(), input.c_str(), target.c_str(), static_cast<char*>(nullptr));
        // This is reached only if execl fails, and _exit skips the test framework's cleanup in the
        // forked copy.
        _exit(127);
    }
    // The parent closes its write end so that read returns end of file once the child has exited.
    close(pipe_ends[1]);
    std::string printed;
    char buffer[512];
    for (ssize_t n; (n = read(pipe_ends[0], buffer, sizeof buffer)) > 0;)
        printed.append(buffer, static_cast<size_t>(n));
    close(pipe_ends[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    // Being ended by SIGXFSZ, the signal the limit sends, would fail here and name the signal.
    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 1);
    // The tool must print the system message for an oversized file followed by side -1.
    EXPECT_NE(printed.find("File too large\n-1\n"), std::string::npos) << printed;
    EXPECT_EQ(outputs.entries(), std::vector<std::string> {"large.bmp"});
    EXPECT_EQ(read_bytes(target), kKeep);
}

} // namespace
