#pragma once
// Settings of the crypto layer. The pass phrase that protects the common key
// pairs and the transport key pair, and opens the curve contexts, is a named
// setting ("CommonKeyPassphrase") rather than a constant in the code; its
// default keeps the value earlier versions used, so nothing stored changes.
#include "engine/foundation/memory/vellumcrest_clear_buffer.h"

namespace vellumcrest_crypto_settings {

inline constexpr const char* kCommonKeyPassphraseName = "CommonKeyPassphrase";

// The current value (the default until SetCommonKeyPassphrase is called).
void GetCommonKeyPassphrase(ClearBuffer& out);
// Replaces the value, e.g. from the application's settings at start-up. An
// empty value restores the default.
void SetCommonKeyPassphrase(const ClearBuffer& value);

} // namespace vellumcrest_crypto_settings
