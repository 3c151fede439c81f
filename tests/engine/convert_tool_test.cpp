// pixmorph-convert's command line: the thread count is taken from 1 to 64 and refused
// otherwise, before anything is converted.

#include "engine_call.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <string>
#include <vector>

// Gives the child the test's own environment through posix_spawn.
extern char** environ;

namespace {

// Runs the tool with `args`, its output thrown away; returns its exit status.
int run_tool(std::vector<std::string> args)
{
    const std::string tool = PTGX_PIXMORPH_CONVERT;
    args.insert(args.begin(), tool);
    // The argv entries point into the strings of `args`, so `args` must stay alive and unchanged
    // until posix_spawn has run.
    std::vector<char*> argv;
    for (std::string& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Sends the tool's stdout and stderr to /dev/null so they stay out of the test log.
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    // posix_spawn returns an error number instead of setting errno; nonzero means no child was
    // started, so -1 is returned and no status is awaited.
    const int spawned = posix_spawn(&pid, tool.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0)
        return -1;
    int status = 0;
    waitpid(pid, &status, 0);
    // A child ended by a signal also yields -1, which matches no expected status.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(ConvertTool, TakesAThreadCountFromOneTo64)
{
    ScratchFolder folder;
    const std::string input = testdata_path("jpg/libjpeg-turbo/testorig.jpg").string();
    const std::string output = (folder / "out.png").string();
    struct Case {
        std::vector<std::string> args;
        int status;
    };
    const Case cases[] = {
        {{"--threads", "2", input, output}, 0},
        {{"--threads", "64", input, output, "90"}, 0},
        {{"--threads", "0", input, output}, 1},
        {{"--threads", "65", input, output}, 1},
        {{"--threads", "2x", input, output}, 1},
        {{"--threads", "", input, output}, 1},
        {{"--threads", input, output}, 1},
        {{input, "--threads", "2", output}, 1},
    };
    for (const Case& c : cases) {
        std::string shown;
        for (const std::string& a : c.args)
            shown += " " + a;
        // Clears the previous case's output so the check below sees only what this run wrote.
        std::filesystem::remove(output);
        EXPECT_EQ(run_tool(c.args), c.status) << shown;
        // A refused run must leave no output file, and a successful one must write it.
        EXPECT_EQ(std::filesystem::exists(output), c.status == 0) << shown;
    }
}

} // namespace
