/*
 * Turns vector files into cases and back. The reader splits a file into cases of raw key and value
 * strings, and a case converts a value to bytes or a number when a test asks for it, so a
 * malformed value shows up at that point and not while the file is read. The writer collects the
 * whole text in memory and touches the disk in save(). Both sides share the same trimming and key
 * rules, so that what is written reads back unchanged.
 */
#include "support/test_vectors.h"

#include "support/test_paths.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <stdexcept>
#include <unistd.h>

namespace vc::test {

namespace {

// Bytes per line of hex the writer puts out.
constexpr std::size_t kHexBytesPerLine = 32;

// The carriage return counts as a space so that files with CRLF line ends read the same: getline
// strips just the line feed.
bool is_space(char c)
{
    return c == ' ' || c == '\t' || c == '\r';
}

std::string trimmed(const std::string& text)
{
    // For text that is all spaces begin runs up to end, the second loop does not start, and the
    // result is empty.
    std::size_t begin = 0, end = text.size();
    while (begin < end && is_space(text[begin]))
        ++begin;
    while (end > begin && is_space(text[end - 1]))
        --end;
    return text.substr(begin, end - begin);
}

bool is_key(const std::string& key)
{
    // The empty check is needed because all_of is true for an empty range.
    return !key.empty() && std::all_of(key.begin(), key.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
    });
}

int hex_digit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

} // namespace

std::string VectorCase::label() const
{
    std::string result = file_ + ":" + std::to_string(line_);
    if (has("name"))
        result += " " + text("name");
    return result;
}

bool VectorCase::has(const std::string& key) const
{
    return std::any_of(fields_.begin(), fields_.end(), [&](const auto& field) { return field.first == key; });
}

const std::string& VectorCase::text(const std::string& key) const
{
    // The scan goes on after a match so that a repeated key is refused instead of the first one
    // winning. The reference returned points into fields_, so a later add() may leave it dangling.
    const std::string* found = nullptr;
    for (const auto& [name, value] : fields_) {
        if (name != key)
            continue;
        if (found)
            fail("key '" + key + "' is given more than once");
        found = &value;
    }
    if (!found)
        fail("key '" + key + "' is missing");
    return *found;
}

std::vector<std::uint8_t> VectorCase::bytes(const std::string& key) const
{
    // from_hex() knows neither key nor file, so its error is thrown again with both. The
    // runtime_error that text() throws for a missing or repeated key is of another type and passes
    // through as it is.
    try {
        return from_hex(text(key));
    } catch (const std::invalid_argument& error) {
        fail("key '" + key + "': " + error.what());
    }
}

std::uint64_t VectorCase::number(const std::string& key) const
{
    const std::string& value = text(key);
    std::uint64_t result = 0;
    if (value.empty())
        fail("key '" + key + "': empty number");
    for (const char c : value) {
        // The bound is tested before the multiplication, so the sum cannot wrap: result is at most
        // 1844674407370955160, and ten times that plus 9 is 18446744073709551609, still below
        // UINT64_MAX. Signs, spaces and hex digits are refused too.
        if (c < '0' || c > '9' || result > (UINT64_MAX - 9) / 10)
            fail("key '" + key + "': not a decimal number: " + value);
        result = result * 10 + static_cast<std::uint64_t>(c - '0');
    }
    return result;
}

std::vector<std::string> VectorCase::texts(const std::string& key) const
{
    std::vector<std::string> result;
    for (const auto& [name, value] : fields_)
        if (name == key)
            result.push_back(value);
    return result;
}

void VectorCase::expect_keys(std::initializer_list<const char*> allowed) const
{
    for (const auto& field : fields_)
        if (std::none_of(allowed.begin(), allowed.end(), [&](const char* key) { return field.first == key; }))
            fail("unknown key '" + field.first + "'");
}

void VectorCase::add(std::string key, std::string value)
{
    fields_.emplace_back(std::move(key), std::move(value));
}

void VectorCase::append_to_last(const std::string& piece)
{
    // Needs at least one field, as back() on an empty vector is undefined. The reader calls this
    // only after add() on the same case.
    fields_.back().second += piece;
}

void VectorCase::fail(const std::string& reason) const
{
    // The line named is the one where the case starts, not the line of the key at fault.
    throw std::runtime_error(file_ + ":" + std::to_string(line_) + ": " + reason);
}

std::vector<VectorCase> read_vector_cases(const std::string& name, std::initializer_list<const char*> keys)
{
    std::vector<VectorCase> cases = read_vectors(vector_file(name));
    // Without this, a test looping over the cases of an empty file would pass having checked
    // nothing.
    if (cases.empty())
        throw std::runtime_error("no case in vector file " + name);
    for (const VectorCase& c : cases)
        c.expect_keys(keys);
    return cases;
}

