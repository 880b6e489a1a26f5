// Shared by the command-line tests: a private folder, file helpers, a small glyph strip, and a
// way to run the built tessivane-cli with its output captured.
#pragma once

#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "image/pcx_writer.h"
#include "image/raster_image.h"
#include "tests/support/strips.h"
#include "tests/support/temp_dir.h"

extern char** environ;

namespace tessivane::test {

inline std::string writeStrip(const TempDir& dir, const std::string& name = "strip.pcx") {
    const std::string path = dir.file(name);
    writePcxFile(stripPicture(), path);
    return path;
}

struct CliResult {
    int status = -1;
    std::string out;
    std::string err;
};

// Runs the program `args[0]` with the rest as its arguments, stdin from /dev/null (so it is no
// terminal), and stdout and stderr captured through files in `dir`.
inline CliResult runProgram(const TempDir& dir, std::vector<std::string> all) {
    const std::string outPath = dir.file(".cli-stdout");
    const std::string errPath = dir.file(".cli-stderr");
    std::vector<char*> argv;
    for (std::string& a : all) argv.push_back(a.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0644);
    posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0644);
    CliResult result;
    pid_t pid = 0;
    if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) == 0) {
        int wstatus = 0;
        if (waitpid(pid, &wstatus, 0) == pid && WIFEXITED(wstatus)) {
            result.status = WEXITSTATUS(wstatus);
        }
    }
    posix_spawn_file_actions_destroy(&actions);
    result.out = readText(outPath);
    result.err = readText(errPath);
    std::filesystem::remove(outPath);
    std::filesystem::remove(errPath);
    return result;
}

// A run the command line refuses: its arguments, exit status and what its message says.
struct Refusal {
    std::vector<std::string> args;
    int status;
    std::string says;
};

// Runs each case through `run` and checks what every refusal shares: the exit status, nothing
// on stdout, and one line on stderr, in the program's own words, that starts with who speaks
// ("tessivane-cli COMMAND: ", or "tessivane-cli: " before a command is known) and says why.
// `leftAlone`, when given, checks after each case what it must not have touched.
template <typename Run>
void expectRefusals(const std::vector<Refusal>& cases, Run run,
                    const std::function<void()>& leftAlone = {}) {
    static const std::vector<std::string> commands{"generate", "scan",    "decode", "inspect",
                                                   "render",   "convert", "extract"};
    for (const Refusal& c : cases) {
        std::string shown;
        for (const auto& a : c.args) shown += a + " ";
        SCOPED_TRACE(shown);
        const auto r = run(c.args);
        EXPECT_EQ(r.status, c.status) << r.err;
        EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
        // In our own words, never the argument parser's.
        for (const char* parserWords :
             {"The following", "Could not convert", " excludes ", " requires ", "At Most"})
            EXPECT_EQ(r.err.find(parserWords), std::string::npos) << r.err;
        const bool known = !c.args.empty() &&
                           std::find(commands.begin(), commands.end(), c.args[0]) != commands.end();
        const std::string speaker = known ? "tessivane-cli " + c.args[0] + ": " : "tessivane-cli: ";
        EXPECT_EQ(r.err.rfind(speaker, 0), 0u) << r.err;
        EXPECT_EQ(r.out, "");
        if (leftAlone) leftAlone();
    }
}

#ifdef TESSIVANE_CLI
// Runs the built tessivane-cli with `args`.
inline CliResult runCliBinary(const TempDir& dir, const std::vector<std::string>& args) {
    std::vector<std::string> all{TESSIVANE_CLI};
    all.insert(all.end(), args.begin(), args.end());
    return runProgram(dir, std::move(all));
}
#endif

}  // namespace tessivane::test
