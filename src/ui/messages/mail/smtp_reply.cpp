/*
 * Finds where a reply ends in a growing buffer and yields its code and length. The offsets kept
 * between calls hold only while the caller appends to the same buffer, so it must call Reset once
 * it removes bytes.
 */
#include "ui/messages/mail/smtp_reply.h"

#include <algorithm>

namespace vc::mail {

namespace {

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

} // namespace

SmtpReply SmtpReplyParser::Parse(std::string_view bytes)
{
    for (;;) {
        // A CR may have arrived last time without its LF.
        const std::size_t from = std::max(line_start_, scanned_ > 0 ? scanned_ - 1 : 0);
        const std::size_t end = bytes.find("\r\n", from);
        if (end == std::string_view::npos) {
            scanned_ = bytes.size();
            if (bytes.size() > kLongestReply)
                return {SmtpReply::Status::malformed, 0, 0};
            return {};
        }
        if (end + 2 > kLongestReply)
            return {SmtpReply::Status::malformed, 0, 0};
        const std::string_view line = bytes.substr(line_start_, end - line_start_);
        if (line.size() < 3 || !IsDigit(line[0]) || !IsDigit(line[1]) || !IsDigit(line[2]) ||
            (line.size() > 3 && line[3] != ' ' && line[3] != '-'))
            return {SmtpReply::Status::malformed, 0, 0};
        // Both offsets move past the line, so a continued reply goes on with its next line, in
        // this call or a later one.
        line_start_ = scanned_ = end + 2;
        if (line.size() > 3 && line[3] == '-')
            continue;
        const int code = (line[0] - '0') * 100 + (line[1] - '0') * 10 + (line[2] - '0');
        return {SmtpReply::Status::complete, code, end + 2};
    }
}

} // namespace vc::mail
