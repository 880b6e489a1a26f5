/*
 * Turns a stream of RTF tokens into paragraphs of formatted UTF-8 runs and pictures. Parser keeps
 * a stack of states, one per open group, and the top state's destination decides whether a token
 * is read as text, font table, color table or picture data, or is dropped. Text is decoded through
 * the current font's code page and gathered in content_ until a paragraph ends. Fonts and colors
 * are kept as indexes in the state and looked up when text is emitted, so the tables have to be
 * read before the text that uses them.
 */
#include <iconv.h>

#include <algorithm>
#include <array>
#include <map>
#include <string>
#include <unordered_set>

#include "base/ascii.h"
#include "base/utf8.h"
#include "help/rtf_document.h"
#include "help/rtf_tokenizer.h"

namespace tessivane {

namespace {

// Word writes nesting a dozen levels deep; anything far beyond is hostile and is read as skipped.
constexpr std::size_t kMaxDepth = 512;
constexpr int32_t kMaxLength = 31680;  // 22 inches in twips: no page is wider
// In half-points, so 1638 points; "\fs24" is 12 points.
constexpr int32_t kMaxHalfPoints = 3276;

using CodePageTable = std::array<uint32_t, 256>;

// Windows-1252's 0x80..0x9F; the rest of it is Latin-1.
constexpr std::array<uint16_t, 32> kCp1252High = {
    0x20AC, 0xFFFD, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0xFFFD, 0x017D, 0xFFFD, 0xFFFD, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0xFFFD, 0x017E, 0x0178};

// Maps each byte of a code page to one code point. The table starts out as windows-1252, which
// therefore also serves for a page iconv does not know.
CodePageTable makeCodePageTable(int codePage) {
    CodePageTable table{};
    for (uint32_t b = 0; b < 256; ++b) table[b] = b;
    for (uint32_t b = 0x80; b < 0xA0; ++b) table[b] = kCp1252High[b - 0x80];
    if (codePage == 1252 || codePage <= 0) return table;
    const std::string name = "CP" + std::to_string(codePage);
    iconv_t converter = iconv_open("UTF-32LE", name.c_str());
    if (converter == reinterpret_cast<iconv_t>(-1)) return table;
    for (uint32_t b = 0x80; b < 256; ++b) {
        char in = static_cast<char>(b);
        char* inPtr = &in;
        std::size_t inLeft = 1;
        std::array<unsigned char, 8> out{};
        char* outPtr = reinterpret_cast<char*>(out.data());
        std::size_t outLeft = out.size();
        // Resets the converter, so a byte that failed or shifted its state cannot affect the next
        // one.
        iconv(converter, nullptr, nullptr, nullptr, nullptr);
        // One UTF-32 code point fills 4 of the 8 output bytes. A byte that gives none by itself,
        // such as the lead byte of a double-byte page, becomes U+FFFD.
        if (iconv(converter, &inPtr, &inLeft, &outPtr, &outLeft) != static_cast<std::size_t>(-1) &&
            outLeft == 4) {
            // Little-endian bytes: 0xC0 in CP1251 comes out as 10 04 00 00, which is U+0410. The
            // cast keeps the top byte from being shifted into the sign of an int.
            table[b] = out[0] | out[1] << 8 | out[2] << 16 | static_cast<uint32_t>(out[3]) << 24;
        } else {
            table[b] = 0xFFFD;
        }
    }
    iconv_close(converter);
    return table;
}

// A font's charset overrides the document's code page only when listed here; others, including the
// -1 of a font without "\fcharset", take the fallback.
int codePageOfCharset(int32_t charset, int fallback) {
    switch (charset) {
        case 161:
            return 1253;
        case 162:
            return 1254;
        case 177:
            return 1255;
        case 178:
            return 1256;
        case 186:
            return 1257;
        case 204:
            return 1251;
        case 222:
            return 874;
        case 238:
            return 1250;
        default:
            return fallback;
    }
}

// How the tokens of a group are read. Inner groups inherit it, except that a group inside a
// picture is skipped.
enum class Destination { text, skip, fontTable, colorTable, picture };

struct FontEntry {
    std::string name;
    // -1 until "\fcharset" is seen.
    int32_t charset = -1;
};

// What a group can change. "{" copies it and "}" drops the copy, which is how formatting returns
// to its former value after a group.
struct State {
    Destination destination = Destination::text;
    RtfCharFormat chars;
    // -1 means the font named by "\deff".
    int32_t fontIndex = -1;
    // 0 is the automatic color, whatever the table's first entry holds.
    int32_t colorIndex = 0;
    RtfParagraphFormat paragraph;
    int32_t unicodeSkip = 1;
    bool hidden = false;
};

bool isOneOf(std::string_view word, std::initializer_list<std::string_view> words) {
    return std::find(words.begin(), words.end(), word) != words.end();
}

// Destinations whose text is not part of the document even without "\*".
bool isSkippedDestination(std::string_view word) {
    // The views point at string literals, so they stay valid as long as the set does.
    static const std::unordered_set<std::string_view> words = {"stylesheet",
                                                               "info",
                                                               "header",
                                                               "headerl",
                                                               "headerr",
                                                               "headerf",
                                                               "footer",
                                                               "footerl",
                                                               "footerr",
                                                               "footerf",
                                                               "footnote",
                                                               "listtable",
                                                               "listoverridetable",
                                                               "revtbl",
                                                               "rsidtbl",
                                                               "xmlnstbl",
                                                               "object",
                                                               "nonshppict",
                                                               "filetbl",
                                                               "fldinst",
                                                               "themedata",
                                                               "colorschememapping",
                                                               "datastore",
                                                               "latentstyles",
                                                               "pntxta",
                                                               "pntxtb",
                                                               "title",
                                                               "author",
                                                               "operator",
                                                               "comment",
                                                               "doccomm",
                                                               "keywords",
                                                               "subject",
                                                               "picprop",
                                                               "userprops",
                                                               "generator",
                                                               "mmathPr",
                                                               "bkmkstart",
                                                               "bkmkend",
                                                               "txe",
                                                               "xe",
                                                               "tc",
                                                               "annotation",
                                                               "atnid",
                                                               "atnauthor"};
    return words.count(word) != 0;
}

// Reads one document and is then spent, because run() moves the result out. Tokens go from
// handle() to a method for the current destination, and decoded text ends up in emitUtf8().
class Parser {
  public:
    RtfDocument run(std::string_view rtf) {
        RtfTokenizer tokenizer(rtf);
        // A base state below the document's own group. closeGroup() never pops it, so state() is
        // valid even when braces do not balance.
        stack_.emplace_back();
        for (;;) {
            const RtfToken token = tokenizer.next();
            // Whatever follows the document's closing brace is ignored.
            if (token.kind == RtfTokenKind::end || finished_) break;
            handle(token);
        }
        // For input that stops with groups still open. The picture goes first, so that it lands in
        // the last paragraph.
        finishPicture();
        if (!content_.empty()) endParagraph();
        return std::move(document_);
    }

