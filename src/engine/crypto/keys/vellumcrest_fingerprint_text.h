#pragma once
// The two texts people compare to check a key set's fingerprint (the SHA-1 of
// its digest, 20 bytes): hexadecimal in groups of four bytes, and one word per
// byte from a fixed table of 256 words.
#include <cstddef>
#include <cstdint>
#include <string>

inline constexpr std::size_t kFingerprintLength = 20;

extern const char* const kFingerprintWords[256];

// Two upper-case hexadecimal digits per byte, a blank before every fourth
// byte after the first: "0123ABCD 4567EF01 ...".
std::string FormatFingerprintHex(const std::uint8_t* fingerprint, std::size_t length);
// The word of each byte, separated by single blanks.
std::string FormatFingerprintWords(const std::uint8_t* fingerprint, std::size_t length);
