#pragma once
// Which objects have a version transfer queued or running, and under which
// request id the user interface knows it. An object has at most one mark: at
// most one upload or download at a time. A mark packs the request id into
// its low 32 bits; of the high 32 bits, bit 0 says upload (clear: download)
// and bit 1 is an upload's keep-locked flag. Not thread-safe: the client
// changes and reads marks under its lock.
#include <cstdint>
#include <unordered_map>

class vellumcrest_enqueued_marks
{
public:
    struct mark
    {
        std::int32_t request_id = -1;
        bool upload = false;
        bool keep_locked = false;
    };

    // Replaces any earlier mark of the object.
    void set(std::int64_t object_id, const mark& value);
    // True when the object had a mark.
    bool remove(std::int64_t object_id);
    // False, out untouched, when the object has no mark.
    bool find(std::int64_t object_id, mark& out) const;
    bool contains(std::int64_t object_id) const { return marks_.count(object_id) != 0; }
    bool is_upload(std::int64_t object_id) const;
    bool is_download(std::int64_t object_id) const;
    std::size_t size() const { return marks_.size(); }
    void clear() { marks_.clear(); }

    static std::uint64_t pack(const mark& value);
    static mark unpack(std::uint64_t packed);

private:
    std::unordered_map<std::int64_t, std::uint64_t> marks_;
};
