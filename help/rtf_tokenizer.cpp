/*
 * Cuts RTF source into tokens, one for each call to next(), and signals the end of input with a
 * token left at its default kind. Calls share the read position and a byte count that a bin
 * control word leaves for the call after it. Text and data in tokens are views into the input, so
 * its storage has to outlive them.
 */
#include "help/rtf_tokenizer.h"

#include <algorithm>
#include <limits>

#include "base/ascii.h"

namespace tessivane {

namespace {

bool isLetter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

bool endsText(char c) {
    return c == '\\' || c == '{' || c == '}' || c == '\r' || c == '\n';
}

}  // namespace

RtfToken RtfTokenizer::next() {
    RtfToken token;
    // Tested before line breaks are skipped, since raw data may itself begin with one. A count
    // larger than the remaining input is cut to what is left.
    if (binaryDue_) {
        binaryDue_ = false;
        const std::size_t take = std::min(pendingBinary_, input_.size() - pos_);
        token.kind = RtfTokenKind::binary;
        token.data = input_.substr(pos_, take);
        pos_ += take;
        return token;
    }
    while (pos_ < input_.size() && (input_[pos_] == '\r' || input_[pos_] == '\n')) ++pos_;
    if (pos_ >= input_.size()) return token;

    const char c = input_[pos_];
    if (c == '{' || c == '}') {
        ++pos_;
        token.kind = c == '{' ? RtfTokenKind::groupStart : RtfTokenKind::groupEnd;
        return token;
    }
    if (c != '\\') {
        const std::size_t start = pos_;
        while (pos_ < input_.size() && !endsText(input_[pos_])) ++pos_;
        token.kind = RtfTokenKind::text;
        token.data = input_.substr(start, pos_ - start);
        return token;
    }

    ++pos_;
    if (pos_ >= input_.size()) return token;
    const char first = input_[pos_];
    if (isLetter(first)) {
        const std::size_t start = pos_;
        while (pos_ < input_.size() && isLetter(input_[pos_])) ++pos_;
        token.kind = RtfTokenKind::controlWord;
        token.word = input_.substr(start, pos_ - start);
        bool negative = false;
        // A minus is a sign only when a digit follows; otherwise it stays in the input and starts
        // the next text token.
        if (pos_ + 1 < input_.size() && input_[pos_] == '-' && isDigit(input_[pos_ + 1])) {
            negative = true;
            ++pos_;
        }
        if (pos_ < input_.size() && isDigit(input_[pos_])) {
            int64_t value = 0;
            while (pos_ < input_.size() && isDigit(input_[pos_])) {
                // Stopping at 2147483648, one past the largest int32, keeps long digit runs from
                // overflowing and still lets a negated value reach -2147483648. The clamp below
                // brings a positive one down to 2147483647.
                value = std::min<int64_t>(value * 10 + (input_[pos_] - '0'),
                                          int64_t{std::numeric_limits<int32_t>::max()} + 1);
                ++pos_;
            }
            if (negative) value = -value;
            value = std::clamp<int64_t>(value, std::numeric_limits<int32_t>::min(),
                                        std::numeric_limits<int32_t>::max());
            token.hasParameter = true;
            token.parameter = static_cast<int32_t>(value);
        }
        // One space ends the control word and is swallowed; a second one is text.
        if (pos_ < input_.size() && input_[pos_] == ' ') ++pos_;
        if (token.word == "bin" && token.hasParameter && token.parameter > 0) {
            pendingBinary_ = static_cast<std::size_t>(token.parameter);
            binaryDue_ = true;
        }
        return token;
    }
    if (first == '\'') {
        // The position is on the quote, so the digits are one and two places on: e9 gives 14 * 16
        // + 9 = 233.
        const int high = pos_ + 1 < input_.size() ? hexDigitValue(input_[pos_ + 1]) : -1;
        const int low = pos_ + 2 < input_.size() ? hexDigitValue(input_[pos_ + 2]) : -1;
        if (high >= 0 && low >= 0) {
            pos_ += 3;
            token.kind = RtfTokenKind::hexByte;
            token.byte = static_cast<uint8_t>(high * 16 + low);
            return token;
        }
        // A broken escape is dropped; what follows is read as ordinary text.
        ++pos_;
        token.kind = RtfTokenKind::controlSymbol;
        token.symbol = '\'';
        return token;
    }
    ++pos_;
    // Of a CR LF pair only the CR is consumed here; the next call skips the LF, so the pair yields
    // one par.
    if (first == '\r' || first == '\n') {
        token.kind = RtfTokenKind::controlWord;
        token.word = "par";
        return token;
    }
    token.kind = RtfTokenKind::controlSymbol;
    token.symbol = first;
    return token;
}

}  // namespace tessivane
