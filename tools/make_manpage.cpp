// make_manpage: writes the manual page of a command-line program from the program's own --help,
// so the page cannot drift from it. Every command listed under "Subcommands:" is asked for its
// --help in turn, so a new command appears in the page without a change here.
//   make_manpage <program> <one-line summary> <output.1>
//
// It reads the layout CLI11 prints: a description, "Usage: ...", blocks headed "Title:" whose
// entries are indented two spaces (continuations deeper), and free paragraphs after them. A
// footer line starting "Exit status" and a block headed "Examples:" get sections of their own.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

extern char** environ;

namespace {

struct Entry {
    std::string names;  // "--codepage NAME=windows-1252", "IMAGE PATH REQUIRED", "generate"
    std::string text;
};

struct Block {
    std::string title;
    std::vector<Entry> entries;
};

struct Help {
    std::vector<std::string> command;  // the words after the program, e.g. {"generate"}
    std::string description;
    std::string usage;
    std::vector<Block> blocks;
    std::vector<std::string> notes;  // free paragraphs, one string each, lines kept
    std::vector<std::string> exitStatus;
    std::vector<std::string> examples;  // verbatim lines, indentation below the block's kept
    std::vector<Help> commands;
};

// Runs `argv` and returns what it printed on stdout, or nothing when it could not run or failed.
std::optional<std::string> capture(const std::vector<std::string>& args) {
    int fds[2];
    if (pipe(fds) != 0) return std::nullopt;
    std::vector<std::string> copy = args;
    std::vector<char*> argv;
    for (std::string& a : copy) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(fds[1]);
    std::string out;
    char buffer[4096];
    ssize_t n = 0;
    while ((n = read(fds[0], buffer, sizeof buffer)) > 0) out.append(buffer, n);
    close(fds[0]);
    if (spawned != 0) return std::nullopt;
    int status = 0;
    if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        return std::nullopt;
    }
    return out;
}

std::vector<std::string> splitLines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        while (!line.empty() && (line.back() == ' ' || line.back() == '\r')) line.pop_back();
        lines.push_back(line);
    }
    return lines;
}

std::string trimmed(const std::string& s) {
    const auto first = s.find_first_not_of(' ');
    if (first == std::string::npos) return {};
    return s.substr(first, s.find_last_not_of(' ') - first + 1);
}

bool startsWith(const std::string& s, const std::string& prefix) {
    return s.compare(0, prefix.size(), prefix) == 0;
}

std::string joined(const std::vector<std::string>& lines) {
    std::string out;
    for (const std::string& line : lines) {
        if (!out.empty()) out += '\n';
        out += line;
    }
    return out;
}

Block parseBlock(const std::vector<std::string>& paragraph) {
    Block block{paragraph[0].substr(0, paragraph[0].size() - 1), {}};
    for (std::size_t i = 1; i < paragraph.size(); ++i) {
        const std::string& line = paragraph[i];
        const bool continuation = startsWith(line, "   ");
        if (continuation && !block.entries.empty()) {
            std::string& text = block.entries.back().text;
            if (!text.empty()) text += ' ';
            text += trimmed(line);
            continue;
        }
        // The names end where the column of descriptions begins: the first run of two spaces.
        const std::string body = trimmed(line);
        const auto gap = body.find("  ");
        if (gap == std::string::npos) {
            block.entries.push_back({body, ""});
        } else {
            block.entries.push_back({body.substr(0, gap), trimmed(body.substr(gap))});
        }
    }
    return block;
}

bool isBlockTitle(const std::string& line) {
    return !line.empty() && line[0] != ' ' && line.back() == ':' &&
           line.find(": ") == std::string::npos;
}

std::optional<Help> parseHelp(const std::string& text, const std::vector<std::string>& command) {
    Help help;
    help.command = command;
    const std::vector<std::string> lines = splitLines(text);
    std::size_t i = 0;
    std::vector<std::string> description;
    for (; i < lines.size() && !startsWith(lines[i], "Usage: "); ++i) {
        if (!lines[i].empty()) description.push_back(lines[i]);
    }
    if (i == lines.size()) return std::nullopt;
    help.description = joined(description);
    help.usage = lines[i++].substr(7);

    std::vector<std::vector<std::string>> paragraphs(1);
    for (; i < lines.size(); ++i) {
        if (lines[i].empty()) {
            if (!paragraphs.back().empty()) paragraphs.emplace_back();
        } else {
            paragraphs.back().push_back(lines[i]);
        }
    }
    for (const auto& paragraph : paragraphs) {
        if (paragraph.empty()) continue;
        if (isBlockTitle(paragraph[0]) && paragraph.size() > 1) {
            Block block = parseBlock(paragraph);
            if (block.title == "Examples") {
                for (std::size_t k = 1; k < paragraph.size(); ++k) {
                    help.examples.push_back(paragraph[k].substr(2));
                }
            } else {
                help.blocks.push_back(std::move(block));
            }
            continue;
        }
        std::vector<std::string> note;
        for (const std::string& line : paragraph) {
            (startsWith(line, "Exit status") ? help.exitStatus : note).push_back(line);
        }
        if (!note.empty()) help.notes.push_back(joined(note));
    }
    return help;
}

