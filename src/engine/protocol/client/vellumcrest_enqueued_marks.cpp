/*
 * Keeps one packed 64-bit word per object in a hash map. Writing goes through pack and reading
 * through unpack, so the bit layout is known only to these two, and they must change together.
 */
#include "engine/protocol/client/vellumcrest_enqueued_marks.h"

namespace {

constexpr std::uint64_t kUploadBit = std::uint64_t{1} << 32;
constexpr std::uint64_t kKeepLockedBit = std::uint64_t{1} << 33;

} // namespace

std::uint64_t vellumcrest_enqueued_marks::pack(const mark& value)
{
    // The unsigned cast keeps a negative id from spilling into the flags: -1 fills only the low 32
    // bits. Request 5 as an upload packs to 0x100000005.
    std::uint64_t packed = static_cast<std::uint32_t>(value.request_id);
    if (value.upload)
        packed |= kUploadBit;
    if (value.keep_locked)
        packed |= kKeepLockedBit;
    return packed;
}

vellumcrest_enqueued_marks::mark vellumcrest_enqueued_marks::unpack(std::uint64_t packed)
{
    mark value;
    value.request_id = static_cast<std::int32_t>(static_cast<std::uint32_t>(packed & 0xffffffffu));
    value.upload = (packed & kUploadBit) != 0;
    value.keep_locked = (packed & kKeepLockedBit) != 0;
    return value;
}

void vellumcrest_enqueued_marks::set(std::int64_t object_id, const mark& value)
{
    marks_[object_id] = pack(value);
}

bool vellumcrest_enqueued_marks::remove(std::int64_t object_id)
{
    return marks_.erase(object_id) != 0;
}

bool vellumcrest_enqueued_marks::find(std::int64_t object_id, mark& out) const
{
    const auto found = marks_.find(object_id);
    if (found == marks_.end())
        return false;
    out = unpack(found->second);
    return true;
}

bool vellumcrest_enqueued_marks::is_upload(std::int64_t object_id) const
{
    mark value;
    return find(object_id, value) && value.upload;
}

bool vellumcrest_enqueued_marks::is_download(std::int64_t object_id) const
{
    mark value;
    // An object without a mark is neither a download nor an upload, so this is not the negation of
    // is_upload.
    return find(object_id, value) && !value.upload;
}
