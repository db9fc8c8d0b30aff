#pragma once
// The clear text of a secure string, for tests that check what a secure
// field or a secure result holds.
#include "engine/foundation/memory/vellumcrest_clear_buffer.h"
#include "engine/foundation/memory/vellumcrest_obfuscated_string.h"

#include <string>

namespace vc::test {

inline std::string ClearTextOf(const ObfuscatedString& secure)
{
    ClearString read;
    secure.GetClearString(read);
    return read.GetText() != nullptr ? std::string(read.GetText()) : std::string();
}

} // namespace vc::test
