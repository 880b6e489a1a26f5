// Every font case of tests/fonts through the built tessivane-cli, compared byte for byte.
#include "tests/support/font_cases.h"

#include <gtest/gtest.h>

#include "cli_support.h"

namespace tessivane {
namespace {

using test::readText;

TEST(FontCases, TheCommandLineMakesEveryExpectedFontByteForByte) {
    const auto cases = test::fontCases();
    // An empty list would let the loop, and so the test, pass without comparing anything.
    ASSERT_FALSE(cases.empty());
    for (const test::FontCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A new folder for each case, so a font left by an earlier one cannot stand in for it.
        test::TempDir dir;
        std::vector<std::string> args{"generate", "--image", c.picture, "--output",
                                      dir.file("font.fnt")};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const test::CliResult made = test::runCliBinary(dir, args);
        // A failed command ends the whole test; differing bytes are reported and the next case
        // runs.
        ASSERT_EQ(made.status, 0) << made.err;
        EXPECT_EQ(readText(dir.file("font.fnt")), readText(c.expectedFont));
    }
}

}  // namespace
}  // namespace tessivane