// Reads the help of `command` and of every command under it.
std::optional<Help> readHelp(const std::string& program, const std::vector<std::string>& command,
                             const Help* parent) {
    std::vector<std::string> args{program};
    args.insert(args.end(), command.begin(), command.end());
    args.push_back("--help");
    const auto text = capture(args);
    if (!text) {
        std::fprintf(stderr, "make_manpage: %s did not print its help\n", joined(args).c_str());
        return std::nullopt;
    }
    auto help = parseHelp(*text, command);
    if (!help) {
        std::fprintf(stderr, "make_manpage: no \"Usage:\" line in the help of %s\n",
                     joined(args).c_str());
        return std::nullopt;
    }
    // A command repeats the footer it inherits; the page says it once, where it belongs.
    if (parent) {
        std::erase_if(help->notes, [&](const std::string& note) {
            return std::find(parent->notes.begin(), parent->notes.end(), note) !=
                   parent->notes.end();
        });
        if (help->exitStatus == parent->exitStatus) help->exitStatus.clear();
    }
    for (const Block& block : help->blocks) {
        if (block.title != "Subcommands") continue;
        for (const Entry& entry : block.entries) {
            std::vector<std::string> sub = command;
            sub.push_back(entry.names);
            auto child = readHelp(program, sub, &*help);
            if (!child) return std::nullopt;
            help->commands.push_back(std::move(*child));
        }
    }
    return help;
}

// Text as roff reads it literally, so an example can be copied from the page: backslashes,
// minus signs and quotes escaped, and no line that starts with a control character.
std::string roff(const std::string& text) {
    std::string out;
    bool lineStart = true;
    for (const char c : text) {
        if (lineStart && c == '.') out += "\\&";
        if (c == '\\') {
            out += "\\e";
        } else if (c == '-') {
            out += "\\-";
        } else if (c == '\'') {
            out += "\\(aq";
        } else if (c == '`') {
            out += "\\(ga";
        } else {
            out += c;
        }
        lineStart = c == '\n';
    }
    return out;
}

std::vector<std::string> words(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string word; in >> word;) out.push_back(word);
    return out;
}

bool isPlaceholder(const std::string& word) {
    for (const char c : word) {
        if (c >= 'a' && c <= 'z') return false;
    }
    return true;
}

// "tessivane-cli scan [OPTIONS] IMAGE": the program and commands bold, placeholders italic.
std::string synopsisLine(const std::string& usage) {
    std::string out;
    for (const std::string& word : words(usage)) {
        if (!out.empty()) out += ' ';
        if (word.size() > 2 && word.front() == '[' && word.back() == ']') {
            out += "[\\fI" + roff(word.substr(1, word.size() - 2)) + "\\fR]";
        } else if (isPlaceholder(word)) {
            out += "\\fI" + roff(word) + "\\fR";
        } else {
            out += "\\fB" + roff(word) + "\\fR";
        }
    }
    return out;
}

// "--codepage NAME=windows-1252" becomes "--codepage NAME (default: windows-1252)", names bold,
// value placeholders italic.
std::string entryTag(const std::string& names) {
    const std::vector<std::string> parts = words(names);
    std::string out;
    std::string after;
    for (std::size_t k = 0; k < parts.size(); ++k) {
        const std::string& word = parts[k];
        if (k == 0) {
            std::istringstream in(word);
            for (std::string one; std::getline(in, one, ',');) {
                if (!out.empty()) out += ", ";
                out += (one[0] == '-' ? "\\fB" : "\\fI") + roff(one) + "\\fR";
            }
        } else if (word == "REQUIRED") {
            after += " (required)";
        } else if (const auto eq = word.find('='); eq != std::string::npos) {
            out += " \\fI" + roff(word.substr(0, eq)) + "\\fR";
            after += " (default: " + roff(word.substr(eq + 1)) + ")";
        } else {
            out += " \\fI" + roff(word) + "\\fR";
        }
    }
    return out + after;
}