std::vector<VectorCase> read_vectors(const std::filesystem::path& file)
{
    std::ifstream in(file);
    if (!in)
        throw std::runtime_error(file.string() + ": cannot be read (is VC_SOURCE_DIR set?)");
    const std::string name = file.filename().string();
    const auto fail = [&](int line, const std::string& reason) {
        throw std::runtime_error(name + ":" + std::to_string(line) + ": " + reason);
    };
    std::vector<VectorCase> cases;
    bool in_case = false;
    std::string line;
    for (int number = 1; std::getline(in, line); ++number) {
        const std::string content = trimmed(line);
        if (content.empty()) {
            in_case = false;
            continue;
        }
        // Tested before the indent, so an indented '#' line is a comment and is not appended to a
        // value. in_case stays as it was, so a wrapped value may go on after the comment.
        if (content[0] == '#')
            continue;
        // Looks at the raw line, since content has already lost its indent.
        if (is_space(line[0])) {
            if (!in_case)
                fail(number, "an indented line continues no value");
            cases.back().append_to_last(content);
            continue;
        }
        // The first '=' splits the line, so a value may hold more of them: "a = b = c" gives key
        // "a" and value "b = c".
        const auto equals = content.find('=');
        if (equals == std::string::npos)
            fail(number, "expected 'key = value'");
        std::string key = trimmed(content.substr(0, equals));
        if (!is_key(key))
            fail(number, "invalid key '" + key + "'");
        // A case is created by its first valid field, so several blank lines in a row make no
        // empty cases.
        if (!in_case) {
            cases.emplace_back(name, number);
            in_case = true;
        }
        cases.back().add(std::move(key), trimmed(content.substr(equals + 1)));
    }
    return cases;
}

std::vector<std::uint8_t> from_hex(const std::string& hex)
{
    if (hex.size() % 2 != 0)
        throw std::invalid_argument("odd number of hex digits");
    std::vector<std::uint8_t> result(hex.size() / 2);
    for (std::size_t i = 0; i < result.size(); ++i) {
        const int high = hex_digit(hex[2 * i]);
        const int low = hex_digit(hex[2 * i + 1]);
        if (high < 0 || low < 0)
            throw std::invalid_argument("not a hex digit at " + std::to_string(2 * i));
        // Two digits make one byte: "3f" gives 3 << 4 | 15, which is 63.
        result[i] = static_cast<std::uint8_t>(high << 4 | low);
    }
    return result;
}

std::string to_hex(const std::uint8_t* data, std::size_t size)
{
    static const char digits[] = "0123456789abcdef";
    std::string result(2 * size, '0');
    for (std::size_t i = 0; i < size; ++i) {
        result[2 * i] = digits[data[i] >> 4];
        result[2 * i + 1] = digits[data[i] & 0x0F];
    }
    return result;
}

std::filesystem::path vector_file(const std::string& name)
{
    return source_dir() / "tests" / "data" / "vectors" / name;
}

bool writing_vectors()
{
    const char* value = std::getenv("VC_WRITE_VECTORS");
    return value != nullptr && std::string(value) == "1";
}

VectorWriter::VectorWriter(const std::string& header)
{
    std::size_t start = 0;
    // The <= gives the text after a final line feed its own turn: "a\n" yields "# a" and then "#",
    // and an empty header yields a single "#". min() turns npos into the end of the text for the
    // last line.
    while (start <= header.size()) {
        const std::size_t end = std::min(header.find('\n', start), header.size());
        const std::string line = header.substr(start, end - start);
        content_ += line.empty() ? "#\n" : "# " + line + "\n";
        start = end + 1;
    }
}

VectorWriter& VectorWriter::begin_case(const std::string& name)
{
    // The blank line ends the case before it for the reader. in_case_ has to be set before text()
    // is called, which throws outside a case.
    content_ += "\n";
    in_case_ = true;
    return text("name", name);
}

VectorWriter& VectorWriter::comment(const std::string& text)
{
    content_ += "# " + text + "\n";
    return *this;
}

VectorWriter& VectorWriter::text(const std::string& key, const std::string& value)
{
    // A line feed or outer spaces would be lost or misread by the reader, so they are refused
    // here.
    if (!in_case_ || !is_key(key) || value.find('\n') != std::string::npos || value != trimmed(value))
        throw std::logic_error("VectorWriter: a value must be one trimmed line inside a case (" + key + ")");
    content_ += value.empty() ? key + " =\n" : key + " = " + value + "\n";
    return *this;
}

VectorWriter& VectorWriter::number(const std::string& key, std::uint64_t value)
{
    return text(key, std::to_string(value));
}

VectorWriter& VectorWriter::bytes(const std::string& key, const std::uint8_t* data, std::size_t size)
{
    // The first 32 bytes go through text() and its checks; the rest follow as indented lines,
    // which the reader joins on. 70 bytes make lines of 32, 32 and 6, and no bytes make an empty
    // value.
    text(key, to_hex(data, std::min(size, kHexBytesPerLine)));
    for (std::size_t at = kHexBytesPerLine; at < size; at += kHexBytesPerLine)
        content_ += "    " + to_hex(data + at, std::min(kHexBytesPerLine, size - at)) + "\n";
    return *this;
}

void VectorWriter::save(const std::filesystem::path& file) const
{
    // Written aside and renamed into place: a test replaying the file in
    // another process never sees it half written.
    std::filesystem::path aside = file;
    // The process id keeps two generators running at once from writing to the same temporary file.
    aside += ".new-" + std::to_string(::getpid());
    {
        std::ofstream out(aside, std::ios::binary | std::ios::trunc);
        out << content_;
        // Flushing first brings a failed open or write to light before the rename, so the old file
        // stays in place on an error. The block then closes the stream ahead of the rename.
        if (!out.flush())
            throw std::runtime_error(aside.string() + ": cannot be written");
    }
    std::filesystem::rename(aside, file);
}

} // namespace vc::test
