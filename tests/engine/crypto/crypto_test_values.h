/*
 * Builds the inputs of the key tests from plain text, repeated bytes and C strings, and turns a
 * buffer back into a vector whose bytes a test can compare or edit. The helpers are inline, so
 * several test sources can include them without clashing at link time.
 */
#pragma once
// Names and small values shared by the key tests of this folder.
#include "engine/crypto/manager/vellumcrest_crypto_manager.h"
#include "engine/foundation/memory/vellumcrest_obfuscated_string.h"

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

namespace vc::test {

using manager = vellumcrest_crypto_manager;
using asymmetric_ref = manager::reference<manager::asymmetric_key_data>;
using symmetric_ref = manager::reference<manager::symmetric_key_data>;
using passphrase_ref = manager::reference<manager::passphrase_key_data>;
using master_ref = manager::reference<manager::master_key_data>;

inline ClearBuffer bytes_of(const std::string& text)
{
    // The length comes from text.size(), not from a terminator, so zero bytes inside the text are
    // kept.
    return ClearBuffer(static_cast<std::uint32_t>(text.size()), text.data());
}

inline ClearBuffer filled(std::uint32_t n, std::uint8_t value)
{
    const std::vector<std::uint8_t> bytes(n, value);
    return ClearBuffer(n, bytes.data());
}

inline std::vector<std::uint8_t> to_vector(const ClearBuffer& buffer)
{
    return std::vector<std::uint8_t>(buffer.GetData(), buffer.GetData() + buffer.GetSize());
}

inline std::vector<ObfuscatedString> strings(std::initializer_list<const char*> texts)
{
    std::vector<ObfuscatedString> out;
    for (const char* text : texts)
        out.emplace_back(text);
    return out;
}

} // namespace vc::test
