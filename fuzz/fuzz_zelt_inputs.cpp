// Bytes from outside reach the crypto library as public values, signatures,
// protected key blocks, wrapped keys and encrypted secrets. Whatever they hold,
// each call must answer one of its documented "refused" results (never another
// code, never a crash). The first byte picks the entry point.
#include "fatal_input_capture.h"
#include "platform/zelt/z_crypto.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <vector>

namespace {

struct Contexts
{
    ZHandle curve = Z_INVALID_HANDLE;   // K283, no key
    ZHandle own_key = Z_INVALID_HANDLE; // K283 with its own key pair
    ZHandle key = Z_INVALID_HANDLE;     // a 32-byte key in own_key
    std::vector<std::uint8_t> own_public;
};

void require(bool condition)
{
    if (!condition)
        std::abort();
}

ZHandle open_context()
{
    const std::uint32_t limits[11] = {};
    ZHandle context = Z_INVALID_HANDLE;
    require(Z_Open_Context(limits, 44, nullptr, nullptr, 0, 0, nullptr, 0, &context) == Z_OK);
    return context;
}

const Contexts& contexts()
{
    static const Contexts made = [] {
        Contexts c;
        c.curve = open_context();
        std::uint8_t block[154] = "sect283k1";
        require(Z_Load_Context(c.curve, "K283", 4, "", 0, block, sizeof block) == Z_OK);
        ZHandle pair = Z_INVALID_HANDLE;
        c.own_public.resize(73);
        std::uint32_t length = 73;
        require(Z_Generate_Key_Pair(c.curve, &pair, c.own_public.data(), &length) == Z_OK);
        std::uint8_t protected_block[173];
        length = sizeof protected_block;
        require(Z_Export_Private_Key(c.curve, pair, 85, 4, 0, 0, "Vellumcrest", 11, "p", 1, 32,
                                     protected_block, &length) == Z_OK);
        c.own_key = open_context();
        require(Z_Load_Context(c.own_key, "Vellumcrest", 11, "p", 1, protected_block, length) == Z_OK);
        require(Z_Generate_Symmetric_Key(c.own_key, 32, &c.key) == Z_OK);
        return c;
    }();
    return made;
}

bool one_of(ZResult result, std::initializer_list<ZResult> allowed)
{
    for (const ZResult a : allowed)
        if (result == a)
            return true;
    return false;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    fuzz::FatalInputCapture capture(data, size);
    if (size < 1 || size > 4096)
        return 0;
    const Contexts& c = contexts();
    const std::uint8_t* input = data + 1;
    const auto length = static_cast<std::uint32_t>(size - 1);
    ZHandle made = Z_INVALID_HANDLE;
    switch (data[0] % 5) {
    case 0: { // public value (73 bytes), then a signature
        const std::uint8_t digest[32] = {};
        const std::uint32_t public_length = length < 73 ? length : 73;
        const ZResult result = Z_Verify(c.curve, input, public_length, digest, 32, input + public_length,
                                        length - public_length);
        require(one_of(result, {Z_OK, Z_ERROR_INVALID_SIGNATURE}));
        break;
    }
    case 1: { // a protected key block
        const ZHandle context = open_context();
        const ZResult result = Z_Load_Context(context, "Vellumcrest", 11, "p", 1, input, length);
        require(one_of(result, {Z_OK, Z_ERROR_BAD_ARGUMENT, Z_ERROR_AUTHENTICATION}));
        require(Z_Close_Context(context) == Z_OK);
        break;
    }
    case 2: { // a wrapped key
        const ZResult result = Z_Unwrap_Key(c.own_key, c.key, input, length, 32, &made);
        require(one_of(result, {Z_OK, Z_ERROR_AUTHENTICATION}));
        break;
    }
    case 3: { // a secret encrypted for our key
        const ZResult result = Z_Asymmetric_Decrypt_Secret(c.own_key, input, length, 32, &made);
        require(one_of(result, {Z_OK, Z_ERROR_AUTHENTICATION, Z_ERROR_INVALID_PUBLIC_VALUE}));
        break;
    }
    case 4: { // another party's one-time public value
        const ZResult result =
            Z_Agree_Key(c.own_key, 0, 0, c.own_public.data(), 73, 0, input, length, 32, &made);
        require(one_of(result, {Z_OK, Z_ERROR_INVALID_PUBLIC_VALUE}));
        break;
    }
    }
    if (made != Z_INVALID_HANDLE)
        require(Z_Destroy_Symmetric_Key(c.own_key, made) == Z_OK);
    return 0;
}
