// Opens arbitrary bytes as an encrypted package under a fixed key. Whatever
// opens must wrap again and open to the same bytes; nothing may crash, leak
// or end the process.
//
// Input: a first byte with the low bit clear: the rest is the package as it
// stands (sequence number 0). With the low bit set: the second byte is the
// format byte and the rest is the inner part before encryption (zero-padded
// to whole blocks); it is encrypted and authenticated under the key, so that
// mutations reach the parsing behind the HMAC check.
#include "engine/crypto/manager/vellumcrest_crypto_manager.h"
#include "fatal_input_capture.h"
#include "support/derived_key.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

using manager = vellumcrest_crypto_manager;
using symmetric_ref = manager::reference<manager::symmetric_key_data>;

struct Fixture
{
    manager crypto{0};
    symmetric_ref key;

    Fixture()
    {
        crypto.initialize_session();
        // A derived key, so that the seed packages stay valid across runs.
        key = vc::test::derived_symmetric_key(crypto, 0, vc::test::bytes_of_text("fuzz package key"),
                                              vc::test::bytes_of_text("fuzz package salt"));
    }
};

Fixture& fixture()
{
    static Fixture* const made = new Fixture;
    return *made;
}

std::vector<std::uint8_t> seal(manager& crypto, const symmetric_ref& key, std::uint8_t format,
                               const std::uint8_t* inner, std::size_t inner_size)
{
    const std::uint32_t digest = crypto.get_expected_hmac_digest_size(key);
    std::vector<std::uint8_t> part(inner, inner + inner_size);
    part.resize((inner_size + 15) / 16 * 16, 0);
    std::vector<std::uint8_t> package(21 + digest + part.size());
    const auto total = static_cast<std::uint32_t>(package.size());
    std::memcpy(package.data(), &total, 4);
    package[4] = format;
    ClearBuffer iv;
    crypto.make_iv(iv);
    std::memcpy(package.data() + 5, iv.GetData(), 16);
    std::uint8_t* encrypted = package.data() + 21 + digest;
    manager::reference<manager::aes_context_data> aes;
    crypto.initialize_aes_encrypt(key, iv, aes);
    crypto.encrypt_aes_chunk(aes, part.data(), static_cast<std::uint32_t>(part.size()), encrypted);
    manager::reference<manager::hmac_context_data> hmac;
    crypto.initialize_hmac(key, hmac);
    crypto.hmac_chunk(hmac, encrypted, static_cast<std::uint32_t>(part.size()));
    const std::uint8_t sequence[8] = {};
    crypto.hmac_chunk(hmac, sequence, sizeof sequence);
    ClearBuffer mac;
    crypto.finalize_hmac(hmac, mac);
    std::memcpy(package.data() + 21, mac.GetData(), digest);
    return package;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    fuzz::FatalInputCapture capture(data, size);
    if (size < 1 || size > (1u << 20))
        return 0;
    Fixture& f = fixture();
    std::vector<std::uint8_t> package;
    if ((data[0] & 1) == 0) {
        package.assign(data + 1, data + size);
    } else {
        if (size < 2)
            return 0;
        package = seal(f.crypto, f.key, data[1], data + 2, size - 2);
    }
    ClearBuffer opened;
    if (const vc::Status status = f.crypto.unwrap_package(f.key, 0, package.data(),
                                                          static_cast<std::uint32_t>(package.size()), opened);
        !status) {
        // A refusal names its reason and hands out nothing.
        if (status.reason().empty() || opened.GetSize() != 0)
            std::abort();
        return 0;
    }
    // Empty content opens (an empty zlib stream) but does not wrap back:
    // a package needs at least one data byte.
    if (opened.GetSize() == 0)
        return 0;
    const bool compress = (package[4] & 0x80) != 0;
    const bool salt = (package[4] & 0x40) != 0;
    ClearBuffer again;
    f.crypto.wrap_package(f.key, compress, salt, 3, opened.GetData(), opened.GetSize(), again);
    ClearBuffer reopened;
    if (!f.crypto.unwrap_package(f.key, 3, again.GetData(), again.GetSize(), reopened) || reopened != opened)
        std::abort();
    return 0;
}
