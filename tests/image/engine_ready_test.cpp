/*
 * Builds small PCX files in memory and tests the check that says whether the engines would read a
 * file as this program does. The check's verdict, for a whole file or one fed in pieces, is
 * compared with a table of hand-made cases and with a plain walk over the runs. One test decodes a
 * crossing run both ways to show how the pixels part, then remaps the picture and checks the
 * result. The last compares remapping with and without the picture kept.
 */
#include "image/engine_ready.h"

#include <gtest/gtest.h>

#include "image/engine_pcx.h"
#include "image/pcx_reader.h"
#include "test_support.h"

namespace tessivane {
namespace {

using test::Bytes;

// Copies only width bytes of each row, so anything a row holds after its pixels stays out of the
// comparison. It counts one byte per pixel, which suits indexed pictures only.
std::vector<std::uint8_t> indices(const RasterImage& image) {
    std::vector<std::uint8_t> out;
    for (std::int32_t y = 0; y < image.height(); ++y)
        out.insert(out.end(), image.row(y), image.row(y) + image.width());
    return out;
}

// A refused file gives an empty vector, so the caller's comparison fails instead of reading an
// empty optional.
std::vector<std::uint8_t> engineDecode(const Bytes& pcx) {
    const EnginePcx engine = decodePcxAsEngine(pcx);
    return engine.picture ? engine.picture->indexes : std::vector<std::uint8_t>{};
}

// An 8-bit PCX of width 4, height 2 and 4 bytes per line, with `data` as its packed data.
Bytes handMadePcx(const Bytes& data, unsigned lineBytes = 4, unsigned width = 4) {
    test::PcxHeaderFields header;
    // The header holds the last column and row, not counts: width 4 gives xmax 3, and ymax 1 makes
    // two lines.
    header.xmax = static_cast<std::uint16_t>(width - 1);
    header.ymax = 1;
    header.bytesPerLine = static_cast<std::uint16_t>(lineBytes);
    Bytes pcx = test::concat(test::pcxHeader(header), data);
    pcx.push_back(12);
    // Palette entry n is the grey n, n, n. With the marker it makes a tail of 769 bytes, which
    // tests count on when they cut or change a file by offset.
    for (int i = 0; i < 768; ++i) pcx.push_back(static_cast<std::uint8_t>(i / 3));
    return pcx;
}

TEST(EngineReadyCheck, FindsWhatTheEnginesWouldReadDifferently) {
    // Two runs of four fill two lines exactly. The file has 128 + 4 + 769 = 901 bytes, so a cut at
    // 132 leaves header and data but no marker or palette.
    const Bytes good = handMadePcx({0xC4, 0x05, 0xC4, 0x07});
    using P = PcxEngineProblem;
    // The low six bits of a count byte are the run length. 0xC8 is a run of 8 over lines of 4, so
    // it crosses; 0xC9 on the last line also runs over, but no line follows to be spoilt. With 6
    // bytes per line, 0x01 and then 0xC6 reach 1 + 6 = 7, one byte into the next line. 0xC4 and
    // 0xC2 give only 6 of the 8 bytes needed.
    struct Case {
        const char* name;
        Bytes pcx;
        P problem;
    } cases[] = {
        {"runs end at line ends", good, P::none},
        {"odd bytes per line", handMadePcx({0xC3, 0x05, 0xC3, 0x07}, 3, 3), P::none},
        {"a run past the end of the last line", handMadePcx({0xC4, 0x05, 0xC9, 0x07}), P::none},
        {"padding bytes", handMadePcx({0xC6, 0x05, 0xC6, 0x07}, 6), P::none},
        {"a run across a line end", handMadePcx({0xC8, 0x05}), P::runsCrossLineEnds},
        {"a run across the padding into the next line",
         handMadePcx({0x01, 0xC6, 0x05, 0xC4, 0x07}, 6), P::runsCrossLineEnds},
        {"data that stops early", handMadePcx({0xC4, 0x05, 0xC2, 0x07}), P::dataEndsEarly},
        {"a count byte last", handMadePcx({0xC4, 0x05, 0x01, 0x02, 0x03, 0xC1}), P::dataEndsEarly},
        {"fewer bytes per line than pixels", handMadePcx({0xC3, 0x05, 0xC3, 0x07}, 3),
         P::shortLines},
        {"too short", Bytes(good.begin(), good.begin() + 100), P::notPcx},
        {"no palette", Bytes(good.begin(), good.begin() + 132), P::noPalette},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(checkEngineReady(c.pcx).problem, c.problem);
        // The same for the file read a piece at a time, pieces ending anywhere.
        for (const std::size_t piece : {1, 2, 3, 127, 129, 1000}) {
            // The full size is given before the first piece. Pieces of 1 part a count byte from
            // its value, 127 and 129 end on either side of the 128-byte header's end, and 1000
            // takes each of these files whole.
            EngineReadyCheck check(c.pcx.size());
            for (std::size_t at = 0; at < c.pcx.size(); at += piece)
                check.add(std::span(c.pcx).subspan(at, std::min(piece, c.pcx.size() - at)));
            EXPECT_EQ(check.result().problem, c.problem) << "pieces of " << piece;
        }
    }
    // Offset and new value of the single byte changed in a fresh copy of the good file. Entry i
    // here belongs to entry i of the problems below, so both lists must keep the same order.
    const std::pair<std::size_t, std::uint8_t> changes[] = {
        {0, 11}, {3, 4}, {65, 3}, {2, 0}, {good.size() - 769, 10}};
    const P problems[] = {P::notPcx, P::notEightBitOnePlane, P::notEightBitOnePlane,
                          P::notRunLength, P::noPalette};
    for (std::size_t i = 0; i < std::size(changes); ++i) {
        Bytes changed = good;
        changed[changes[i].first] = changes[i].second;
        EXPECT_EQ(checkEngineReady(changed).problem, problems[i]) << "byte " << changes[i].first;
    }
    EXPECT_NE(describeEngineProblem(P::runsCrossLineEnds).find("runs cross line ends"),
              std::string::npos);
}

// Long lines are checked 64 bytes at a time where no line ends among them: the verdict is the one
// of walking every run, whatever the bytes and wherever the pieces end.
TEST(EngineReadyCheck, LongLinesGetTheVerdictOfWalkingEveryRun) {
    // A fixed seed makes each run test the same files. The low eight bits are dropped because they
    // repeat quickly in a generator of this kind.
    std::uint32_t seed = 7;
    const auto next = [&seed](std::uint32_t below) {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 8) % below;
    };
    using P = PcxEngineProblem;
    int crossing = 0;
    for (int round = 0; round < 300; ++round) {
        // Lines are at least 65 bytes long, so 64 bytes can lie within one line.
        const unsigned width = 65 + next(400), height = 2 + next(30);
        const unsigned lineBytes = width + next(3);
        // Mostly runs that end at line ends, as a writer makes them; now and then one that does
        // not, and values of 0xC0 and more among the counts.
        Bytes data;
        // A stray equal to height matches no line, so about three rounds in four have no run made
        // to cross.
        const unsigned stray = next(4) == 0 ? next(height) : height;
        for (unsigned line = 0; line < height; ++line) {
            for (unsigned k = 0; k < lineBytes;) {
                const unsigned left = lineBytes - k;
                unsigned n = next(3) == 0 ? 1 + next(std::min(63u, left)) : 1;
                // Near the end of the stray line a run may go one byte too far: with 10 bytes left
                // it gets 11. With 63 left it stays at 63, the longest a count byte can hold, and
                // just fits.
                if (line == stray && left <= 63 && next(2) == 0) n = std::min(63u, left + 1);
                const auto value = static_cast<std::uint8_t>(next(256));
                // A single value of 0xC0 or more would be read as a count, so it needs one of its
                // own: 0xC8 is written as 0xC1, 0xC8.
                if (n == 1 && value < 0xC0) {
                    data.push_back(value);
                } else {
                    data.push_back(static_cast<std::uint8_t>(0xC0 | n));
                    data.push_back(value);
                }
                k += n;
            }
        }
        // Walked one run at a time: where the engines and we part.
        P expected = P::dataEndsEarly;
        unsigned line = 0, k = 0;
        for (std::size_t i = 0; i < data.size() && line < height;) {
            unsigned n = 1;
            if (data[i] >= 0xC0) {
                if (i + 1 >= data.size()) break;
                n = data[i] & 0x3Fu;
                i += 2;
            } else {
                ++i;
            }
            // Ending exactly at lineBytes is allowed, and so is overrunning the last line, since
            // no line follows it.
            if (k + n > lineBytes && line + 1 < height) {
                expected = P::runsCrossLineEnds;
                break;
            }
            k += n;
            if (k >= lineBytes) k = 0, ++line;
        }
        // The verdict starts as dataEndsEarly and becomes none only if the walk got through every
        // line without a crossing.
        if (expected != P::runsCrossLineEnds && line >= height) expected = P::none;
        crossing += expected == P::runsCrossLineEnds;

        test::PcxHeaderFields header;
        header.xmax = static_cast<std::uint16_t>(width - 1);
        header.ymax = static_cast<std::uint16_t>(height - 1);
        header.bytesPerLine = static_cast<std::uint16_t>(lineBytes);
        Bytes pcx = test::concat(test::pcxHeader(header), data);
        pcx.push_back(12);
        // The palette is left as zeros, as only its length matters to the expected verdict.
        pcx.resize(pcx.size() + 768);
        SCOPED_TRACE("round " + std::to_string(round));
        ASSERT_EQ(checkEngineReady(pcx).problem, expected);
        EngineReadyCheck check(pcx.size());
        for (std::size_t at = 0; at < pcx.size();) {
            // At least one byte is taken each time, so the loop moves on, and never more than is
            // left.
            const std::size_t piece = std::min<std::size_t>(1 + next(300), pcx.size() - at);
            check.add(std::span(pcx).subspan(at, piece));
            at += piece;
        }
        ASSERT_EQ(check.result().problem, expected);
    }
    // Guards the test itself: both crossing and clean files must turn up often enough among the
    // 300 rounds.
    EXPECT_GT(crossing, 20);
    EXPECT_LT(crossing, 280);
}

TEST(EngineReadyCheck, ARunAcrossALineEndIsWhereTheDecodersDisagree) {
    const Bytes crossing = handMadePcx({0xC8, 0x05});
    const auto ours = decodePcx(crossing);
    ASSERT_TRUE(ours);
    // Our reader carries the run of 8 over the line end, so both lines are filled with 5.
    EXPECT_EQ(indices(*ours), (std::vector<std::uint8_t>(8, 5)));
    // The run stops at the first line end; the second line is made of what follows it, the
    // palette marker.
    EXPECT_EQ(engineDecode(crossing), (std::vector<std::uint8_t>{5, 5, 5, 5, 12, 12, 12, 12}));

    // Converting it mends it: the same pixels, in runs the engines read alike.
    const EngineReadyResult mended = remapToEngineReady(*ours);
    ASSERT_TRUE(mended.picture) << mended.error;
    // The new file goes through the same check that reports runsCrossLineEnds for files like the
    // first.
    EXPECT_TRUE(checkEngineReady(mended.picture->pcx).ready());
    EXPECT_TRUE(test::samePixels(mended.picture->image, *ours));
}

// Without the indexed picture kept, the same file is made a row at a time.
TEST(EngineReadyRemap, TheFileIsTheSameWithOrWithoutThePictureKept) {
    // Few colours, mapped exactly; then 600, reduced from the counts or, dithered, by
    // libimagequant from the pixels.
    RasterImage few = *RasterImage::create(9, 4, PixelFormat::rgb24);
    // The value changes every three bytes through 0, 50, 100, 150 and 200, so the colours stay
    // well within a palette.
    for (std::size_t i = 0; i < few.bytes().size(); ++i)
        few.bytes()[i] = static_cast<std::uint8_t>((i / 3) % 5 * 50);
    RasterImage many = *RasterImage::create(300, 2, PixelFormat::rgb24);
    // Red is x cut to a byte, so columns 256 to 299 repeat 0 to 43. Each row has 256 reds and the
    // rows differ in blue, 0 or 100: 512 colours, too many for a palette of 256. Column 0 is left
    // alone, as it serves as the separator column below.
    for (std::int32_t y = 0; y < 2; ++y)
        for (std::int32_t x = 1; x < 300; ++x)
            many.row(y)[3 * x] = static_cast<std::uint8_t>(x), many.row(y)[3 * x + 2] = 100 * y;
    const std::pair<const RasterImage*, bool> cases[] = {
        {&few, false}, {&many, false}, {&many, true}};
    for (const auto& [source, dither] : cases) {
        const RasterImage& picture = *source;
        EngineReadyOptions options;
        options.splitColor = picture.pixelColor(0, 0);
        options.separatorColumns = {0};
        options.dither = dither;
        const EngineReadyResult kept = remapToEngineReady(picture, options);
        options.keepImage = false;
        const EngineReadyResult rows = remapToEngineReady(picture, options);
        ASSERT_TRUE(kept.picture && rows.picture) << kept.error << rows.error;
        // Only the picture with too many colours may report that it was quantized.
        EXPECT_EQ(rows.picture->quantized, source == &many);
        EXPECT_EQ(rows.picture->pcx, kept.picture->pcx);
        EXPECT_TRUE(rows.picture->image.empty());
        // Ties the kept picture to its file: decoding the file must give that very picture.
        EXPECT_EQ(*decodePcx(kept.picture->pcx), kept.picture->image);
    }
    const EngineReadyResult wide =
        remapToEngineReady(*RasterImage::create(65535, 1, PixelFormat::indexed8));
    EXPECT_FALSE(wide.picture);
    // Looks only for the limit in the message, so the wording around it can change.
    EXPECT_NE(wide.error.find("65534"), std::string::npos) << wide.error;
}

}  // namespace
}  // namespace tessivane
