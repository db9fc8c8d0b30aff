#pragma once
// Helpers shared by the datastore's files: the texts of failed system calls,
// and a buffered reader for walking a file in order.
#include "engine/foundation/diagnostics/vellumcrest_last_error.h"
#include "platform/vc_file.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace vc::storage {

// "<what> failed - message (code)".
inline std::string failed(const char* what, int error)
{
    return std::string(what) + " failed - " + GetErrorText(error);
}

// A short read is a failure of its own: the file ended too early.
inline constexpr int kEndOfFile = -1;

inline std::string read_failed(int error)
{
    if (error == kEndOfFile)
        return "read file failed - unexpected end of file";
    return failed("read file", error);
}

// Reads a file front to back through one buffer, so that walking many small
// blocks costs few system calls.
class sequential_reader
{
public:
    sequential_reader(vc::platform::FileSystem& fs, const vc::platform::File& file, std::uint64_t position,
                      std::uint64_t end, std::size_t buffer_size = 1 << 20)
        : fs_(fs), file_(file), position_(position), end_(end),
          // No larger than what there is to read.
          buffer_size_(static_cast<std::size_t>(std::max<std::uint64_t>(
              1, std::min<std::uint64_t>(buffer_size, end > position ? end - position : 0)))),
          buffer_(new std::uint8_t[buffer_size_])
    {}

    std::uint64_t position() const { return position_; }

    // Exactly count bytes, or kEndOfFile, or the errno of a failed read.
    int read(void* out, std::size_t count)
    {
        auto* target = static_cast<std::uint8_t*>(out);
        while (count > 0) {
            if (begin_ == filled_) {
                if (count >= buffer_size_)
                    return read_direct(target, count);
                if (const int e = fill())
                    return e;
            }
            const std::size_t take = std::min(count, filled_ - begin_);
            std::memcpy(target, buffer_.get() + begin_, take);
            begin_ += take;
            position_ += take;
            target += take;
            count -= take;
        }
        return 0;
    }

    // Moves forward without copying.
    int skip(std::uint64_t count)
    {
        const std::uint64_t buffered = filled_ - begin_;
        if (count <= buffered) {
            begin_ += static_cast<std::size_t>(count);
        } else {
            begin_ = filled_ = 0;
            file_offset_ = position_ + count;
        }
        position_ += count;
        return position_ > end_ ? kEndOfFile : 0;
    }

private:
    int fill()
    {
        const std::uint64_t left = end_ > file_offset_ ? end_ - file_offset_ : 0;
        const std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(left, buffer_size_));
        if (want == 0)
            return kEndOfFile;
        std::size_t got = 0;
        if (const int e = fs_.read_at(file_, file_offset_, buffer_.get(), want, got))
            return e;
        if (got == 0)
            return kEndOfFile;
        begin_ = 0;
        filled_ = got;
        file_offset_ += got;
        return 0;
    }
    int read_direct(std::uint8_t* target, std::size_t count)
    {
        if (file_offset_ + count > end_)
            return kEndOfFile;
        std::size_t got = 0;
        if (const int e = fs_.read_at(file_, file_offset_, target, count, got))
            return e;
        if (got != count)
            return kEndOfFile;
        file_offset_ += count;
        position_ += count;
        return 0;
    }

    vc::platform::FileSystem& fs_;
    const vc::platform::File& file_;
    std::uint64_t position_;                // logical position of the next byte handed out
    std::uint64_t file_offset_ = position_; // file offset of the next byte to fill
    std::uint64_t end_;
    std::size_t buffer_size_;
    std::unique_ptr<std::uint8_t[]> buffer_; // not zero-filled: it is always written before read
    std::size_t begin_ = 0;
    std::size_t filled_ = 0;
};

} // namespace vc::storage
