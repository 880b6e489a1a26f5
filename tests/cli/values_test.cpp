/*
 * Checks how option texts become numbers, pairs and colours, and how the terminal prompts ask and
 * report. The parsing tests run tables of accepted and refused texts; a pixel colour takes two
 * steps, parseColor for the text and then resolveColor with the picture. The prompt tests give
 * TerminalPrompts a console made of string streams, so that answers can be fed in and each output
 * stream read separately.
 */
#include "cli/values.h"

#include <gtest/gtest.h>

#include <sstream>

#include "cli/terminal_prompts.h"
#include "cli_support.h"

namespace tessivane::cli {
namespace {

using V = std::optional<std::int32_t>;

TEST(CliValues, NumbersTakeTheEntryFieldForms) {
    struct Case {
        const char* text;
        bool valid;
        V value;
    };
    // Large values wrap to their low 32 bits instead of failing: 4294967296 is 2^32 and gives 0,
    // 2147483648 is 2^31 and gives INT32_MIN. Empty text is valid but holds no number, whereas a
    // sign or prefix without digits is refused.
    const Case cases[] = {
        {"42", true, 42},
        {"$1F", true, 31},
        {"0X10", true, 16},
        {"-12", true, -12},
        {"+7", true, 7},
        {"4294967296", true, 0},
        {"2147483648", true, INT32_MIN},
        {"", true, std::nullopt},  // no value, written as empty text
        {"+", false, {}},
        {"-", false, {}},
        {"$", false, {}},
        {"0x", false, {}},
        {"1a", false, {}},
        {" 1", false, {}},
        {"1.5", false, {}},
        {"--1", false, {}},
    };
    for (const Case& c : cases) {
        const NumberText n = parseNumber(c.text);
        EXPECT_EQ(n.valid, c.valid) << c.text;
        // The value is compared for valid texts alone, so the table promises nothing about what a
        // refused text leaves in it.
        if (c.valid) {
            EXPECT_EQ(n.value, c.value) << c.text;
        }
    }
}

TEST(CliValues, PairsNeedExactlyOneComma) {
    struct Case {
        const char* text;
        bool valid;
        V first, second;
    };
    // Either side may be empty, so a lone comma is a valid pair of two missing numbers, while
    // empty text fails for want of the comma. One bad side refuses the whole pair, as in "+,1".
    const Case cases[] = {
        {"1,2", true, 1, 2},           {",8", true, std::nullopt, 8},
        {"8,", true, 8, std::nullopt}, {",", true, std::nullopt, std::nullopt},
        {"-1,$10", true, -1, 16},      {"1", false, {}, {}},
        {"", false, {}, {}},           {"1,2,3", false, {}, {}},
        {"a,1", false, {}, {}},        {"1, 2", false, {}, {}},
        {"+,1", false, {}, {}},
    };
    for (const Case& c : cases) {
        const NumberPair p = parseNumberPair(c.text);
        EXPECT_EQ(p.valid, c.valid) << c.text;
        if (!c.valid) continue;
        EXPECT_EQ(p.first, c.first) << c.text;
        EXPECT_EQ(p.second, c.second) << c.text;
    }
}

TEST(CliValues, ColorsInEveryForm) {
    struct Case {
        const char* text;
        bool valid;
        SplitColor color;
    };
    // The # form needs exactly six hex digits. The comma form needs three numbers from 0 to 255,
    // each in decimal or hex: "0x10,$20,30" is 16, 32, 30. An empty part, fine in a pair, is
    // refused here.
    const Case cases[] = {
        {"#FF00FF", true, makeSplitColor(255, 0, 255)},
        {"#12abCD", true, makeSplitColor(0x12, 0xAB, 0xCD)},
        {"255,0,255", true, makeSplitColor(255, 0, 255)},
        {"0x10,$20,30", true, makeSplitColor(16, 32, 30)},
        {"#FF00F", false, 0},
        {"#FF00FF0", false, 0},
        {"#GG0000", false, 0},
        {"FF00FF", false, 0},
        {"256,0,0", false, 0},
        {"-1,0,0", false, 0},
        {"1,2", false, 0},
        {"1,2,3,4", false, 0},
        {"1,,3", false, 0},
        {"magenta", false, 0},
    };
    for (const Case& c : cases) {
        const ColorChoice choice = parseColor(c.text);
        EXPECT_EQ(choice.valid, c.valid) << c.text;
        EXPECT_FALSE(choice.fromPixel) << c.text;
        if (c.valid) {
            EXPECT_EQ(choice.color, c.color) << c.text;
        }
    }
    // A pixel position needs both coordinates, unlike a plain pair, where either may be missing.
    for (const char* bad : {"pixel:3", "pixel:,4", "pixel:3,", "pixel:a,b", "pixel:"}) {
        EXPECT_FALSE(parseColor(bad).valid) << bad;
    }
}

TEST(CliValues, PixelColorComesFromThePicture) {
    const RasterImage strip = test::stripPicture();
    std::string error;
    const ColorChoice separator = parseColor("pixel:0,0");
    ASSERT_TRUE(separator.valid && separator.fromPixel);
    EXPECT_EQ(resolveColor(separator, strip, error), makeSplitColor(255, 0, 255));
    EXPECT_EQ(resolveColor(parseColor("pixel:2,1"), strip, error), makeSplitColor(255, 255, 255));
    // Positions count from 0, so 12,4 is the last pixel of the 13 x 5 picture; 13,0 and 0,5 below
    // are the first ones past its edges.
    EXPECT_EQ(resolveColor(parseColor("pixel:12,4"), strip, error), makeSplitColor(255, 0, 255));

    for (const char* outside : {"pixel:13,0", "pixel:0,5", "pixel:-1,0"}) {
        // Emptied each round, so that a message left by the previous position cannot satisfy the
        // check below.
        error.clear();
        EXPECT_FALSE(resolveColor(parseColor(outside), strip, error)) << outside;
        EXPECT_NE(error.find("outside the 13 x 5 picture"), std::string::npos) << error;
    }
}

// The console works on the three streams, so they are declared before it: members are built in
// order of declaration, and destroyed in reverse.
struct PromptRig {
    std::istringstream in;
    std::ostringstream out, err;
    Console console{in, out, err, false, {}};
};

TEST(TerminalPrompts, RetryAnswerDependsOnYesAndTerminal) {
    {  // --yes: five times yes, then no, so an undeletable file cannot loop forever.
        PromptRig rig;
        TerminalPrompts prompts(rig.console, true);
        for (int i = 0; i < 5; ++i) EXPECT_TRUE(prompts.confirmRetry({})) << i;
        EXPECT_FALSE(prompts.confirmRetry({}));
        // The text ends in the y that was taken as the answer, so a log shows both question and
        // reply.
        EXPECT_NE(rig.err.str().find("Cannot rewrite file!\n\nMay be it's already opened\nin "
                                     "another program.\n\nDo you want to try again? [y/N] y"),
                  std::string::npos)
            << rig.err.str();
    }
    {  // Nobody to ask: no, without reading anything.
        PromptRig rig;
        rig.in.str("y\n");
        TerminalPrompts prompts(rig.console, false);
        EXPECT_FALSE(prompts.confirmRetry({}));
        // Reading the line would have moved the position from 0 to 2.
        EXPECT_EQ(rig.in.tellg(), 0);
    }
    struct Typed {
        const char* input;
        bool answer;
    };
    // Case does not matter for y, but "yep" shows that a first letter y is not enough. The last
    // entry is the end of input with nothing typed, which counts as no.
    for (const Typed t :
         {Typed{"y\n", true}, Typed{"yes\n", true}, Typed{"Y\n", true}, Typed{"\n", false},
          Typed{"n\n", false}, Typed{"yep\n", false}, Typed{"", false}}) {
        PromptRig rig;
        rig.console.interactive = true;
        rig.in.str(t.input);
        TerminalPrompts prompts(rig.console, false);
        EXPECT_EQ(prompts.confirmRetry({}), t.answer) << '"' << t.input << '"';
    }
}

TEST(TerminalPrompts, MessagesGoWhereScriptsExpectThem) {
    PromptRig rig;
    TerminalPrompts prompts(rig.console, false);
    prompts.reportImageMissing("/x/a.pcx");
    // The message comes with \r\n line ends and must leave with plain \n; the program's name goes
    // before its first line and is not repeated on the others.
    prompts.reportFailure(
        "Cannot write file </x/a.fnt>:\r\nNo space left on device\r\n\r\nNo "
        "file was written.");
    // Several lines, as in the message boxes; the first says who speaks.
    EXPECT_EQ(rig.err.str(),
              "tessivane-cli generate: File </x/a.pcx> not found!\n"
              "tessivane-cli generate: Cannot write file </x/a.fnt>:\nNo space left on "
              "device\n\nNo file was written.\n");
    EXPECT_EQ(rig.out.str(), "");
    // Standard output must hold the completion line and nothing else, so the warning passed here
    // may not appear in it.
    prompts.reportWritten({"the Size width is 0; engines use it for the width of the space"});
    EXPECT_EQ(rig.out.str(), "Operation complete. File created.\n");
}

}  // namespace
}  // namespace tessivane::cli
