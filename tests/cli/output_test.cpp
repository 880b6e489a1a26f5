// Where every writing command of tessivane-cli puts its files: only a regular file or nothing is
// replaced, never the command's own input, and a standard output that cannot be written fails.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <functional>

#include "cli_support.h"

namespace tessivane::test {
namespace {

using Args = std::vector<std::string>;

const std::string kNotRegular = ", not a regular file: only a regular file is replaced.";
const std::string kWriteProtected =
    "The file is write-protected: its permissions do not let its owner write it.";

class Output : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(dir.ok());
        strip = writeStrip(dir);
        font = dir.file("font.fnt");
        const CliResult made = runCliBinary(dir, {"generate", "--image", strip, "--symbols", "AC",
                                                  "--split-color", "#FF00FF", "--output", font});
        ASSERT_EQ(made.status, 0) << made.err;
    }
    TempDir dir;
    std::string strip, font;
};

struct Command {
    const char* name;
    const char* extension;
    std::function<Args(const std::string& strip, const std::string& font, const std::string& out,
                       const std::string& spare)>
        args;
};

// Each writing command with OUT as the file it writes; SPARE is a free name for a second output.
std::vector<Command> writingCommands() {
    return {
        {"generate", ".fnt",
         [](auto& strip, auto&, auto& out, auto&) {
             return Args{"generate",      "--image", strip,      "--symbols", "AC",
                         "--split-color", "#FF00FF", "--output", out};
         }},
        {"decode", ".png",
         [](auto& strip, auto&, auto& out, auto&) {
             return Args{"decode", strip, "--output", out};
         }},
        {"convert", ".pcx",
         [](auto& strip, auto&, auto& out, auto&) {
             return Args{"convert", strip, out, "--split-color", "#FF00FF"};
         }},
        {"render", ".png",
         [](auto&, auto& font, auto& out, auto&) {
             return Args{"render", font, "--text", "CA", "--output", out};
         }},
        {"extract", ".pcx",
         [](auto&, auto& font, auto& out, auto&) {
             return Args{"extract", font, "--image", out};
         }},
        {"extract --symbols-file", ".txt",
         [](auto&, auto& font, auto& out, auto& spare) {
             return Args{"extract", font, "--image", spare + ".pcx", "--symbols-file", out};
         }},
    };
}

