/*
 * Checks the bytes sent to a proxy to ask for a connection, for SOCKS4 and for HTTP CONNECT. Both
 * builders write into a buffer given by the caller, and the tests compare its whole content, so an
 * extra header or a missing line end fails. The HTTP builder can also refuse: it returns false and
 * leaves the buffer empty when the host could break up the request.
 */
#include "engine/protocol/transport/vellumcrest_proxy_request.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace vc::transport;

// The length comes from the buffer, so a zero byte in the request would not cut the text short.
std::string text_of(const ClearBuffer& buffer)
{
    return std::string(reinterpret_cast<const char*>(buffer.GetData()), buffer.GetSize());
}

TEST(ProxyRequest, Socks4ConnectCarriesPortAndAddressInNetworkOrder)
{
    ClearBuffer request;
    build_socks4_request(0x0A000102u, 0x1F90, request); // 10.0.1.2:8080
    // 0x04 is the protocol version and 0x01 the connect command. Port 8080 is 0x1F90, high byte
    // first, then come the four address bytes, and the last zero ends an empty user id.
    const std::vector<std::uint8_t> expected = {0x04, 0x01, 0x1F, 0x90, 0x0A, 0x00, 0x01, 0x02, 0x00};
    ASSERT_EQ(request.GetSize(), expected.size());
    EXPECT_EQ(std::vector<std::uint8_t>(request.GetData(), request.GetData() + request.GetSize()), expected);
}

struct HttpCase
{
    const char* name;
    const char* user;
    const char* password;
    const char* expected;
};

// "alice:s3cret" in Base64 is "YWxpY2U6czNjcmV0".
const HttpCase kHttpCases[] = {
    {"without_user", "", "", "CONNECT office.example:4433 HTTP/1.1\r\nHost: office.example:4433\r\n\r\n"},
    {"password_without_user_sends_no_authorisation", "", "s3cret",
     "CONNECT office.example:4433 HTTP/1.1\r\nHost: office.example:4433\r\n\r\n"},
    {"user_and_password", "alice", "s3cret",
     "CONNECT office.example:4433 HTTP/1.1\r\nHost: office.example:4433\r\n"
     "Authorization: Basic YWxpY2U6czNjcmV0\r\nProxy-Authorization: Basic YWxpY2U6czNjcmV0\r\n\r\n"},
    {"user_without_password", "alice", "",
     "CONNECT office.example:4433 HTTP/1.1\r\nHost: office.example:4433\r\n"
     "Authorization: Basic YWxpY2U6\r\nProxy-Authorization: Basic YWxpY2U6\r\n\r\n"},
};

class HttpConnectRequest : public ::testing::TestWithParam<HttpCase>
{
};

TEST_P(HttpConnectRequest, IsTheExactText)
{
    const HttpCase& c = GetParam();
    ClearBuffer request;
    // The user decides whether credentials are sent at all. With a user and an empty password the
    // colon stays, so "alice:" is encoded as YWxpY2U6.
    ASSERT_TRUE(build_http_connect_request("office.example", 4433, c.user, ClearBuffer(c.password), request));
    EXPECT_EQ(text_of(request), c.expected);
}

// A host from a hand-edited setting must not end the request line or add a
// header of its own.
TEST(HttpConnectRequest, RefusesAHostThatWouldAddLines)
{
    // The host with a zero byte gets its length of 15 spelled out: six letters, the zero and eight
    // more characters. Without it the string would end at "office" and be an ordinary host.
    const std::string hosts[] = {
        "office.example\r\nX-Injected: yes",
        "office.example\n",
        "office.example\r",
        std::string("office\0.example", 15),
        "office example",
        "office.example\t",
        "office\x1b[31m.example",
        "office.example\x7f",
        "",
    };
    for (const std::string& host : hosts) {
        ClearBuffer request;
        // Old content is put in first, so that the size check below proves that a refusal clears
        // the buffer and no earlier request can be sent by mistake.
        request.Set(3, "old");
        EXPECT_FALSE(build_http_connect_request(host, 4433, "alice", ClearBuffer("s3cret"), request)) << host;
        EXPECT_EQ(request.GetSize(), 0u) << host;
    }
}

// The row name becomes the test name, so it has to be unique and free of spaces and punctuation.
INSTANTIATE_TEST_SUITE_P(Cases, HttpConnectRequest, ::testing::ValuesIn(kHttpCases),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
