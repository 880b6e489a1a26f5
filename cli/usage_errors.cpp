#include "cli/usage_errors.h"

#include <vector>

#include "base/utf8.h"

namespace tessivane::cli {
namespace {

bool startsWith(std::string_view text, std::string_view start) {
    return text.substr(0, start.size()) == start;
}

std::string joined(const std::vector<std::string>& words) {
    std::string out;
    for (std::size_t i = 0; i < words.size(); ++i)
        out += (i == 0 ? "" : i + 1 == words.size() ? " and " : ", ") + words[i];
    return out;
}

// Unknown options by their name, stray words in quotes.
std::string extrasMessage(const std::vector<std::string>& extras) {
    std::vector<std::string> options, words;
    for (const std::string& e : extras) {
        if (e.size() > 1 && e[0] == '-')
            options.push_back(shownArgument(e));
        else
            words.push_back("\"" + shownArgument(e) + "\"");
    }
    std::string out;
    if (!options.empty())
        out = (options.size() == 1 ? "unknown option " : "unknown options ") + joined(options);
    if (!words.empty()) {
        if (!out.empty()) out += "; ";
        out +=
            (words.size() == 1 ? "unexpected argument " : "unexpected arguments ") + joined(words);
    }
    return out;
}

// The name before the parser's first ": " or " ", the option the message is about.
std::string leadingName(std::string_view text) {
    const auto end = text.find_first_of(": ");
    return std::string(text.substr(0, end));
}

}  // namespace

std::string shownArgument(std::string_view argument) {
    if (argument.size() <= kShownArgumentLength) return shownName(argument);
    // Cut on a character's start, so the part shown stays well-formed UTF-8.
    std::size_t cut = kShownArgumentLength;
    while (cut > 0 && (static_cast<unsigned char>(argument[cut]) & 0xC0) == 0x80) --cut;
    return shownName(argument.substr(0, cut)) + "... (" + std::to_string(argument.size()) +
           " characters)";
}

std::string usageMessage(const CLI::ParseError& error, const CLI::App& command) {
    // By type: the parser names some errors after the command instead of their kind.
    const auto is = [&error](const auto* kind) {
        return dynamic_cast<decltype(kind)>(&error) != nullptr;
    };
    const std::string_view what = error.what();
    // The parser checks what is required before what is left over, so a mistyped option would
    // otherwise be reported as the missing option it was meant to be.
    if (is(static_cast<const CLI::ExtrasError*>(nullptr)) ||
        is(static_cast<const CLI::RequiredError*>(nullptr))) {
        std::vector<std::string> extras = command.remaining();
        // What a command does not take falls through to the program's own options (--quiet after
        // the command's name), and is left over there.
        if (extras.empty() && command.get_parent() != nullptr)
            extras = command.get_parent()->remaining();
        if (!extras.empty() && command.get_parent() == nullptr && extras[0][0] != '-') {
            std::vector<std::string> names;
            for (const CLI::App* c : command.get_subcommands([](const CLI::App*) { return true; }))
                names.push_back(c->get_name());
            return "unknown command \"" + shownArgument(extras[0]) + "\"; the commands are " +
                   joined(names);
        }
        if (!extras.empty()) return extrasMessage(extras);
    }
    if (is(static_cast<const CLI::RequiredError*>(nullptr))) {
        // "--image is required", "IMAGE is required"
        const auto at = what.find(" is required");
        if (at != std::string_view::npos) return std::string(what.substr(0, at)) + " is missing";
        return "something is missing";
    }
    if (is(static_cast<const CLI::ArgumentMismatch*>(nullptr))) {
        const std::string option = leadingName(what);
        if (what.find("At Most") != std::string_view::npos ||
            what.find("at most") != std::string_view::npos)
            return option + " is given more than once";
        return option + " needs a value";
    }
    if (is(static_cast<const CLI::ConversionError*>(nullptr))) {
        // "Could not convert: --bank = abc"
        constexpr std::string_view prefix = "Could not convert: ";
        if (startsWith(what, prefix)) {
            const std::string_view rest = what.substr(prefix.size());
            const auto equals = rest.find(" = ");
            if (equals != std::string_view::npos)
                return std::string(rest.substr(0, equals)) + ": \"" +
                       shownArgument(rest.substr(equals + 3)) + "\" is not a whole number";
        }
        return "a value is not a whole number";
    }
    if (is(static_cast<const CLI::ExcludesError*>(nullptr))) {
        // "--symbols excludes --symbols-file"
        const auto at = what.find(" excludes ");
        if (at != std::string_view::npos)
            return std::string(what.substr(0, at)) + " and " + std::string(what.substr(at + 10)) +
                   " cannot be given together";
    }
    if (is(static_cast<const CLI::RequiresError*>(nullptr))) {
        const auto at = what.find(" requires ");
        if (at != std::string_view::npos)
            return std::string(what.substr(0, at)) + " needs " + std::string(what.substr(at + 10));
    }
    if (is(static_cast<const CLI::ExtrasError*>(nullptr))) return "unexpected arguments";
    // Our own validators' messages are ours already ("--scale 0 is not 1 to 64").
    if (is(static_cast<const CLI::ValidationError*>(nullptr))) return shownName(what);
    return "the command line cannot be read";
}

}  // namespace tessivane::cli
