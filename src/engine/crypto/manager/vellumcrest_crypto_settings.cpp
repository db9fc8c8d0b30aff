#include "engine/crypto/manager/vellumcrest_crypto_settings.h"

#include <mutex>

namespace vellumcrest_crypto_settings {

namespace {

// The built-in default, kept for compatibility with existing key material.
constexpr char kDefaultCommonKeyPassphrase[] = "DadovoZodod";

std::mutex& settings_mutex()
{
    static std::mutex mutex;
    return mutex;
}

// Never destroyed: read from exit paths after static destructors.
ClearBuffer& configured_passphrase()
{
    static ClearBuffer* const value = new ClearBuffer;
    return *value;
}

} // namespace

void GetCommonKeyPassphrase(ClearBuffer& out)
{
    std::lock_guard lock(settings_mutex());
    const ClearBuffer& value = configured_passphrase();
    if (value.GetSize() == 0)
        out.Set(sizeof kDefaultCommonKeyPassphrase - 1, kDefaultCommonKeyPassphrase);
    else
        out.Set(value.GetSize(), value.GetData());
}

void SetCommonKeyPassphrase(const ClearBuffer& value)
{
    std::lock_guard lock(settings_mutex());
    if (value.GetSize() == 0)
        configured_passphrase().Empty();
    else
        configured_passphrase().Set(value.GetSize(), value.GetData());
}

} // namespace vellumcrest_crypto_settings
