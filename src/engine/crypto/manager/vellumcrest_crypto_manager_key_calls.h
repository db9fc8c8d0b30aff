#pragma once
// Small shared shapes of the library calls made by the key operations of the
// crypto manager (symmetric keys, key pairs, pass phrases, master keys).
// Library failures that the inputs cannot explain are fatal, naming the
// operation; the callers decide which results are refusals of outside data.
#include "engine/crypto/manager/vellumcrest_crypto_manager.h"
#include "engine/foundation/diagnostics/vellumcrest_fatal_error.h"
#include "engine/foundation/memory/vellumcrest_clear_buffer.h"
#include "platform/zelt/z_crypto.h"

#include <cstdint>

namespace vc::key_calls {

inline void check(ZResult result, const char* function)
{
    if (result != Z_OK)
        FatalErrorWithCode(__FILE__, function, __LINE__, result);
}

// A two-call output: the size query must answer "output size", the second
// call must fill exactly the reported length into out.
template <class Call> void query_then_fill(Call call, ClearBuffer& out, const char* function)
{
    std::uint32_t length = 0;
    const ZResult query = call(nullptr, &length);
    if (query != Z_ERROR_OUTPUT_SIZE)
        FatalErrorWithCode(__FILE__, function, __LINE__, query);
    out.SetSize(length);
    const std::uint32_t expected = length;
    check(call(out.GetData(), &length), function);
    if (length != expected)
        FatalError(__FILE__, function, __LINE__);
}

constexpr std::uint32_t length_of(const char* text)
{
    std::uint32_t n = 0;
    while (text[n] != '\0')
        ++n;
    return n;
}

// Digests, responses and authenticators: equal lengths and equal bytes,
// compared in time that does not depend on where they differ.
inline bool equal_secret(const ClearBuffer& a, const ClearBuffer& b)
{
    return a.GetSize() == b.GetSize() &&
           vellumcrest_crypto_manager::digests_equal(a.GetData(), b.GetData(), a.GetSize());
}

} // namespace vc::key_calls