  private:
    State& state() { return stack_.back(); }

    // Braces are handled before anything is skipped, since the depth must stay right inside
    // skipped groups too.
    void handle(const RtfToken& token) {
        if (token.kind == RtfTokenKind::groupStart) {
            openGroup();
            return;
        }
        if (token.kind == RtfTokenKind::groupEnd) {
            closeGroup();
            return;
        }
        if (overflow_ > 0 || state().destination == Destination::skip) return;
        // Leaves groupJustOpened_ set, so the word after "\*" still counts as the first in its
        // group.
        if (token.kind == RtfTokenKind::controlSymbol && token.symbol == '*') {
            star_ = true;
            return;
        }
        // Both flags last for one token: a star or an opening brace only concerns what comes
        // directly after it. The shppict exception below lets "{\*\shppict{\pict" through, as its
        // inner group holds a picture.
        const bool firstInGroup = groupJustOpened_;
        groupJustOpened_ = false;
        const bool starred = star_;
        star_ = false;
        // "{\*\word" marks a destination that a reader may skip when it does not know it.
        if (starred && firstInGroup && token.kind == RtfTokenKind::controlWord &&
            token.word != "shppict") {
            state().destination = Destination::skip;
            return;
        }

        switch (state().destination) {
            case Destination::skip:
                return;
            case Destination::fontTable:
                fontTableToken(token);
                return;
            case Destination::colorTable:
                colorTableToken(token);
                return;
            case Destination::picture:
                pictureToken(token);
                return;
            case Destination::text:
                break;
        }
        switch (token.kind) {
            case RtfTokenKind::controlWord:
                word(token);
                break;
            case RtfTokenKind::controlSymbol:
                symbol(token.symbol);
                break;
            case RtfTokenKind::text:
                textBytes(token.data);
                break;
            // A hex escape is one byte in the current code page, decoded like plain text.
            case RtfTokenKind::hexByte: {
                const char c = static_cast<char>(token.byte);
                textBytes(std::string_view(&c, 1));
                break;
            }
            case RtfTokenKind::binary:
                skipOneCharacter();
                break;
            default:
                break;
        }
    }

