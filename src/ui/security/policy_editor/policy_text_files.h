#pragma once
// Reading a custom policy text from a file and writing one out, for the
// miscellaneous page's Import and Export. Plain POSIX calls; the file is
// closed on every path once it was opened. A failure answers the step that
// failed with the system's error text (trailing white space removed).
//
// A text read is at most kMaxPolicyTextFileSize bytes: a custom text is one
// string of the signed office data, and no client reads a longer one back.
#include <cstddef>
#include <string>

namespace vc::security {

inline constexpr std::size_t kMaxPolicyTextFileSize = 0x800000;

enum class PolicyTextFileStep {
    Done,
    Open,     // opening or creating the file
    Size,     // taking its size
    Empty,    // the file holds no byte
    TooLarge, // above kMaxPolicyTextFileSize
    Read,     // a failed or short read
    Write,
};

struct PolicyTextFileResult
{
    PolicyTextFileStep step = PolicyTextFileStep::Done;
    std::string error_text; // for Open, Size, Read and Write
};

// The file's bytes up to its first zero byte go to text.
PolicyTextFileResult ReadPolicyTextFile(const std::string& path, std::string& text);
// Creates or replaces the file with the text followed by one zero byte. Only a
// plain file is replaced: anything else at the path is refused (Open, with
// "Invalid argument") and left as it was.
PolicyTextFileResult WritePolicyTextFile(const std::string& path, const std::string& text);

} // namespace vc::security
