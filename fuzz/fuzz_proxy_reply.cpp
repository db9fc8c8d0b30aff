// Feeds arbitrary bytes to the proxy reply reader one at a time, as the event
// thread does. The first byte picks the proxy (low bit clear: SOCKS4, set:
// HTTP CONNECT). Nothing may crash or end the process; a decision is final,
// comes within the reply cap, and a refusal always names its reason.
#include "engine/protocol/transport/vellumcrest_proxy_reply.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using vc::transport::proxy_reply_reader;
    if (size == 0)
        return 0;
    const auto type = (data[0] & 1) != 0 ? vc::transport::proxy_http_connect : vc::transport::proxy_socks4;
    proxy_reply_reader reader(type);
    auto outcome = proxy_reply_reader::outcome::need_more;
    std::size_t taken = 0;
    for (std::size_t i = 1; i < size && outcome == proxy_reply_reader::outcome::need_more; ++i, ++taken)
        outcome = reader.take(data[i]);
    const std::size_t cap = type == vc::transport::proxy_socks4 ? proxy_reply_reader::kSocks4ReplyBytes
                                                                : proxy_reply_reader::kMaxHttpReplyBytes;
    if (taken > cap)
        std::abort();
    if ((outcome == proxy_reply_reader::outcome::refused) == reader.refusal().empty())
        std::abort();
    if (outcome != proxy_reply_reader::outcome::need_more && reader.take('x') != outcome)
        std::abort();
    return 0;
}
