// The RTF tokenizer and parser: always forward, never outside the input, work bounded by its
// length.
#include <string>
#include <string_view>
#include <variant>

#include "fuzz_support.h"
#include "help/rtf_document.h"
#include "help/rtf_tokenizer.h"

using namespace tessivane;
using namespace tessivane::fuzzing;

namespace {

bool inside(std::string_view part, std::string_view whole) {
    if (part.empty()) return true;
    return part.data() >= whole.data() && part.data() + part.size() <= whole.data() + whole.size();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);

    RtfTokenizer tokenizer(input);
    std::size_t tokens = 0;
    for (RtfToken t = tokenizer.next(); t.kind != RtfTokenKind::end; t = tokenizer.next()) {
        // Every token but binary data uses at least one byte, and a \binN is followed by at most
        // one binary token.
        require(++tokens <= 2 * size + 1, "the tokenizer does not move forward");
        // A backslash before a line end is a paragraph mark, named without being spelt out.
        require(inside(t.word, input) || t.word == "par", "a control word outside the input");
        require(inside(t.data, input), "token data outside the input");
        if (t.kind == RtfTokenKind::controlWord) {
            require(!t.word.empty(), "a control word without letters");
            require(t.hasParameter || t.parameter == 0, "a parameter without one being written");
        }
    }
    require(tokenizer.next().kind == RtfTokenKind::end, "tokens after the end");

    const RtfDocument document = parseRtf(input);
    std::size_t pictureBytes = 0;
    std::size_t textBytes = 0;
    for (const RtfParagraph& paragraph : document.paragraphs) {
        for (const RtfInline& item : paragraph.content) {
            if (const auto* picture = std::get_if<RtfPicture>(&item)) {
                pictureBytes += picture->bytes.size();
            } else {
                textBytes += std::get<RtfRun>(item).text.size();
            }
        }
    }
    // A hex digit pair or a binary byte per picture byte.
    require(pictureBytes <= size, "picture bytes beyond the input");
    // An 8-bit byte becomes at most three UTF-8 bytes (0x80 to 0x9F of windows-1252, or U+FFFD);
    // every escape gives no more than it spells.
    require(textBytes <= 3 * size, "text far longer than the input");
    (void)plainText(document);
    return 0;
}
