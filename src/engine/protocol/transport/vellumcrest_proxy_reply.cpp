/*
 * Collects a proxy's reply and judges all of it again after each byte. take appends the byte,
 * calls the judge for the proxy type and keeps the first outcome other than need_more. A refusal
 * passes through refuse, which stores the log line before the outcome is returned.
 */
#include "engine/protocol/transport/vellumcrest_proxy_reply.h"
#include "engine/foundation/diagnostics/vellumcrest_printable_text.h"

namespace vc::transport {

namespace {

constexpr const char* kRejected = "client_event_thread: proxy rejected connection";
constexpr const char* kInvalid = "client_event_thread: invalid proxy response";

// The proxy's status line as it may be shown: cut to its cap, printable
// ASCII only.
std::string printable_status_line(const std::string& line)
{
    return vc::printable_text(line, proxy_reply_reader::kMaxRefusalStatusCharacters);
}

} // namespace

proxy_reply_reader::outcome proxy_reply_reader::take(std::uint8_t byte)
{
    if (outcome_ != outcome::need_more)
        return outcome_;
    reply_.push_back(static_cast<char>(byte));
    outcome_ = type_ == proxy_socks4 ? judge_socks4() : judge_http();
    // The reply is dropped once decided, so bytes_taken goes back to 0; refusal_ keeps its own
    // text.
    if (outcome_ != outcome::need_more)
        reply_.clear();
    return outcome_;
}

proxy_reply_reader::outcome proxy_reply_reader::judge_socks4()
{
    if (reply_.size() < kSocks4ReplyBytes)
        return outcome::need_more;
    if (static_cast<std::uint8_t>(reply_[1]) == 0x5A)
        return outcome::accepted;
    return refuse(kRejected);
}

proxy_reply_reader::outcome proxy_reply_reader::judge_http()
{
    const bool complete = reply_.size() > 4 && reply_.compare(reply_.size() - 4, 4, "\r\n\r\n") == 0;
    // The end marker is tested first, so a reply whose end falls exactly on the size cap is still
    // judged.
    if (!complete)
        return reply_.size() >= kMaxHttpReplyBytes ? refuse(kInvalid) : outcome::need_more;
    const auto space = reply_.find(' ');
    if (reply_.compare(0, 4, "HTTP") != 0 || space == std::string::npos)
        return refuse(kInvalid);
    // A complete reply ends in a line feed, so a character always follows the space. In "HTTP/1.1
    // 200 OK" the space is at index 8 and the '2' at 9.
    if (reply_[space + 1] == '2')
        return outcome::accepted;
    const auto carriage_return = reply_.find('\r', 1);
    if (carriage_return == std::string::npos)
        return refuse(std::string(kRejected) + ": unknown error");
    return refuse(std::string(kRejected) + ": " + printable_status_line(reply_.substr(0, carriage_return)));
}

proxy_reply_reader::outcome proxy_reply_reader::refuse(std::string line)
{
    refusal_ = std::move(line);
    return outcome::refused;
}

} // namespace vc::transport
