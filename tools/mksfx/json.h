#pragma once
// A small JSON writer for --info --json: objects, arrays, texts, numbers and
// truth values, indented by two blanks. Texts go out as UTF-8; control
// characters are escaped and bytes that are not UTF-8 become U+FFFD, so the
// output always parses.
#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

namespace mksfx {

class JsonWriter {
public:
    explicit JsonWriter(std::ostream& out) : out_(out) {}
    ~JsonWriter();  // ends the last line

    void BeginObject();
    void EndObject();
    void BeginArray();
    void EndArray();
    // The key of the next value inside an object.
    JsonWriter& Key(const std::string& key);
    void Text(const std::string& text);
    void Number(std::uint64_t number);
    void Bool(bool value);
    void Null();

private:
    void BeforeValue();
    void Open(char bracket);
    void Close(char bracket);
    void Indent();

    std::ostream& out_;
    std::vector<bool> empty_;  // per open bracket: nothing written inside yet
    bool afterKey_ = false;
};

// The text as a JSON string, quotes included.
std::string JsonQuoted(const std::string& text);

}  // namespace mksfx
