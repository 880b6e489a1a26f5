// What the program leaves behind: no settings, no temporary files, and a clean end when it is
// told to stop. Both run as separate processes, since Qt writes its dialogs' settings as the
// process ends.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/temp_dir.h"

extern char** environ;

namespace tessivane {
namespace {

std::vector<std::string> everythingIn(const std::string& folder) {
    std::vector<std::string> found;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder))
        found.push_back(entry.path().string());
    return found;
}

// The environment of this process with `changes` ("NAME=value") in place of the same names.
std::vector<std::string> environmentWith(const std::vector<std::string>& changes) {
    std::vector<std::string> all;
    for (char** e = environ; *e; ++e) {
        const std::string entry = *e;
        bool replaced = false;
        for (const std::string& c : changes)
            replaced |= entry.compare(0, c.find('=') + 1, c, 0, c.find('=') + 1) == 0;
        if (!replaced) all.push_back(entry);
    }
    all.insert(all.end(), changes.begin(), changes.end());
    return all;
}

pid_t start(const std::string& program, const std::vector<std::string>& environment,
            const std::string& option = {}) {
    std::vector<std::string> args{program};
    if (!option.empty()) args.push_back(option);
    std::vector<char*> argv, envp;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    std::vector<std::string> env = environment;
    for (std::string& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    pid_t pid = -1;
    if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data()) != 0) pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    return pid;
}

// The process's wait status; -1 when it did not end within a minute (it is killed then).
int waitFor(pid_t pid) {
    for (int i = 0; i < 6000; ++i) {
        int status = 0;
        if (waitpid(pid, &status, WNOHANG) == pid) return status;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    return -1;
}

// Whether the process has put its own handler on `signalNumber`, as /proc shows it.
bool catches(pid_t pid, int signalNumber) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);) {
        if (line.rfind("SigCgt:", 0) == 0)
            return (std::stoull(line.substr(7), nullptr, 16) >> (signalNumber - 1)) & 1;
    }
    return false;
}

// The folders of a desktop session, each empty; the caches and the session's runtime folder
// (which Qt makes in the temporary folder when none is set) are not looked at.
struct Folders {
    test::TempDir config, home, temporary, cache, runtime;
    Folders() { std::filesystem::permissions(runtime.path(), std::filesystem::perms::owner_all); }
    std::vector<std::string> environment() const {
        return environmentWith({"XDG_CONFIG_HOME=" + config.path(), "HOME=" + home.path(),
                                "TMPDIR=" + temporary.path(), "XDG_CACHE_HOME=" + cache.path(),
                                "XDG_RUNTIME_DIR=" + runtime.path(), "QT_QPA_PLATFORM=offscreen"});
    }
};

TEST(NoTrace, DialogsOpenedAndCancelledLeaveNoSettingsAndAboutNoFile) {
    Folders folders;
    const pid_t probe = start(TESSIVANE_NO_TRACE_PROBE, folders.environment());
    ASSERT_GT(probe, 0);
    const int status = waitFor(probe);
    ASSERT_TRUE(WIFEXITED(status)) << "status " << status;
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(everythingIn(folders.config.path()), std::vector<std::string>{});
    EXPECT_EQ(everythingIn(folders.home.path()), std::vector<std::string>{});
    EXPECT_EQ(everythingIn(folders.temporary.path()), std::vector<std::string>{});
}

// The picture is in memory once shown; its file is gone by then, whatever ends the program.
TEST(NoTrace, AProgramKilledAfterAboutLeavesNoPictureFile) {
    Folders folders;
    const pid_t probe =
        start(TESSIVANE_NO_TRACE_PROBE, folders.environment(), "--killed-after-about");
    ASSERT_GT(probe, 0);
    const int status = waitFor(probe);
    ASSERT_TRUE(WIFSIGNALED(status)) << "status " << status;
    EXPECT_EQ(WTERMSIG(status), SIGKILL);
    EXPECT_EQ(everythingIn(folders.temporary.path()), std::vector<std::string>{});
}

TEST(NoTrace, TermAndIntEndTheProgramAsExitDoes) {
    for (const int signalNumber : {SIGTERM, SIGINT}) {
        SCOPED_TRACE(signalNumber);
        Folders folders;
        const pid_t program = start(TESSIVANE_PROGRAM, folders.environment());
        ASSERT_GT(program, 0);
        for (int i = 0; i < 3000 && !catches(program, signalNumber); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        kill(program, signalNumber);
        const int status = waitFor(program);
        ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
        EXPECT_EQ(WEXITSTATUS(status), 0);
        EXPECT_EQ(everythingIn(folders.temporary.path()), std::vector<std::string>{});
    }
}

// --version and --help answer without a window, so they work where there is no display: the
// platform is set to one that cannot start here, which would end the program if Qt were asked.
TEST(NoTrace, VersionAndHelpAnswerOnStandardOutputWithoutADisplay) {
    test::TempDir dir;
    for (const std::string option : {"--version", "--help"}) {
        const std::string out = dir.path() + "/out.txt";
        const std::string command = "env -u DISPLAY -u WAYLAND_DISPLAY QT_QPA_PLATFORM=xcb '" +
                                    std::string(TESSIVANE_PROGRAM) + "' " + option + " >'" + out +
                                    "' 2>&1";
        EXPECT_EQ(std::system(command.c_str()), 0) << option;
        std::ifstream in(out);
        const std::string text((std::istreambuf_iterator<char>(in)), {});
        if (option == "--version")
            EXPECT_EQ(text, "tessivane 0.5b\n");
        else
            EXPECT_EQ(text.rfind("Usage: tessivane [FILE]\n", 0), 0u) << text;
    }
    const std::string bad = "'" + std::string(TESSIVANE_PROGRAM) + "' --bogus 2>/dev/null";
    const int status = std::system(bad.c_str());
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 2);
}

}  // namespace
}  // namespace tessivane
