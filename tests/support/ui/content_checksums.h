#pragma once
// The checksum list of a file's content, as the program writes it beside a
// work file.
#include "engine/storage/streams/vellumcrest_data_streams_checksum.h"

#include <QByteArray>

#include <cstdint>
#include <vector>

namespace vc::test {

inline std::vector<std::uint32_t> ChecksumsOf(const QByteArray& content)
{
    std::vector<std::uint32_t> checksums;
    ChecksumOutputStream stream(&checksums);
    stream.AppendData(reinterpret_cast<const std::uint8_t*>(content.constData()),
                      static_cast<std::uint32_t>(content.size()), true);
    stream.SetEndOfData();
    return checksums;
}

} // namespace vc::test
