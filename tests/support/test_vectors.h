#pragma once
// Known-answer vectors of our own formats, kept as text files in
// tests/data/vectors/ and read by this one reader:
//
//   # A line starting with '#' is a comment.
//   name = a salted package
//   curve = 0
//   plain = 68656c6c6f
//   package = 45000000400f1e2d3c4b5a69788796a5b4c3d2e1f0
//       0123456789abcdef
//
//   name = the next case
//   ...
//
// - A case is a run of `key = value` lines; a blank line ends it (comment
//   lines do not). Keys are lower-case letters, digits and '_'; a key may
//   repeat within a case where a format needs a list, in the order given.
// - The value is the rest of the line after '=', without the spaces around
//   it; it may be empty. An indented line continues the value above it, and
//   is appended without its indent and without a separator: long hex is
//   wrapped that way.
// - What a value means is up to the test reading it: text as it stands,
//   numbers in decimal, bytes in hex (two digits per byte, either case).
//
// Every test that replays a file also holds the generator of that file. The
// generators run only when the environment has VC_WRITE_VECTORS=1; they
// rewrite the files in the source tree, so that a change of a format shows
// as a changed file under review. Errors in a file throw std::runtime_error
// naming the file and line.
#include <cstdint>
#include <filesystem>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

namespace vc::test {

class VectorCase
{
public:
    VectorCase(std::string file, int line) : file_(std::move(file)), line_(line) {}

    // "file:line name" for failure messages.
    std::string label() const;
    int line() const { return line_; }

    bool has(const std::string& key) const;
    // The one value of the key (throws when it is missing or repeated).
    const std::string& text(const std::string& key) const;
    std::vector<std::uint8_t> bytes(const std::string& key) const;
    std::uint64_t number(const std::string& key) const;
    // Every value of the key, in file order (empty when it has none).
    std::vector<std::string> texts(const std::string& key) const;
    // Throws when the case has a key outside `allowed` (a misspelt key would
    // otherwise be ignored).
    void expect_keys(std::initializer_list<const char*> allowed) const;

    void add(std::string key, std::string value);
    void append_to_last(const std::string& piece);
    bool empty() const { return fields_.empty(); }

private:
    [[noreturn]] void fail(const std::string& reason) const;

    std::string file_;
    int line_;
    std::vector<std::pair<std::string, std::string>> fields_;
};

std::vector<VectorCase> read_vectors(const std::filesystem::path& file);

// Bytes from hex (throws std::invalid_argument when it is not hex).
std::vector<std::uint8_t> from_hex(const std::string& hex);
std::string to_hex(const std::uint8_t* data, std::size_t size);
inline std::string to_hex(const std::vector<std::uint8_t>& data)
{
    return to_hex(data.data(), data.size());
}

// The vector file of that name in the source tree.
std::filesystem::path vector_file(const std::string& name);

// The cases of the named vector file, each checked to use only the given keys;
// throws when the file holds no case.
std::vector<VectorCase> read_vector_cases(const std::string& name, std::initializer_list<const char*> keys);

// True when the generators should rewrite the vector files.
bool writing_vectors();

// Builds a vector file in the format above.
class VectorWriter
{
public:
    // The comment at the top of the file, one "# " line per line of text.
    explicit VectorWriter(const std::string& header);

    // Starts a case; the name is its first field.
    VectorWriter& begin_case(const std::string& name);
    VectorWriter& comment(const std::string& text);
    VectorWriter& text(const std::string& key, const std::string& value);
    VectorWriter& number(const std::string& key, std::uint64_t value);
    VectorWriter& bytes(const std::string& key, const std::uint8_t* data, std::size_t size);
    VectorWriter& bytes(const std::string& key, const std::vector<std::uint8_t>& data)
    {
        return bytes(key, data.data(), data.size());
    }

    // Writes the file (throws std::runtime_error when it cannot).
    void save(const std::filesystem::path& file) const;

private:
    std::string content_;
    bool in_case_ = false;
};

} // namespace vc::test