    // Starts a group with a copy of the outer state. Beyond kMaxDepth groups are only counted, and
    // handle() drops their content.
    void openGroup() {
        // Fallback characters do not reach across a brace; otherwise a short fallback would eat
        // text of the next group.
        skipCount_ = 0;
        if (overflow_ > 0 || stack_.size() >= kMaxDepth) {
            ++overflow_;
            return;
        }
        State inner = state();
        // Whatever sits inside a picture (its properties, blip ids) is not picture data.
        if (inner.destination == Destination::picture) inner.destination = Destination::skip;
        stack_.push_back(std::move(inner));
        groupJustOpened_ = true;
        star_ = false;
    }

    void closeGroup() {
        skipCount_ = 0;
        groupJustOpened_ = false;
        star_ = false;
        // Groups that were counted but not pushed close first, so each "}" meets its own "{".
        if (overflow_ > 0) {
            --overflow_;
            return;
        }
        if (stack_.size() <= 1) return;  // an unbalanced "}" is ignored
        // Must come before the pop, while the stack still has the depth noted when the picture
        // began.
        if (stack_.size() == pictureDepth_) finishPicture();
        // Two states are the base and the outermost group. The paragraph ends before the pop
        // because endParagraph() reads the format from the top state.
        if (stack_.size() == 2) {
            // The document's own group closes: its last paragraph keeps the document's formats.
            if (!content_.empty()) endParagraph();
            finished_ = true;
        }
        stack_.pop_back();
    }

