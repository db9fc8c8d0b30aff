#pragma once
// Reads a proxy's answer to the CONNECT request, one byte at a time, so that
// no byte of the server's stream after the answer is taken. The answer comes
// from outside: whatever it holds ends in accepted, refused (with the log
// line that says why) or a request for more bytes; nothing is fatal.
//
// SOCKS4: 8 bytes; accepted when the second is 0x5A.
// HTTP: up to the first "\r\n\r\n" (more than 4 bytes); accepted when it
// begins with "HTTP", has a space, and the character after the first space is
// '2'. An answer that reaches kMaxHttpReplyBytes without its end is refused.
// A refusal's status line goes into the trace log and the log pane: it is cut
// to kMaxRefusalStatusCharacters and every byte outside printable ASCII
// (escape sequences, bells, line breaks) becomes '?'.
#include "engine/protocol/transport/vellumcrest_proxy_request.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace vc::transport {

class proxy_reply_reader
{
public:
    enum class outcome { need_more, accepted, refused };
    static constexpr std::size_t kSocks4ReplyBytes = 8;
    static constexpr std::size_t kMaxHttpReplyBytes = 8192;
    static constexpr std::size_t kMaxRefusalStatusCharacters = 200;

    // `type` is proxy_socks4 or proxy_http_connect.
    explicit proxy_reply_reader(proxy_type type) : type_(type) {}

    // Takes the next byte. After accepted or refused no more bytes are taken
    // (the same outcome is returned).
    outcome take(std::uint8_t byte);
    // The log line of a refusal; empty otherwise.
    const std::string& refusal() const { return refusal_; }
    std::size_t bytes_taken() const { return reply_.size(); }

private:
    outcome judge_socks4();
    outcome judge_http();
    outcome refuse(std::string line);

    proxy_type type_;
    std::string reply_;
    std::string refusal_;
    outcome outcome_ = outcome::need_more;
};

} // namespace vc::transport
