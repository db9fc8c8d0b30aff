/*
 * Feeds proxy answers to a proxy_reply_reader and checks its verdict, its log line and the number
 * of bytes it took. A table of SOCKS4 and HTTP CONNECT replies drives one parameterised test, with
 * a new reader for each row. Each reply goes in a byte at a time until the reader decides or the
 * bytes run out. Where it stops matters, because the bytes after an accepted answer belong to the
 * server's own stream.
 */
#include "engine/protocol/transport/vellumcrest_proxy_reply.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace vc::transport;
using outcome = proxy_reply_reader::outcome;

// One row of the table. The name also becomes part of the test's name, so it must be unique and
// keep to letters, digits and underscores.
struct ReplyCase
{
    const char* name;
    proxy_type type;
    std::string reply;
    outcome expected;
    // The refusal's log line; for need_more the bytes the reader must have
    // taken.
    std::string line;
};

// The status is a plain 200, yet no blank line ever ends the headers. At 9020 bytes the text runs
// past the reader's limit, so size alone causes the refusal.
const std::string kOversized = "HTTP/1.1 200 OK\r\nX: " + std::string(9000, 'a');

// Long enough to need cutting in the log, at 7013 characters, but still within the limit on a
// whole reply. Otherwise the row would end as an invalid response.
const std::string kLongStatusLine = "HTTP/1.1 403 " + std::string(7000, 'b');

// SOCKS replies are built with explicit lengths, since their first zero byte would end a plain
// literal. Their second byte decides: 0x5A is granted, 0x5B refused. In the control character row
// each unwanted byte becomes one question mark, so the last three stand for 0x7F and the two bytes
// 0xC3 0xA9. The lone line feed is replaced too, because it does not end the status line.
const ReplyCase kCases[] = {
    {"socks_granted", proxy_socks4, std::string("\x00\x5A\x1F\x90\x7F\x00\x00\x01", 8), outcome::accepted,
     ""},
    {"socks_refused", proxy_socks4, std::string("\x00\x5B\x00\x00\x00\x00\x00\x00", 8), outcome::refused,
     "client_event_thread: proxy rejected connection"},
    {"socks_short", proxy_socks4, std::string("\x00\x5A\x00", 3), outcome::need_more, ""},
    {"http_1_1_200", proxy_http_connect, "HTTP/1.1 200 Connection established\r\n\r\n", outcome::accepted,
     ""},
    {"http_1_0_200_any_reason", proxy_http_connect, "HTTP/1.0 200 Fine by me\r\nVia: x\r\n\r\n",
     outcome::accepted, ""},
    {"http_407_logs_status_line", proxy_http_connect,
     "HTTP/1.1 407 Proxy Authentication Required\r\nProxy-Authenticate: Basic\r\n\r\n", outcome::refused,
     "client_event_thread: proxy rejected connection: HTTP/1.1 407 Proxy Authentication Required"},
    {"http_no_space", proxy_http_connect, "HTTP/1.1\r\n\r\n", outcome::refused,
     "client_event_thread: invalid proxy response"},
    {"http_not_http", proxy_http_connect, "SSH-2.0 hello\r\n\r\n", outcome::refused,
     "client_event_thread: invalid proxy response"},
    {"http_oversized", proxy_http_connect, kOversized, outcome::refused,
     "client_event_thread: invalid proxy response"},
    {"http_truncated", proxy_http_connect, "HTTP/1.1 200 OK\r\n\r", outcome::need_more, ""},
    // The status line reaches the log pane: no escape sequence, bell or line
    // break of the proxy's gets there, and no more than its cap.
    {"http_refusal_control_characters_replaced", proxy_http_connect,
     "HTTP/1.1 403 \x1b[2J\x07Go\naway\x7f\xc3\xa9\r\n\r\n", outcome::refused,
     "client_event_thread: proxy rejected connection: HTTP/1.1 403 ?[2J?Go?away???"},
    {"http_refusal_long_status_line_cut", proxy_http_connect, kLongStatusLine + "\r\n\r\n", outcome::refused,
     "client_event_thread: proxy rejected connection: " +
         kLongStatusLine.substr(0, proxy_reply_reader::kMaxRefusalStatusCharacters)},
};

class ProxyReply : public ::testing::TestWithParam<ReplyCase>
{
};

TEST_P(ProxyReply, ByteByByte)
{
    const ReplyCase& c = GetParam();
    proxy_reply_reader reader(c.type);
    outcome result = outcome::need_more;
    std::size_t fed = 0;
    for (char byte : c.reply) {
        result = reader.take(static_cast<std::uint8_t>(byte));
        ++fed;
        // Stopping at the first decision leaves fed as the exact count of bytes that the reader
        // needed.
        if (result != outcome::need_more)
            break;
    }
    EXPECT_EQ(result, c.expected);
    // The line is compared in every case, so an accepted or unfinished reply must leave it empty.
    EXPECT_EQ(reader.refusal(), c.line);
    if (c.expected == outcome::accepted) {
        EXPECT_EQ(fed, c.reply.size()) << "an answer ends exactly at its last byte";
    }
    // The name is turned into a string so that the text is compared and not two pointers.
    if (c.name == std::string("http_oversized")) {
        EXPECT_EQ(fed, proxy_reply_reader::kMaxHttpReplyBytes);
    }
    // Once decided, later bytes (the server's stream) are not taken.
    if (result != outcome::need_more) {
        EXPECT_EQ(reader.take('x'), result);
    }
}

// Names each test after its row, so a failure shows the case and not just an index.
INSTANTIATE_TEST_SUITE_P(Cases, ProxyReply, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