    // Applies a control word found in running text. A word that names a destination changes the
    // current group only, until its "}"; unknown words have no effect.
    void word(const RtfToken& token) {
        const std::string_view w = token.word;
        if (w != "u" && skipOneCharacter()) return;
        const int32_t p = token.parameter;
        // "\b" and "\b1" switch on, "\b0" switches off.
        const bool on = !token.hasParameter || p != 0;
        State& s = state();

        if (w == "fonttbl") {
            s.destination = Destination::fontTable;
            return;
        }
        if (w == "colortbl") {
            s.destination = Destination::colorTable;
            // A new color table replaces the old one, so "\cf" indexes count from its first entry.
            colors_.clear();
            pendingColor_ = {};
            pendingColorSet_ = false;
            return;
        }
        if (w == "pict") {
            startPicture();
            return;
        }
        // These only wrap groups that are read as usual. A field thus shows its result, while its
        // instruction is skipped as "\fldinst".
        if (w == "shppict" || w == "fldrslt" || w == "field") return;
        if (isSkippedDestination(w)) {
            s.destination = Destination::skip;
            return;
        }
        // The paragraph format stays in the state, so the next paragraph inherits it until
        // "\pard". A table row becomes a paragraph, its cells parted by tabs.
        if (w == "par" || w == "row" || w == "page") {
            endParagraph();
        } else if (w == "pard") {
            s.paragraph = {};
        } else if (w == "plain") {
            // Indexes and hiding live outside chars and need their own reset.
            s.chars = {};
            s.hidden = false;
            s.fontIndex = -1;
            s.colorIndex = 0;
        } else if (w == "v") {
            s.hidden = on;
        } else if (w == "b") {
            s.chars.bold = on;
        } else if (w == "i") {
            s.chars.italic = on;
        } else if (w == "ul" || w == "uld" || w == "uldb" || w == "ulw" || w == "uldash" ||
                   w == "ulth" || w == "ulwave") {
            s.chars.underline = on;
        } else if (w == "ulnone") {
            s.chars.underline = false;
        } else if (w == "f") {
            s.fontIndex = p;
        } else if (w == "fs") {
            // Without a number the size returns to the view's default, 0; a written 0 becomes 1 so
            // that it is not taken for that default.
            s.chars.halfPoints = token.hasParameter ? std::clamp(p, 1, kMaxHalfPoints) : 0;
        } else if (w == "cf") {
            s.colorIndex = p;
        } else if (w == "ql") {
            s.paragraph.alignment = RtfAlignment::left;
        } else if (w == "qc") {
            s.paragraph.alignment = RtfAlignment::center;
        } else if (w == "qr") {
            s.paragraph.alignment = RtfAlignment::right;
        } else if (w == "qj") {
            s.paragraph.alignment = RtfAlignment::justify;
        } else if (w == "li") {
            // Indents may be negative, reaching into the margin; the spacing below may not.
            s.paragraph.leftIndent = std::clamp(p, -kMaxLength, kMaxLength);
        } else if (w == "ri") {
            s.paragraph.rightIndent = std::clamp(p, -kMaxLength, kMaxLength);
        } else if (w == "fi") {
            s.paragraph.firstIndent = std::clamp(p, -kMaxLength, kMaxLength);
        } else if (w == "sb") {
            s.paragraph.spaceBefore = std::clamp(p, 0, kMaxLength);
        } else if (w == "sa") {
            s.paragraph.spaceAfter = std::clamp(p, 0, kMaxLength);
        } else if (w == "tab" || w == "cell" || w == "nestcell") {
            emitCodePoint('\t');
        } else if (w == "line") {
            emitCodePoint(0x2028);
        } else if (w == "emdash") {
            emitCodePoint(0x2014);
        } else if (w == "endash") {
            emitCodePoint(0x2013);
        } else if (w == "bullet") {
            emitCodePoint(0x2022);
        } else if (w == "lquote") {
            emitCodePoint(0x2018);
        } else if (w == "rquote") {
            emitCodePoint(0x2019);
        } else if (w == "ldblquote") {
            emitCodePoint(0x201C);
        } else if (w == "rdblquote") {
            emitCodePoint(0x201D);
        } else if (w == "emspace" || w == "enspace" || w == "qmspace") {
            emitCodePoint(' ');
        } else if (w == "ansicpg") {
            setCodePage(p);
        } else if (w == "deff") {
            defaultFont_ = p;
        } else if (w == "uc") {
            // The limit of 16 keeps a large count from swallowing the text that follows.
            s.unicodeSkip = std::clamp(p, 0, 16);
        } else if (w == "u") {
            unicode(p);
            skipCount_ = s.unicodeSkip;
            return;
        }
    }

    // An escaped character, too, may be a fallback and is then consumed instead of shown.
    void symbol(char c) {
        if (skipOneCharacter()) return;
        switch (c) {
            case '\\':
            case '{':
            case '}':
                emitCodePoint(static_cast<uint8_t>(c));
                break;
            case '~':
                emitCodePoint(0xA0);
                break;
            case '_':
                emitCodePoint('-');
                break;
            case '\t':
                emitCodePoint('\t');
                break;
            default:
                break;  // "\-", "\|", "\:" and the unknown show nothing
        }
    }

    // Consumes one fallback character after "\u"; true when this token was one.
    bool skipOneCharacter() {
        if (skipCount_ <= 0) return false;
        --skipCount_;
        return true;
    }

