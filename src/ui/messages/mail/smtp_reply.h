#pragma once
// Whole SMTP replies (RFC 5321 4.2): lines ending in CR LF, "NNN-" lines
// continue the reply, a "NNN " (or bare "NNN") line ends it, and the reply's
// code is the last line's. A reply longer than 64 KiB, or a line that does
// not start with a code, is malformed: its code counts as 0.
#include <cstddef>
#include <string_view>

namespace vc::mail {

constexpr std::size_t kLongestReply = 64 * 1024;

struct SmtpReply
{
    enum class Status { incomplete, complete, malformed };
    Status status = Status::incomplete;
    int code = 0;
    std::size_t length = 0; // the bytes of a complete reply, its final CR LF included
};

// Reads the reply at the start of a buffer that grows as bytes arrive; each
// call goes on where the last one stopped, so a reply that comes a byte at a
// time costs no more than one that comes whole.
class SmtpReplyParser
{
public:
    SmtpReply Parse(std::string_view bytes);
    // For the next reply, at the start of a new buffer.
    void Reset() { line_start_ = scanned_ = 0; }

private:
    std::size_t line_start_ = 0;
    std::size_t scanned_ = 0;
};

} // namespace vc::mail
