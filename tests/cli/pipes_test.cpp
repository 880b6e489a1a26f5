// tessivane-cli in a pipeline: "-" for standard input and output, a terminal where binary data
// would go, --quiet and --verbose, and the progress line on a terminal.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <thread>

#include "cli_support.h"
#include "image/pcx_writer.h"
#include "image/png_codec.h"
#include "tests/support/strips.h"

namespace tessivane::test {
namespace {

using Args = std::vector<std::string>;

// Where the three standard streams of a run are.
enum class Stream { file, pipe, terminal };

struct Piped {
    int status = -1;  // the exit status, or 128 + the signal that ended it
    std::string out;
    std::string err;
};

// Reads a descriptor to its end (a terminal's master ends with EIO once the child is gone).
std::string drain(int fd) {
    std::string text;
    char buffer[65536];
    for (;;) {
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) break;
        text.append(buffer, static_cast<std::size_t>(got));
    }
    return text;
}

// Runs tessivane-cli with `input` written into a pipe on its standard input (or, with
// stdinOnTerminal, a terminal there), standard output and error on files or a terminal. What a
// terminal shows is read from its master side.
Piped runPiped(const TempDir& dir, Args args, const std::string& input, Stream out = Stream::file,
               Stream err = Stream::file, bool stdinOnTerminal = false) {
    Args all{TESSIVANE_CLI};
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& a : all) argv.push_back(a.data());
    argv.push_back(nullptr);
    const std::string outPath = dir.file(".pipes-stdout");
    const std::string errPath = dir.file(".pipes-stderr");
    int inPipe[2];
    if (::pipe2(inPipe, O_CLOEXEC) != 0) return {};
    int master = -1, slave = -1;
    const bool terminal = out == Stream::terminal || err == Stream::terminal || stdinOnTerminal;
    if (terminal && ::openpty(&master, &slave, nullptr, nullptr, nullptr) != 0) return {};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, stdinOnTerminal ? slave : inPipe[0], 0);
    if (out == Stream::terminal)
        posix_spawn_file_actions_adddup2(&actions, slave, 1);
    else
        posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                         0644);
    if (err == Stream::terminal)
        posix_spawn_file_actions_adddup2(&actions, slave, 2);
    else
        posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                         0644);
    Piped result;
    pid_t pid = 0;
    const bool started = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) == 0;
    posix_spawn_file_actions_destroy(&actions);
    ::close(inPipe[0]);
    if (slave >= 0) ::close(slave);
    // Fed from another thread: a command that reads no input, or stops early, must not block us.
    std::thread feeder([fd = inPipe[1], &input] {
        ::signal(SIGPIPE, SIG_IGN);
        std::size_t done = 0;
        while (done < input.size()) {
            const ssize_t put = ::write(fd, input.data() + done, input.size() - done);
            if (put < 0 && errno == EINTR) continue;
            if (put <= 0) break;
            done += static_cast<std::size_t>(put);
        }
        ::close(fd);
    });
    std::string shown = master >= 0 && started ? drain(master) : std::string();
    feeder.join();
    if (started) {
        int wstatus = 0;
        if (waitpid(pid, &wstatus, 0) == pid)
            result.status = WIFEXITED(wstatus)     ? WEXITSTATUS(wstatus)
                            : WIFSIGNALED(wstatus) ? 128 + WTERMSIG(wstatus)
                                                   : -1;
    }
    if (master >= 0) ::close(master);
    result.out = out == Stream::terminal ? shown : readText(outPath);
    result.err = err == Stream::terminal ? shown : readText(errPath);
    std::filesystem::remove(outPath);
    std::filesystem::remove(errPath);
    return result;
}