    void unicode(int32_t value) {
        uint32_t unit = static_cast<uint32_t>(value < 0 ? value + 65536 : value) & 0xFFFF;
        if (unit >= 0xD800 && unit <= 0xDBFF) {
            highSurrogate_ = unit;
            return;
        }
        if (unit >= 0xDC00 && unit <= 0xDFFF && highSurrogate_ != 0) {
            unit = 0x10000 + ((highSurrogate_ - 0xD800) << 10) + (unit - 0xDC00);
        }
        // Any unit other than a high surrogate clears the held one, so it cannot pair with a
        // later, unrelated low surrogate. Fallback characters between the halves do not disturb
        // it.
        highSurrogate_ = 0;
        emitCodePoint(unit);
    }

    void textBytes(std::string_view bytes) {
        const int32_t font = state().fontIndex >= 0 ? state().fontIndex : defaultFont_;
        // Looks up with find, so that text in an undeclared font does not add an entry to the
        // table.
        const auto it = fonts_.find(font);
        const int codePage =
            it != fonts_.end() ? codePageOfCharset(it->second.charset, codePage_) : codePage_;
        const CodePageTable& decode = table(codePage);
        std::string utf8;
        utf8.reserve(bytes.size());
        for (const char c : bytes) {
            // Comes before the control character test, so every byte of a fallback is counted,
            // shown or not.
            if (skipOneCharacter()) continue;
            const auto b = static_cast<uint8_t>(c);
            if (b < 0x20 && b != '\t') continue;
            appendUtf8(utf8, decode[b]);
        }
        emitUtf8(utf8);
    }

    // Builds each table once and keeps it, since text can switch between fonts often. References
    // into the map stay valid when more tables are added.
    const CodePageTable& table(int codePage) {
        auto it = tables_.find(codePage);
        if (it == tables_.end()) it = tables_.emplace(codePage, makeCodePageTable(codePage)).first;
        return it->second;
    }

    // Affects only bytes decoded from here on; earlier runs are already UTF-8.
    void setCodePage(int32_t codePage) {
        // Code pages are numbers in the thousands at most; others are read as 1252.
        codePage_ = codePage > 0 && codePage < 100000 ? codePage : 1252;
    }

    // Resolves the state's indexes into a font name and a color. An undeclared font leaves the
    // name empty and an index outside the table leaves the color unset, both of which mean the
    // view's default.
    RtfCharFormat currentFormat() {
        const State& s = state();
        RtfCharFormat format = s.chars;
        const int32_t font = s.fontIndex >= 0 ? s.fontIndex : defaultFont_;
        if (const auto it = fonts_.find(font); it != fonts_.end())
            format.fontFamily = it->second.name;
        if (s.colorIndex > 0 && static_cast<std::size_t>(s.colorIndex) < colors_.size()) {
            format.color = colors_[static_cast<std::size_t>(s.colorIndex)];
        }
        return format;
    }

    void emitCodePoint(uint32_t cp) {
        std::string utf8;
        appendUtf8(utf8, cp);
        emitUtf8(utf8);
    }

    // The single way text gets into a paragraph, so hidden text is held back here.
    void emitUtf8(std::string_view utf8) {
        if (utf8.empty() || state().destination != Destination::text || state().hidden) return;
        RtfCharFormat format = currentFormat();
        // Extends the last run when the format is equal, which keeps text split over many tokens
        // in one run. A picture or another format starts a new one.
        if (content_.empty() || !std::holds_alternative<RtfRun>(content_.back()) ||
            !(std::get<RtfRun>(content_.back()).format == format)) {
            content_.emplace_back(RtfRun{{}, std::move(format)});
        }
        std::get<RtfRun>(content_.back()).text += utf8;
    }

    // Uses the format in force at the paragraph's end, so "\qc" anywhere before "\par" centers all
    // of it. Empty content still gives a paragraph, which keeps blank lines; callers at the
    // document's end test for content first.
    void endParagraph() {
        document_.paragraphs.push_back({state().paragraph, std::move(content_)});
        content_.clear();
    }

