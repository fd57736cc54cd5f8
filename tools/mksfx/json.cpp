/*
 * Writes JSON text to a stream. JsonQuoted turns bytes into a quoted string that stays valid
 * UTF-8, and JsonWriter keeps a stack of open brackets so each value learns whether it needs a
 * comma and a new line. Key sets a one-shot mark so the value after it stays on the key's line.
 * Each End call pairs with the latest Begin.
 */
#include "json.h"

#include <cstdio>

namespace mksfx {

namespace {

// The length of the UTF-8 sequence at `at`, or 0 when it is not well-formed.
std::size_t SequenceLength(const std::string& text, std::size_t at) {
    const unsigned char lead = static_cast<unsigned char>(text[at]);
    // Leads 0x80 to 0xC1 are continuation bytes or overlong two-byte starts, and 0xF5 and up lie
    // past U+10FFFF, so all of them give 0.
    std::size_t length = lead < 0x80 ? 1 : lead >= 0xC2 && lead < 0xE0 ? 2 : lead >= 0xE0 && lead < 0xF0 ? 3
                                                                          : lead >= 0xF0 && lead < 0xF5 ? 4 : 0;
    if (length == 0 || at + length > text.size()) return 0;
    for (std::size_t i = 1; i < length; ++i)
        if ((static_cast<unsigned char>(text[at + i]) & 0xC0) != 0x80) return 0;
    // For a one-byte sequence this may read text[size()], which std::string defines as '\0'; no
    // test below matches an ASCII lead.
    const unsigned char second = static_cast<unsigned char>(text[at + 1]);
    if ((lead == 0xE0 && second < 0xA0) || (lead == 0xED && second >= 0xA0) || (lead == 0xF0 && second < 0x90) ||
        (lead == 0xF4 && second >= 0x90))
        return 0;  // overlong, a surrogate, or past U+10FFFF
    return length;
}

}  // namespace

std::string JsonQuoted(const std::string& text) {
    std::string out = "\"";
    for (std::size_t at = 0; at < text.size();) {
        const unsigned char c = static_cast<unsigned char>(text[at]);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
            ++at;
        } else if (c < 0x20 || c == 0x7F) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04X", c);
            out += escaped;
            ++at;
        } else if (const std::size_t length = SequenceLength(text, at)) {
            out.append(text, at, length);
            at += length;
        } else {
            // Only one byte is replaced per step: a truncated "\xE2\x82" fails at its lead and
            // then at the lone 0x82, giving two U+FFFD marks.
            out += "\\uFFFD";
            ++at;
        }
    }
    return out + "\"";
}

JsonWriter::~JsonWriter() { out_ << "\n"; }

void JsonWriter::Indent() {
    out_ << "\n";
    for (std::size_t i = 0; i < empty_.size(); ++i) out_ << "  ";
}

// BeginObject, Key("a"), Number(1), EndObject writes "{", then a newline, two blanks and "a": ,
// then 1, then a newline and "}"; the key already placed the comma and indent, so its value adds
// neither.
void JsonWriter::BeforeValue() {
    if (afterKey_) {
        afterKey_ = false;
        return;
    }
    if (!empty_.empty()) {
        if (!empty_.back()) out_ << ",";
        empty_.back() = false;
        Indent();
    }
}

JsonWriter& JsonWriter::Key(const std::string& key) {
    BeforeValue();
    out_ << JsonQuoted(key) << ": ";
    afterKey_ = true;
    return *this;
}

void JsonWriter::Open(char bracket) {
    BeforeValue();
    out_ << bracket;
    empty_.push_back(true);
}

void JsonWriter::Close(char bracket) {
    const bool wasEmpty = empty_.back();
    empty_.pop_back();
    // An empty container closes on the same line, as {} or [].
    if (!wasEmpty) Indent();
    out_ << bracket;
}

void JsonWriter::BeginObject() { Open('{'); }
void JsonWriter::EndObject() { Close('}'); }
void JsonWriter::BeginArray() { Open('['); }
void JsonWriter::EndArray() { Close(']'); }

void JsonWriter::Text(const std::string& text) {
    BeforeValue();
    out_ << JsonQuoted(text);
}

void JsonWriter::Number(std::uint64_t number) {
    BeforeValue();
    out_ << number;
}

void JsonWriter::Bool(bool value) {
    BeforeValue();
    out_ << (value ? "true" : "false");
}

void JsonWriter::Null() {
    BeforeValue();
    out_ << "null";
}

}  // namespace mksfx