// One table: every writing command against everything that may stand at its output. What may
// not be replaced is refused with the reason and exit status 1, and stays exactly as it was;
// nothing else is written (extract's strip neither, when its symbols file is refused). A link to
// a regular file is followed: that file is replaced, its mode kept, and the link stays.
TEST_F(Output, EveryWritingCommandReplacesOnlyARegularFile) {
    struct Stand {
        const char* name;
        std::function<bool(const std::string& path)> make;  // false: cannot be made here
        std::string says;                                   // empty: written through
        bool inMissingFolder = false;
    };
    const Stand stands[] = {
        {"a FIFO", [](auto& path) { return ::mkfifo(path.c_str(), 0666) == 0; },
         "It is a named pipe (FIFO)" + kNotRegular},
        {"a character device",
         [](auto& path) { return ::mknod(path.c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0; },
         "It is a character device" + kNotRegular},
        {"a write-protected file",
         [](auto& path) {
             writeText(path, "old");
             return ::chmod(path.c_str(), 0444) == 0;
         },
         kWriteProtected},
        {"a dangling link", [](auto& path) { return ::symlink("nowhere", path.c_str()) == 0; },
         "It is a link to <nowhere>, which does not exist."},
        {"a missing folder", [](auto&) { return true; }, "No such file or directory", true},
        {"a link to a regular file",
         [this](auto& path) {
             writeText(dir.file("real"), "old");
             return ::chmod(dir.file("real").c_str(), 0604) == 0 &&
                    ::symlink("real", path.c_str()) == 0;
         },
         ""},
    };
    const std::vector<std::string> inputsBefore = {readText(strip), readText(font)};
    for (const Command& command : writingCommands()) {
        for (const Stand& stand : stands) {
            SCOPED_TRACE(std::string(command.name) + " onto " + stand.name);
            const std::string out = dir.file(std::string(stand.inMissingFolder ? "missing/" : "") +
                                             "out" + command.extension);
            if (!stand.make(out)) {
                // Only a device node needs what a test may lack (root).
                ASSERT_EQ(errno, EPERM);
                continue;
            }
            const std::vector<std::string> namesBefore = dir.names();
            struct stat before {};
            const bool existed = ::lstat(out.c_str(), &before) == 0;
            const CliResult r =
                runCliBinary(dir, command.args(strip, font, out, dir.file("spare")));
            struct stat after {};
            const bool exists = ::lstat(out.c_str(), &after) == 0;
            if (stand.says.empty()) {
                EXPECT_EQ(r.status, 0) << r.err;
                EXPECT_TRUE(S_ISLNK(after.st_mode));
                EXPECT_NE(readText(dir.file("real")), "old");
                struct stat real {};
                ASSERT_EQ(::stat(dir.file("real").c_str(), &real), 0);
                EXPECT_EQ(real.st_mode & 07777, 0604u);
            } else {
                EXPECT_EQ(r.status, 1);
                EXPECT_NE(r.err.find(stand.says), std::string::npos) << r.err;
                EXPECT_EQ(r.err.find("\n\n\n"), std::string::npos) << r.err;
                EXPECT_EQ(exists, existed);
                if (existed) {
                    EXPECT_EQ(after.st_ino, before.st_ino);
                    EXPECT_EQ(after.st_mode, before.st_mode);
                    EXPECT_EQ(after.st_size, before.st_size);
                }
                EXPECT_EQ(dir.names(), namesBefore);
            }
            EXPECT_EQ((std::vector<std::string>{readText(strip), readText(font)}), inputsBefore);
            for (const std::string& name : dir.names()) {
                if (name != "strip.pcx" && name != "font.fnt")
                    std::filesystem::remove(dir.file(name));
            }
        }
    }
}

// A command never writes onto its own input, by whatever name: the same path spelt another way,
// a link, a hard link or /proc/self/fd. One line says so, nothing is written.
TEST_F(Output, NoCommandWritesOntoItsOwnInput) {
    ASSERT_EQ(::symlink("strip.pcx", dir.file("strip-link.pcx").c_str()), 0);
    ASSERT_EQ(::symlink("font.fnt", dir.file("font-link.png").c_str()), 0);
    ASSERT_EQ(::link(strip.c_str(), dir.file("strip-hard.png").c_str()), 0);
    const std::string spelt = dir.path() + "/./strip.pcx";
    struct Case {
        const char* name;
        Args args;
        std::string says;
    };
    const Case cases[] = {
        {"decode onto a link to its picture",
         {"decode", strip, "--output", dir.file("strip-hard.png")},
         "tessivane-cli decode: --output " + dir.file("strip-hard.png") +
             " is the picture itself; name another file\n"},
        {"render onto a link to its font",
         {"render", font, "--text", "A", "--output", dir.file("font-link.png")},
         "tessivane-cli render: --output " + dir.file("font-link.png") +
             " is the font itself; name another file\n"},
        {"convert onto its picture spelt another way",
         {"convert", strip, spelt},
         "tessivane-cli convert: " + spelt + " is the picture itself; name another file\n"},
        {"convert onto a link to its picture",
         {"convert", strip, dir.file("strip-link.pcx")},
         "tessivane-cli convert: " + dir.file("strip-link.pcx") +
             " is the picture itself; name another file\n"},
    };
    const std::vector<std::string> namesBefore = dir.names();
    const std::vector<std::string> inputsBefore = {readText(strip), readText(font)};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const CliResult r = runCliBinary(dir, c.args);
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err, c.says);
        EXPECT_EQ(dir.names(), namesBefore);
        EXPECT_EQ((std::vector<std::string>{readText(strip), readText(font)}), inputsBefore);
    }
    // The picture as the open descriptor of the command itself: 3 is its first free one, where
    // a file opened for it stays open.
    const int held = ::open(strip.c_str(), O_RDONLY);
    ASSERT_GE(held, 0);
    const CliResult r =
        runCliBinary(dir, {"convert", "/proc/self/fd/" + std::to_string(held), strip});
    ::close(held);
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_NE(r.err.find("is the picture itself"), std::string::npos) << r.err;
    EXPECT_EQ((std::vector<std::string>{readText(strip), readText(font)}), inputsBefore);
}