class Pipes : public ::testing::Test {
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

// Each command given "-" gives what it gives for the file itself: the same bytes written, the
// same report, from one read of a pipe. Where the file's name is part of the result, the pipe's
// is "standard input".
TEST_F(Pipes, EveryInputReadsStandardInputAsItReadsAFile) {
    struct Case {
        const char* name;
        Args fromFile;   // IN stands for the input, OUT for the output written
        bool fontInput;  // else the strip
        bool writes;     // else the result is what it prints
    };
    const Case cases[] = {
        {"decode", {"decode", "IN", "--output", "OUT.png"}, false, true},
        {"decode ppm", {"decode", "IN", "--output", "OUT.ppm"}, false, true},
        {"scan", {"scan", "IN", "--symbols", "AC", "--split-color", "pixel:0,0"}, false, false},
        {"convert", {"convert", "IN", "OUT.pcx", "--split-color", "#FF00FF"}, false, true},
        {"generate",
         {"generate", "--image", "IN", "--symbols", "AC", "--split-color", "#FF00FF", "--output",
          "OUT.fnt"},
         false,
         true},
        {"inspect", {"inspect", "IN", "--json"}, true, false},
        {"render", {"render", "IN", "--text", "CA", "--output", "OUT.png"}, true, true},
        {"extract", {"extract", "IN", "--output", "OUT.pcx"}, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string input = c.fontInput ? font : strip;
        const auto run = [&](bool piped) {
            Args args = c.fromFile;
            std::string written;
            for (std::string& a : args) {
                if (a == "IN") a = piped ? "-" : input;
                if (a.rfind("OUT", 0) == 0)
                    a = written = dir.file((piped ? "p" : "f") + a.substr(3));
            }
            const Piped r = runPiped(dir, args, piped ? readText(input) : std::string());
            EXPECT_EQ(r.status, 0) << r.err;
            if (!c.writes) return std::make_pair(r.out, r.err);
            return std::make_pair(readText(written), r.err);
        };
        const auto file = run(false);
        auto piped = run(true);
        ASSERT_FALSE(file.first.empty());
        if (std::string(c.name) == "inspect") {
            const std::string name = "\"" + input + "\"";
            ASSERT_NE(file.first.find(name), std::string::npos) << file.first;
            std::string expected = file.first;
            expected.replace(expected.find(name), name.size(), "\"standard input\"");
            EXPECT_EQ(piped.first, expected);
        } else if (std::string(c.name) == "extract") {
            // Its command names the strip, and the font a pipe has no name for.
            EXPECT_EQ(piped.first, file.first);
            EXPECT_NE(piped.second.find("the font came from standard input"), std::string::npos)
                << piped.second;
        } else {
            EXPECT_EQ(piped.first, file.first);
            EXPECT_EQ(piped.second, file.second);
        }
    }
}

// "-" as the output: the bytes of the file that would have been written, on standard output, and
// every other line on stderr.
TEST_F(Pipes, EverySingleFileOutputWritesStandardOutput) {
    struct Case {
        const char* name;
        Args toFile;  // OUT is the file written
        std::string reportOnStderr;
    };
    const Case cases[] = {
        {"render", {"render", font, "--text", "CA", "--output", "OUT"}, ""},
        {"convert", {"convert", strip, "OUT", "--split-color", "#FF00FF"}, "glyph colours: "},
        {"convert -o", {"convert", strip, "-o", "OUT"}, "transparent (index 0): "},
        {"decode", {"decode", strip, "--output", "OUT"}, ""},
        {"extract", {"extract", font, "--output", "OUT"}, "tessivane-cli generate --image "},
        {"generate",
         {"generate", "--image", strip, "--symbols", "AC", "--split-color", "#FF00FF", "--output",
          "OUT"},
         "Operation complete. File created."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path =
            dir.file(std::string("out") + (c.toFile[0] == "render"     ? ".png"
                                           : c.toFile[0] == "decode"   ? ".ppm"
                                           : c.toFile[0] == "generate" ? ".fnt"
                                                                       : ".pcx"));
        Args toFile = c.toFile, toStdout = c.toFile;
        std::replace(toFile.begin(), toFile.end(), std::string("OUT"), path);
        std::replace(toStdout.begin(), toStdout.end(), std::string("OUT"), std::string("-"));
        const CliResult file = runCliBinary(dir, toFile);
        ASSERT_EQ(file.status, 0) << file.err;
        const Piped piped = runPiped(dir, toStdout, "");
        EXPECT_EQ(piped.status, 0) << piped.err;
        EXPECT_EQ(piped.out, readText(path)) << "the file's bytes, byte for byte";
        // The report moves to stderr; extract's command names the strip "-".
        std::string report = file.err + file.out;
        for (auto at = report.find(path); at != std::string::npos; at = report.find(path))
            report.replace(at, path.size(), "-");
        EXPECT_EQ(piped.err, report);
        if (!c.reportOnStderr.empty()) {
            EXPECT_NE(piped.err.find(c.reportOnStderr), std::string::npos) << piped.err;
        }
    }
    // The strip extract printed the command for is the one it wrote: piped back in, it makes
    // the font again.
    const Piped strip = runPiped(dir, {"extract", font, "--output", "-"}, "");
    ASSERT_EQ(strip.status, 0);
    const std::string again = dir.file("again.fnt");
    const Piped made = runPiped(dir,
                                {"generate", "--image", "-", "--symbols", "AC", "--split-color",
                                 "#FF00FF", "--size", "0,5", "--output", again},
                                strip.out);
    EXPECT_EQ(made.status, 0) << made.err;
    const Piped shown =
        runPiped(dir, {"render", "-", "--text", "CA", "--output", "-"}, readText(again));
    const Piped before = runPiped(dir, {"render", font, "--text", "CA", "--output", "-"}, "");
    EXPECT_EQ(shown.out, before.out);
}

// Standard input is told apart by its content, or by --format; it is read once and bounded as a
// file is. Each refusal is one line that names standard input.
TEST_F(Pipes, StandardInputIsReadOnceAndBounded) {
    const std::string png = [&] {
        const std::string path = dir.file("strip.png");
        EXPECT_EQ(runCliBinary(dir, {"decode", strip, "--output", path}).status, 0);
        return readText(path);
    }();
    // A PNG is a PNG by its first bytes; --format naming another is told of, and overruled.
    const std::string out = dir.file("out.ppm");
    const Piped byContent = runPiped(dir, {"decode", "-", "--output", out}, png);
    EXPECT_EQ(byContent.status, 0) << byContent.err;
    EXPECT_EQ(byContent.err, "");
    const Piped misnamed = runPiped(dir, {"decode", "-", "--output", out, "--format", "pcx"}, png);
    EXPECT_EQ(misnamed.status, 0) << misnamed.err;
    EXPECT_EQ(misnamed.err,
              "tessivane-cli decode: warning: standard input: it holds a PNG picture, not what "
              "--format pcx says\n");

    struct Refusal {
        Args args;
        std::string input;
        int status;
        std::string says;
    };
    const Refusal refusals[] = {
        {{"decode", "-", "--output", out}, "", 1, "decode: standard input: it is empty"},
        {{"decode", "-", "--output", out},
         "no picture at all",
         1,
         "its format cannot be told from its content; name it with --format"},
        {{"decode", "-", "--output", out, "--format", "png"},
         "no picture at all",
         1,
         "decode: standard input: the picture does not decode"},
        {{"scan", "-", "--symbols", "A", "--split-color", "#FF00FF", "--format", "gif"},
         readText(strip),
         2,
         "--format \"gif\" is not pcx, png, bmp, ico, jpg or jpeg"},
        {{"generate", "--image", "-", "--symbols-file", "-", "--split-color", "#FF00FF", "--output",
          dir.file("x.fnt")},
         readText(strip),
         2,
         "--image - and --symbols-file - cannot both read standard input"},
        {{"render", "-", "--text-file", "-", "--output", dir.file("x.png")},
         readText(font),
         2,
         "cannot both read standard input"},
        // A .def through a pipe: its sprite file has nowhere to be found.
        {{"inspect", "-"},
         "[Def]\nType = bitmap\nFile = font.sff\n",
         1,
         "inspect: standard input: it holds the .def of an FNT v2 font"},
        {{"render", "-", "--text", "A", "--output", dir.file("x.png")},
         "; FNT v2 font\n[FNT v2]\nfntversion = 2,00\n",
         1,
         "name the .def file instead of -"},
        {{"extract", "-", "--output", dir.file("x.pcx")},
         "[def]\r\nfile = font.sff\r\n",
         1,
         "extract: standard input: it holds the .def of an FNT v2 font"},
        // One byte beyond the bound of a text file.
        {{"render", font, "--text-file", "-", "--output", dir.file("x.png")},
         std::string((1 << 20) + 1, 'A'),
         1,
         "render: standard input: larger than it may be (at most 1 MiB)"},
    };
    for (const Refusal& r : refusals) {
        SCOPED_TRACE(r.says);
        const Piped got = runPiped(dir, r.args, r.input);
        EXPECT_EQ(got.status, r.status) << got.err;
        EXPECT_NE(got.err.find(r.says), std::string::npos) << got.err;
        EXPECT_EQ(std::count(got.err.begin(), got.err.end(), '\n'), 1) << got.err;
        EXPECT_EQ(got.out, "");
    }
    EXPECT_FALSE(std::filesystem::exists(dir.file("x.png")));
    EXPECT_FALSE(std::filesystem::exists(dir.file("x.pcx")));
    EXPECT_FALSE(std::filesystem::exists(dir.file("x.fnt")));

    // A read that fails gives the system's reason, not the stream library's.
    const CliResult folder = runProgram(dir, {"/bin/sh", "-c",
                                              std::string(TESSIVANE_CLI) + " decode - --output '" +
                                                  out + "' < '" + dir.path() + "'"});
    EXPECT_EQ(folder.status, 1);
    EXPECT_EQ(folder.err, "tessivane-cli decode: standard input: Is a directory\n");
}

// A shell's "< FILE" makes FILE the input as surely as its name would: no command writes over it.
TEST_F(Pipes, AnOutputThatIsStandardInputsFileIsRefused) {
    // Named as the outputs must be; standard input's format is its content's.
    const std::string strip2 = dir.file("strip2.pcx"), stripPng = dir.file("strip.png");
    const std::string font2 = dir.file("font2.pcx"), fontPng = dir.file("font.png");
    std::filesystem::copy_file(strip, strip2);
    std::filesystem::copy_file(strip, stripPng);
    std::filesystem::copy_file(font, font2);
    std::filesystem::copy_file(font, fontPng);
    struct Case {
        std::string command;  // IN is both standard input's file and the output
        std::string input;
        const char* says;
    };
    const Case cases[] = {
        {"decode - --output IN", stripPng, "is the picture itself"},
        {"convert - IN", strip2, "is the picture itself"},
        {"generate --image - --symbols AC --split-color '#FF00FF' --output IN", strip2,
         "is the picture itself"},
        {"render - --text CA --output IN", fontPng, "is the font itself"},
        {"extract - --output IN", font2, "is the font itself"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        const std::string before = readText(c.input);
        std::string command = c.command;
        command.replace(command.find("IN"), 2, "'" + c.input + "'");
        const CliResult r = runProgram(
            dir,
            {"/bin/sh", "-c", std::string(TESSIVANE_CLI) + " " + command + " < '" + c.input + "'"});
        EXPECT_EQ(r.status, 1) << r.err;
        EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
        EXPECT_EQ(readText(c.input), before);
    }
}

// Binary data is never poured onto a terminal, and a picture is never read from one: the
// command says so and writes nothing.
TEST_F(Pipes, ATerminalIsRefusedForBinaryData) {
    const Args toStdout[] = {
        {"render", font, "--text", "CA", "--output", "-"},
        {"convert", strip, "-"},
        {"decode", strip, "--output", "-"},
        {"extract", font, "--output", "-"},
        {"generate", "--image", strip, "--symbols", "AC", "--split-color", "#FF00FF", "--output",
         "-"},
    };
    for (const Args& args : toStdout) {
        SCOPED_TRACE(args[0]);
        const Piped r = runPiped(dir, args, "", Stream::terminal, Stream::terminal);
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.out, "tessivane-cli " + args[0] +
                             ": standard output is a terminal; redirect it to a file or a pipe, "
                             "or name an output file\r\n");
    }
    // Text is for a terminal, as before.
    const Piped shown = runPiped(dir, {"inspect", font}, "", Stream::terminal, Stream::file);
    EXPECT_EQ(shown.status, 0) << shown.err;
    EXPECT_NE(shown.out.find("readable font"), std::string::npos);

    const Piped fromTerminal = runPiped(dir, {"decode", "-", "--output", dir.file("x.png")}, "",
                                        Stream::file, Stream::file, true);
    EXPECT_EQ(fromTerminal.status, 1);
    EXPECT_EQ(fromTerminal.err,
              "tessivane-cli decode: standard input: it is a terminal; pipe the file into it, or "
              "name the file\n");
    EXPECT_FALSE(std::filesystem::exists(dir.file("x.png")));
}

// --quiet leaves the results and the errors; --verbose adds what each step did; either goes
// before or after the command's name.
TEST_F(Pipes, QuietAndVerboseDecideWhatIsSaid) {
    const Args generate{"generate",      "--image", strip,      "--symbols",      "AC",
                        "--split-color", "#FF00FF", "--output", dir.file("q.fnt")};
    const auto with = [&](const std::string& flag, bool before) {
        Args args = generate;
        args.insert(before ? args.begin() : args.end(), flag);
        return runPiped(dir, args, "");
    };
    const Piped plain = runPiped(dir, generate, "");
    ASSERT_EQ(plain.status, 0);
    ASSERT_NE(plain.err.find("warning: the Size width is 0"), std::string::npos) << plain.err;
    ASSERT_EQ(plain.out, "Operation complete. File created.\n");
    for (const char* flag : {"--quiet", "-q"}) {
        for (const bool before : {true, false}) {
            SCOPED_TRACE(std::string(flag) + (before ? " before" : " after"));
            const Piped quiet = with(flag, before);
            EXPECT_EQ(quiet.status, 0) << quiet.err;
            EXPECT_EQ(quiet.out, "");
            EXPECT_EQ(quiet.err, "");
        }
    }
    // The results stay: scan's map lines, extract's command; errors stay too.
    const Piped scan =
        runPiped(dir, {"-q", "scan", strip, "--symbols", "AC", "--split-color", "#FF00FF"}, "");
    EXPECT_EQ(scan.out, "A 1 3\nC 5 2\n");
    EXPECT_EQ(scan.err, "") << "the pairing summary is a note";
    const Piped extracted = runPiped(dir, {"extract", font, "-o", dir.file("e.pcx"), "-q"}, "");
    EXPECT_EQ(extracted.out.rfind("tessivane-cli generate ", 0), 0u) << extracted.out;
    const Piped failed = runPiped(dir, {"-q", "decode", dir.file("none.pcx"), "-o", "-"}, "");
    EXPECT_EQ(failed.status, 1);
    EXPECT_NE(failed.err.find("none.pcx: no such file"), std::string::npos) << failed.err;

    for (const bool before : {true, false}) {
        SCOPED_TRACE(before ? "-v before" : "-v after");
        const Piped verbose = with("-v", before);
        EXPECT_EQ(verbose.status, 0) << verbose.err;
        EXPECT_EQ(verbose.out, plain.out);
        EXPECT_NE(verbose.err.find("tessivane-cli generate: opened " + strip + ": 13 x 5, "),
                  std::string::npos)
            << verbose.err;
        EXPECT_NE(verbose.err.find("tessivane-cli generate: wrote " + dir.file("q.fnt") + ": "),
                  std::string::npos)
            << verbose.err;
        EXPECT_NE(verbose.err.find(plain.err), std::string::npos) << "and the warnings";
    }
    const Piped steps = runPiped(
        dir, {"--verbose", "convert", "-", "-", "--split-color", "#FF00FF"}, readText(strip));
    EXPECT_EQ(steps.status, 0) << steps.err;
    for (const char* step :
         {"convert: read standard input: ", "convert: decoded standard input: 13 x 5 in ",
          "convert: converted: ", "convert: wrote standard output: "})
        EXPECT_NE(steps.err.find(step), std::string::npos) << step << "\n" << steps.err;
    const Piped both = runPiped(dir, {"-q", "inspect", font, "-v"}, "");
    EXPECT_EQ(both.status, 2);
    EXPECT_NE(both.err.find("--quiet and --verbose cannot be given together"), std::string::npos)
        << both.err;
}

// The lines a terminal shows after `written`: a carriage return goes back to the line's start
// and what follows overwrites it; trailing spaces are not seen.
std::vector<std::string> screenLines(const std::string& written) {
    std::vector<std::string> lines{""};
    std::size_t column = 0;
    for (const char c : written) {
        if (c == '\r') {
            column = 0;
        } else if (c == '\n') {
            lines.emplace_back();
            column = 0;
        } else {
            std::string& line = lines.back();
            if (column < line.size())
                line[column] = c;
            else
                line += c;
            ++column;
        }
    }
    for (std::string& line : lines) line.erase(line.find_last_not_of(' ') + 1);
    if (lines.back().empty()) lines.pop_back();
    return lines;
}

// Long work shows one line on a terminal's stderr, written over itself and gone at the end, with
// no terminal codes; elsewhere, or with --quiet, none.
TEST_F(Pipes, ProgressShowsOnATerminalOnly) {
    const std::string big = dir.file("big.pcx");
    ASSERT_TRUE(writePcxFile(makeStrip(40, 30, 1200), big));  // 1240 x 1200, over a million pixels
    const std::string out = dir.file("big.ppm");
    const Piped shown =
        runPiped(dir, {"decode", big, "--output", out}, "", Stream::file, Stream::terminal);
    EXPECT_EQ(shown.status, 0) << shown.err;
    EXPECT_EQ(shown.err.rfind("\rtessivane-cli decode: rows ", 0), 0u) << shown.err;
    EXPECT_NE(shown.err.find(" of 1200 ("), std::string::npos) << shown.err;
    EXPECT_EQ(shown.err.find('\n'), std::string::npos) << "one line: " << shown.err;
    EXPECT_EQ(shown.err.find('\x1b'), std::string::npos) << shown.err;
    EXPECT_EQ(screenLines(shown.err), std::vector<std::string>{}) << "gone at the end";

    const Piped elsewhere = runPiped(dir, {"decode", big, "--output", out}, "");
    EXPECT_EQ(elsewhere.status, 0);
    EXPECT_EQ(elsewhere.err, "");
    const Piped quiet =
        runPiped(dir, {"-q", "decode", big, "--output", out}, "", Stream::file, Stream::terminal);
    EXPECT_EQ(quiet.err, "");
    // A small picture is done before a line would be worth drawing.
    const Piped small =
        runPiped(dir, {"decode", strip, "--output", out}, "", Stream::file, Stream::terminal);
    EXPECT_EQ(small.err, "");

    // generate streams a large PCX into the font: the line counts what of it was read. The glyphs
    // are noise, so that the file is as large as its picture. Its warnings then stand alone.
    RasterImage noisy = makeStrip(40, 30, 1200);
    for (int y = 0; y < noisy.height(); ++y)
        for (int x = 0; x < noisy.width(); ++x)
            if (noisy.row(y)[x] != 1)
                noisy.row(y)[x] = static_cast<std::uint8_t>(2 + (x * 7 + y * 13) % 60);
    const std::string noise = dir.file("noise.pcx");
    ASSERT_TRUE(writePcxFile(noisy, noise));
    ASSERT_GT(std::filesystem::file_size(noise), 1u << 20);
    const Args generate{"generate",      "--image", noise,      "--symbols",          "A",
                        "--split-color", "#FF00FF", "--output", dir.file("noise.fnt")};
    const Piped made = runPiped(dir, generate, "", Stream::file, Stream::terminal);
    EXPECT_EQ(made.status, 0) << made.err;
    EXPECT_EQ(made.err.rfind("\rtessivane-cli generate: copying the picture into the font: ", 0),
              0u)
        << made.err;
    const Piped plain = runPiped(dir, generate, "");
    EXPECT_EQ(screenLines(made.err), screenLines(plain.err)) << made.err;
    EXPECT_EQ(plain.err.find('\r'), std::string::npos);

    // A warning said during the work takes the line's place, and is not mixed into it.
    const std::string cut = dir.file("cut.pcx");
    std::vector<std::uint8_t> whole = readBytes(big);
    whole.resize(whole.size() / 2);
    writeBytes(cut, whole);
    const Piped warned =
        runPiped(dir, {"decode", cut, "--output", out}, "", Stream::file, Stream::terminal);
    EXPECT_EQ(warned.status, 0) << warned.err;
    const Piped told = runPiped(dir, {"decode", cut, "--output", out}, "");
    EXPECT_NE(
        told.err.find("tessivane-cli decode: warning: " + cut + ": the picture's data ends early"),
        std::string::npos)
        << told.err;
    EXPECT_EQ(screenLines(warned.err), screenLines(told.err)) << warned.err;
}

}  // namespace
}  // namespace tessivane::test
