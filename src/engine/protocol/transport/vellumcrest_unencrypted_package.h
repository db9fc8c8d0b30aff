#pragma once
// The unencrypted package: the packet form before a session key is installed,
// [u32 n + 8][u32 Adler-32 of the data][n data bytes]. It protects against
// damage, not against an attacker.
#include "engine/foundation/diagnostics/vellumcrest_status.h"
#include "engine/foundation/memory/vellumcrest_clear_buffer.h"

#include <cstdint>

// The package of n data bytes (n + 8 must fit in 32 bits).
void make_unencrypted_package(const std::uint8_t* data, std::uint32_t n, ClearBuffer& package);

// The data of a received package of `size` bytes (its size field included).
// Refused, with the line logged: a package not above 8 bytes ("invalid
// package"), a size field other than size ("invalid package size"), a
// checksum that does not match ("invalid package checksum").
vc::Status unwrap_unencrypted_package(const std::uint8_t* packet, std::uint32_t size, ClearBuffer& data);
