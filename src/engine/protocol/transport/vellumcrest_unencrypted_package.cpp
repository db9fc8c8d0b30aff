/*
 * Frames a chunk with its length and Adler-32 checksum and undoes this on the receiving side,
 * where no data is handed to the caller until size and checksum have both matched.
 */
#include "engine/protocol/transport/vellumcrest_unencrypted_package.h"

#include "engine/foundation/diagnostics/vellumcrest_fatal_error.h"
#include "engine/foundation/utilities/vellumcrest_little_endian.h"
#include "engine/protocol/transport/vellumcrest_transport_format.h"

#include <cstring>
#include <zlib.h>

using namespace transport_format;

namespace {

std::uint32_t adler32_of(const std::uint8_t* data, std::uint32_t n)
{
    return static_cast<std::uint32_t>(adler32(adler32(0L, Z_NULL, 0), data, n));
}

} // namespace

void make_unencrypted_package(const std::uint8_t* data, std::uint32_t n, ClearBuffer& package)
{
    // The upper limit keeps n + 8 from wrapping to a small size that the copy below would overrun.
    if ((data == nullptr && n > 0) || n > 0xFFFFFFFFu - kUnencryptedHeaderSize)
        VC_FATAL("make_unencrypted_package");
    package.Empty();
    package.SetSize(n + kUnencryptedHeaderSize);
    std::uint8_t* const out = package.GetData();
    vc::store_le32(out, n + kUnencryptedHeaderSize);
    vc::store_le32(out + 4, adler32_of(data, n));
    if (n > 0)
        std::memcpy(out + kUnencryptedHeaderSize, data, n);
}

vc::Status unwrap_unencrypted_package(const std::uint8_t* packet, std::uint32_t size, ClearBuffer& data)
{
    static constexpr const char* kFunction = "unwrap_unencrypted_package";
    data.Empty();
    // Comes first because both header fields are read next. It also leaves at least one data byte:
    // a package of 8 bytes, header only, is refused, while 9 gives n = 1.
    if (size <= kUnencryptedHeaderSize || packet == nullptr)
        return vc::refuse(kFunction, "invalid package");
    if (vc::load_le32(packet) != size)
        return vc::refuse(kFunction, "invalid package size");
    const std::uint32_t n = size - kUnencryptedHeaderSize;
    if (vc::load_le32(packet + 4) != adler32_of(packet + kUnencryptedHeaderSize, n))
        return vc::refuse(kFunction, "invalid package checksum");
    data.Set(n, packet + kUnencryptedHeaderSize);
    return vc::Status::ok();
}