// Runs tessivane-cli with standard output on `stdoutPath` (opened for writing) or, when empty, on
// a pipe whose reading end is closed at once; the exit status, or 128 + the signal that ended it.
struct Ended {
    int status = -1;
    std::string err;
};
Ended runWithStdout(const TempDir& dir, const std::string& stdoutPath, Args args) {
    Args all{TESSIVANE_CLI};
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& a : all) argv.push_back(a.data());
    argv.push_back(nullptr);
    const std::string errPath = dir.file(".stderr");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    int pipeEnds[2] = {-1, -1};
    if (stdoutPath.empty()) {
        if (::pipe(pipeEnds) != 0) return {};
        ::close(pipeEnds[0]);  // nobody will read
        posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], 1);
    } else {
        posix_spawn_file_actions_addopen(&actions, 1, stdoutPath.c_str(), O_WRONLY, 0);
    }
    posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0644);
    Ended ended;
    pid_t pid = 0;
    if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) == 0) {
        if (pipeEnds[1] >= 0) ::close(pipeEnds[1]);
        int wstatus = 0;
        if (waitpid(pid, &wstatus, 0) == pid) {
            ended.status = WIFEXITED(wstatus)     ? WEXITSTATUS(wstatus)
                           : WIFSIGNALED(wstatus) ? 128 + WTERMSIG(wstatus)
                                                  : -1;
        }
    }
    posix_spawn_file_actions_destroy(&actions);
    ended.err = readText(errPath);
    std::filesystem::remove(errPath);
    return ended;
}

// Every command that prints fails when its standard output cannot be written, with the system's
// reason; a reader that went away ends it quietly, as SIGPIPE ends other tools.
TEST_F(Output, AStandardOutputThatCannotBeWrittenIsAFailure) {
    if (::access("/dev/full", W_OK) != 0) GTEST_SKIP() << "no /dev/full";
    const std::string extracted = dir.file("again.pcx");
    const Args commands[] = {
        {"generate", "--image", strip, "--symbols", "AC", "--split-color", "#FF00FF", "--output",
         dir.file("new.fnt")},
        {"scan", strip, "--symbols", "AC", "--split-color", "#FF00FF"},
        {"inspect", font},
        {"inspect", font, "--json"},
        {"convert", strip, dir.file("ready.pcx")},
        {"extract", font, "--image", extracted},
        {"decode", strip, "--output", "-"},
        {"render", font, "--text", "CA", "--output", "-"},
        {"convert", strip, "-"},
        {"extract", font, "--output", "-"},
        {"generate", "--image", strip, "--symbols", "AC", "--split-color", "#FF00FF", "--output",
         "-"},
        {"--help"},
    };
    for (const Args& args : commands) {
        SCOPED_TRACE(args[0] + (args.size() > 2 ? " " + args.back() : ""));
        const Ended full = runWithStdout(dir, "/dev/full", args);
        EXPECT_EQ(full.status, 1);
        const std::size_t said = full.err.find("No space left on device");
        EXPECT_NE(said, std::string::npos) << full.err;
        EXPECT_EQ(said, full.err.rfind("No space left on device")) << "said once: " << full.err;

        const Ended closed = runWithStdout(dir, "", args);
        EXPECT_EQ(closed.status, 128 + SIGPIPE);
        EXPECT_EQ(closed.err.find("Broken pipe"), std::string::npos) << closed.err;
    }
}

}  // namespace
}  // namespace tessivane::test