void writeEntries(std::ostream& out, const Help& help) {
    for (const Block& block : help.blocks) {
        if (block.title == "Subcommands") continue;
        for (const Entry& entry : block.entries) {
            out << ".TP\n" << entryTag(entry.names) << '\n';
            if (!entry.text.empty()) out << roff(entry.text) << '\n';
        }
    }
}

void writeNotes(std::ostream& out, const std::vector<std::string>& notes) {
    for (const std::string& note : notes) out << ".PP\n" << roff(note) << '\n';
}

std::string programName(const Help& help) {
    const auto parts = words(help.usage);
    return parts.empty() ? std::string("program") : parts[0];
}

void writeSynopsis(std::ostream& out, const Help& help) {
    out << synopsisLine(help.usage) << "\n.br\n";
    for (const Help& command : help.commands) writeSynopsis(out, command);
}

void writeCommands(std::ostream& out, const Help& help) {
    for (const Help& command : help.commands) {
        out << ".SS \"" << roff(joined(command.command)) << "\"\n";
        out << roff(command.description) << '\n';
        out << ".PP\n" << synopsisLine(command.usage) << '\n';
        writeEntries(out, command);
        writeNotes(out, command.notes);
        for (const std::string& line : command.exitStatus) out << ".PP\n" << roff(line) << '\n';
        writeCommands(out, command);
    }
}

// "0 done, 1 failed or declined, 2 bad usage." as (code, meaning) pairs; none when the text is
// not such a list.
std::vector<std::pair<std::string, std::string>> statusCodes(std::string text) {
    if (!text.empty() && text.back() == '.') text.pop_back();
    std::vector<std::pair<std::string, std::string>> codes;
    std::size_t start = 0;
    while (start <= text.size()) {
        auto end = text.find(", ", start);
        if (end == std::string::npos) end = text.size();
        const std::string item = text.substr(start, end - start);
        const auto digits = item.find_first_not_of("0123456789");
        if (digits == 0 || digits == std::string::npos || item[digits] != ' ') return {};
        codes.emplace_back(item.substr(0, digits), item.substr(digits + 1));
        start = end + 2;
    }
    return codes;
}

std::string upper(std::string s) {
    for (char& c : s) {
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    }
    return s;
}

std::string page(const Help& help, const std::string& version, const std::string& summary) {
    const std::string name = programName(help);
    std::ostringstream out;
    out << ".\\\" Made by make_manpage from the output of \"" << name
        << " --help\" and of every command's --help; do not edit.\n";
    out << ".TH \"" << roff(upper(name)) << "\" 1 \"\" \"" << roff(version)
        << "\" \"User Commands\"\n";
    out << ".SH NAME\n" << roff(name) << " \\- " << roff(summary) << '\n';
    out << ".SH SYNOPSIS\n";
    writeSynopsis(out, help);
    out << ".SH DESCRIPTION\n" << roff(help.description) << '\n';
    writeNotes(out, help.notes);
    out << ".SH OPTIONS\n";
    writeEntries(out, help);
    if (!help.commands.empty()) {
        out << ".SH COMMANDS\n";
        writeCommands(out, help);
    }
    if (!help.exitStatus.empty()) {
        out << ".SH \"EXIT STATUS\"\n";
        for (const std::string& line : help.exitStatus) {
            // "Exit status: 0 done, ..." is the heading and its text.
            std::string text = line.substr(std::string("Exit status").size());
            if (startsWith(text, ":")) text.erase(0, 1);
            text = trimmed(text);
            const auto codes = statusCodes(text);
            for (const auto& [code, meaning] : codes) {
                out << ".TP\n.B " << code << '\n' << roff(meaning) << '\n';
            }
            if (codes.empty()) out << roff(text) << '\n';
        }
    }
    if (!help.examples.empty()) {
        out << ".SH EXAMPLES\n.nf\n.RS 4\n";
        for (const std::string& line : help.examples) out << roff(line) << '\n';
        out << ".RE\n.fi\n";
    }
    return out.str();
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: make_manpage <program> <one-line summary> <output.1>\n");
        return 2;
    }
    const std::string program = argv[1];
    const auto help = readHelp(program, {}, nullptr);
    if (!help) return 1;
    const auto version = capture({program, "--version"});
    if (!version) {
        std::fprintf(stderr, "make_manpage: %s --version failed\n", program.c_str());
        return 1;
    }
    std::ofstream out(argv[3], std::ios::binary);
    out << page(*help, trimmed(splitLines(*version).empty() ? "" : splitLines(*version)[0]),
                argv[2]);
    out.close();
    if (!out) {
        std::fprintf(stderr, "make_manpage: cannot write %s\n", argv[3]);
        return 1;
    }
    return 0;
}