    // Collects fonts from groups such as "{\f1\fcharset204 Arial;}". "\f" selects the entry that
    // later words and text fill, and a name may arrive in several tokens.
    void fontTableToken(const RtfToken& token) {
        if (token.kind == RtfTokenKind::controlWord) {
            if (token.word == "f") {
                fontNumber_ = token.parameter;
                // Creates the entry, or drops the old name when a number is declared again, so
                // names are not joined.
                fonts_[fontNumber_].name.clear();
            } else if (token.word == "fcharset") {
                fonts_[fontNumber_].charset = token.parameter;
            } else if (isOneOf(token.word, {"panose", "falt", "fname", "fontemb", "fontfile"})) {
                // Skips the rest of this group, or an alternative name would be added to the
                // font's own.
                state().destination = Destination::skip;
            }
            return;
        }
        if (token.kind != RtfTokenKind::text && token.kind != RtfTokenKind::hexByte) return;
        if (state().destination != Destination::fontTable) return;
        std::string& name = fonts_[fontNumber_].name;
        const auto add = [&name](char c) {
            // The semicolon only ends the entry; the name is kept to 64 bytes.
            if (c != ';' && name.size() < 64) name += c;
        };
        if (token.kind == RtfTokenKind::hexByte) {
            add(static_cast<char>(token.byte));
        } else {
            for (const char c : token.data) add(c);
        }
        // A name of spaces alone is erased whole, as the search then returns npos.
        if (!name.empty() && name.front() == ' ') name.erase(0, name.find_first_not_of(' '));
    }

    // Gathers components until a ";" closes the entry. In "\colortbl;\red255;" the first ";"
    // stores an automatic color as entry 0 and the second stores 0xFF0000 as entry 1, which "\cf1"
    // selects.
    void colorTableToken(const RtfToken& token) {
        if (token.kind == RtfTokenKind::controlWord) {
            const uint32_t v = static_cast<uint32_t>(std::clamp(token.parameter, 0, 255));
            if (token.word == "red") {
                // Clears the component's own bits and keeps the other two, so the three words may
                // come in any order.
                pendingColor_ = (pendingColor_ & 0x00FFFF) | v << 16;
                pendingColorSet_ = true;
            } else if (token.word == "green") {
                pendingColor_ = (pendingColor_ & 0xFF00FF) | v << 8;
                pendingColorSet_ = true;
            } else if (token.word == "blue") {
                pendingColor_ = (pendingColor_ & 0xFFFF00) | v;
                pendingColorSet_ = true;
            }
            return;
        }
        if (token.kind != RtfTokenKind::text) return;
        for (const char c : token.data) {
            // Entries past 4096 are dropped, which bounds the table.
            if (c != ';' || colors_.size() >= 4096) continue;
            colors_.push_back(pendingColorSet_ ? std::optional<uint32_t>(pendingColor_)
                                               : std::nullopt);
            pendingColor_ = 0;
            pendingColorSet_ = false;
        }
    }

    void startPicture() {
        finishPicture();
        state().destination = Destination::picture;
        // Remembers the group that holds the picture; closeGroup() compares against it to know
        // when the data is complete.
        pictureDepth_ = stack_.size();
        picture_ = RtfPicture{};
        pictureKnown_ = false;
        nibble_ = -1;
    }

