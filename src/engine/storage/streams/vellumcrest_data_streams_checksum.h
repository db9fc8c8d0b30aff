#pragma once
// Computes the checksum record of a stream while it passes: the byte count
// (high and low halves), the running Adler-32 at every MiB boundary, then the
// Adler-32 of all the data when it does not end on a boundary. An interrupted
// upload is resumed only when the local file still gives the same record.
#include "engine/storage/streams/vellumcrest_data_streams.h"

#include <vector>

class ChecksumOutputStream : public OutputStream
{
public:
    static constexpr std::uint64_t kBlockSize = 0x100000;

    // `checksums` receives the record; it must outlive the stream.
    explicit ChecksumOutputStream(std::vector<std::uint32_t>* checksums);

    bool AppendData(const std::uint8_t* data, std::uint32_t size, bool is_last_chunk) override;
    bool SetEndOfData() override;
    void Abort() override;

private:
    std::vector<std::uint32_t>* checksums_;
    std::uint64_t bytes_seen_ = 0;
    std::uint32_t adler_ = 1;
    bool final_value_stored_ = false;
};
