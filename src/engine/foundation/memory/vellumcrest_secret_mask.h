#pragma once
// The per-instance mask byte of the masking protections: 1 to 254.
#include <cstdint>

std::uint8_t DrawSecretMask();