    // Reads picture properties and data. Data is kept only until finishPicture() decides, because
    // the words naming the format may come at any point.
    void pictureToken(const RtfToken& token) {
        if (stack_.size() != pictureDepth_) return;
        switch (token.kind) {
            case RtfTokenKind::controlWord: {
                const std::string_view w = token.word;
                const int32_t p = token.parameter;
                if (w == "pngblip") {
                    picture_.kind = RtfPictureKind::png;
                    pictureKnown_ = true;
                } else if (w == "jpegblip") {
                    picture_.kind = RtfPictureKind::jpeg;
                    pictureKnown_ = true;
                } else if (isOneOf(w, {"wmetafile", "emfblip", "dibitmap", "wbitmap", "macpict",
                                       "pmmetafile"})) {
                    pictureKnown_ = false;
                    picture_.bytes.clear();
                    // Stays set until the picture ends, so its data is not collected and a later
                    // "\pngblip" does not bring it back.
                    unreadable_ = true;
                } else if (w == "picw") {
                    picture_.width = std::clamp(p, 0, 65535);
                } else if (w == "pich") {
                    picture_.height = std::clamp(p, 0, 65535);
                } else if (w == "picwgoal") {
                    picture_.goalWidth = std::clamp(p, 0, kMaxLength);
                } else if (w == "pichgoal") {
                    picture_.goalHeight = std::clamp(p, 0, kMaxLength);
                } else if (w == "picscalex") {
                    picture_.scaleX = std::clamp(p, 1, 1000);
                } else if (w == "picscaley") {
                    picture_.scaleY = std::clamp(p, 1, 1000);
                }
                break;
            }
            case RtfTokenKind::text:
                if (unreadable_) break;
                for (const char c : token.data) {
                    const int v = hexDigitValue(c);
                    if (v < 0) continue;  // spaces and stray letters between the digits
                    // The first digit waits in nibble_, even across tokens, so a pair may be split
                    // by a line break: "8" then "9" gives 8 * 16 + 9 = 0x89.
                    if (nibble_ < 0) {
                        nibble_ = v;
                    } else {
                        picture_.bytes.push_back(static_cast<uint8_t>(nibble_ * 16 + v));
                        nibble_ = -1;
                    }
                }
                break;
            // Raw bytes after "\bin" are taken as they are, without hex decoding.
            case RtfTokenKind::binary:
                if (!unreadable_)
                    picture_.bytes.insert(picture_.bytes.end(), token.data.begin(),
                                          token.data.end());
                break;
            default:
                break;
        }
    }

    // Ends the open picture and adds it to the paragraph if it is PNG or JPEG and has data. Does
    // nothing when none is open, so it may be called at any time.
    void finishPicture() {
        if (pictureDepth_ == 0) return;
        const std::size_t depth = pictureDepth_;
        // Cleared before the early returns, so a rejected picture is closed as well.
        pictureDepth_ = 0;
        const bool keep = pictureKnown_ && !unreadable_ && !picture_.bytes.empty();
        unreadable_ = false;
        pictureKnown_ = false;
        // At depth 1 the picture sits in the base state, and there is no outer group to look at.
        if (!keep || depth < 2) return;
        // The picture belongs to the text around its group, not to the group itself.
        const State& outer = stack_[depth - 2];
        if (outer.destination != Destination::text) return;
        content_.emplace_back(std::move(picture_));
        picture_ = RtfPicture{};
    }

    RtfDocument document_;
    // Runs and pictures of the paragraph still being read.
    std::vector<RtfInline> content_;
    std::vector<State> stack_;
    // Open groups beyond kMaxDepth; they have no state on the stack.
    std::size_t overflow_ = 0;
    bool finished_ = false;
    bool groupJustOpened_ = false;
    bool star_ = false;
    int32_t skipCount_ = 0;
    // 0 when no first half of a pair is waiting.
    uint32_t highSurrogate_ = 0;
    int codePage_ = 1252;
    int32_t defaultFont_ = -1;
    std::map<int, CodePageTable> tables_;
    std::map<int32_t, FontEntry> fonts_;
    // The entry being filled in the font table, not the font of the text.
    int32_t fontNumber_ = 0;
    // An empty entry is the automatic color.
    std::vector<std::optional<uint32_t>> colors_;
    uint32_t pendingColor_ = 0;
    bool pendingColorSet_ = false;
    // Stack size at "\pict"; 0 when no picture is open, which no real depth can be as the base
    // state is always there.
    std::size_t pictureDepth_ = 0;
    RtfPicture picture_;
    bool pictureKnown_ = false;
    bool unreadable_ = false;
    // The first hex digit of an unfinished pair, or -1.
    int nibble_ = -1;
};

}  // namespace

RtfDocument parseRtf(std::string_view rtf) {
    return Parser().run(rtf);
}

std::string plainText(const RtfDocument& document) {
    std::string text;
    for (std::size_t i = 0; i < document.paragraphs.size(); ++i) {
        // Separates, but does not end, paragraphs: "a", an empty one and "b" give "a\n\nb".
        if (i > 0) text += '\n';
        for (const RtfInline& item : document.paragraphs[i].content) {
            if (const auto* run = std::get_if<RtfRun>(&item)) text += run->text;
        }
    }
    return text;
}

}  // namespace tessivane
