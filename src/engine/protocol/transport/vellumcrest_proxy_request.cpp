/*
 * Builds the request that asks a proxy to connect to a target, either as nine SOCKS4 bytes or as
 * an HTTP CONNECT with optional Basic credentials. Both builders replace whatever out held. The
 * HTTP one checks the host first and, when it is refused, returns false with out empty.
 */
#include "engine/protocol/transport/vellumcrest_proxy_request.h"

#include "engine/foundation/utilities/vellumcrest_text_encoding.h"

namespace vc::transport {

namespace {

void append_text(ClearBuffer& out, const std::string& text)
{
    out.Append(text.data(), static_cast<std::uint32_t>(text.size()));
}

} // namespace

void build_socks4_request(std::uint32_t address, std::uint16_t port, ClearBuffer& out)
{
    // Version 4, command 1 (connect), then port and address with the high byte first, so port 1080
    // (0x0438) is sent as 0x04, 0x38. The final zero ends an empty user id.
    const std::uint8_t request[9] = {
        0x04,
        0x01,
        static_cast<std::uint8_t>(port >> 8),
        static_cast<std::uint8_t>(port),
        static_cast<std::uint8_t>(address >> 24),
        static_cast<std::uint8_t>(address >> 16),
        static_cast<std::uint8_t>(address >> 8),
        static_cast<std::uint8_t>(address),
        0x00,
    };
    out.Set(sizeof request, request);
}

bool is_acceptable_proxy_target_host(const std::string& host)
{
    if (host.empty())
        return false;
    for (const char character : host) {
        // Without the unsigned cast, bytes from 0x80 up could be negative and fail the test below.
        // Spaces and line breaks are refused because they would split the request line or add
        // header lines.
        const auto byte = static_cast<unsigned char>(character);
        if (byte <= 0x20 || byte == 0x7F)
            return false;
    }
    return true;
}

bool build_http_connect_request(const std::string& host, std::int32_t port, const std::string& user_name,
                                const ClearBuffer& password, ClearBuffer& out)
{
    out.Empty();
    if (!is_acceptable_proxy_target_host(host))
        return false;
    const std::string target = host + ":" + std::to_string(port);
    append_text(out, "CONNECT " + target + " HTTP/1.1\r\nHost: " + target + "\r\n");
    if (!user_name.empty()) {
        ClearBuffer credentials;
        credentials.Append(user_name.data(), static_cast<std::uint32_t>(user_name.size()));
        credentials.Append(":", 1);
        credentials.Append(password.GetData(), password.GetSize());
        Base64Coder coder;
        coder.Encode(credentials.GetData(), credentials.GetSize());
        const auto encoded_length = static_cast<std::uint32_t>(coder.GetEncodedLength());
        static constexpr char kAuthorization[] = "Authorization: Basic ";
        static constexpr char kProxyAuthorization[] = "Proxy-Authorization: Basic ";
        // Each sizeof less 1 leaves out the terminating zero. The same encoded credentials go out
        // under both header names.
        out.Append(kAuthorization, sizeof kAuthorization - 1);
        out.Append(coder.GetEncodedBuffer(), encoded_length);
        out.Append("\r\n", 2);
        out.Append(kProxyAuthorization, sizeof kProxyAuthorization - 1);
        out.Append(coder.GetEncodedBuffer(), encoded_length);
        out.Append("\r\n", 2);
    }
    // This blank line ends the headers, with or without credentials.
    out.Append("\r\n", 2);
    return true;
}

} // namespace vc::transport
