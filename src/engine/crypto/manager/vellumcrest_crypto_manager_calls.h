#pragma once
// Shared shape of the library's two-call outputs, for the manager's own files:
// a size query must answer "output size", the second call must fill exactly
// the reported length. Anything else is a library failure and fatal.
#include "engine/foundation/diagnostics/vellumcrest_fatal_error.h"
#include "platform/zelt/z_crypto.h"

#include <cstdint>

namespace vc::crypto_calls {

// Asks call(nullptr, &length) for the size; returns it.
template <class Call> std::uint32_t query_size(Call call, const char* function)
{
    std::uint32_t length = 0;
    const ZResult query = call(nullptr, &length);
    if (query != Z_ERROR_OUTPUT_SIZE)
        VC_FATAL_CODE(function, query);
    return length;
}

// Fills exactly expected bytes at output with call(output, &length).
template <class Call>
void fill_exactly(Call call, std::uint8_t* output, std::uint32_t expected, const char* function)
{
    std::uint32_t length = expected;
    const ZResult result = call(output, &length);
    if (result != Z_OK)
        VC_FATAL_CODE(function, result);
    if (length != expected)
        VC_FATAL(function);
}

inline void check_result(ZResult result, const char* function)
{
    if (result != Z_OK)
        VC_FATAL_CODE(function, result);
}

} // namespace vc::crypto_calls
