// The transfer marks and the upload tables' list handling.
#include "engine/protocol/client/vellumcrest_client_uploads.h"

#include "engine/foundation/diagnostics/vellumcrest_fatal_error.h"

namespace {

constexpr std::uint64_t kUploadBit = std::uint64_t{1} << 32;
constexpr std::uint64_t kKeepLockedBit = std::uint64_t{1} << 33;

} // namespace

std::uint64_t vellumcrest_enqueued_marks::encode(const mark& value)
{
    std::uint64_t entry = static_cast<std::uint32_t>(value.request_id);
    if (value.upload)
        entry |= kUploadBit;
    if (value.keep_locked)
        entry |= kKeepLockedBit;
    return entry;
}

vellumcrest_enqueued_marks::mark vellumcrest_enqueued_marks::decode(std::uint64_t entry)
{
    mark value;
    value.request_id = static_cast<std::int32_t>(static_cast<std::uint32_t>(entry));
    value.upload = (entry & kUploadBit) != 0;
    value.keep_locked = (entry & kKeepLockedBit) != 0;
    return value;
}

void vellumcrest_enqueued_marks::set(std::int64_t object_id, const mark& value)
{
    if (!entries_.emplace(object_id, encode(value)).second)
        VC_FATAL_TEXT("vellumcrest_client::mark_enqueued", "duplicate id");
}

void vellumcrest_enqueued_marks::remove(std::int64_t object_id)
{
    if (entries_.erase(object_id) == 0)
        VC_FATAL_TEXT("vellumcrest_client::unmark_enqueued", "invalid id");
}

std::optional<vellumcrest_enqueued_marks::mark> vellumcrest_enqueued_marks::find(std::int64_t object_id) const
{
    const auto found = entries_.find(object_id);
    if (found == entries_.end())
        return std::nullopt;
    return decode(found->second);
}

vellumcrest_enqueued_marks::mark vellumcrest_enqueued_marks::get(std::int64_t object_id) const
{
    const auto found = entries_.find(object_id);
    if (found == entries_.end())
        VC_FATAL_TEXT("vellumcrest_client::get_marked_enqueued_request_id", "invalid id");
    return decode(found->second);
}

std::vector<vellumcrest_upload>* vellumcrest_upload_tables::list_of(std::int64_t object_id,
                                                                    std::size_t& position)
{
    for (std::vector<vellumcrest_upload>* list : {&waiting, &active}) {
        for (position = 0; position < list->size(); ++position)
            if ((*list)[position].stream->object_id() == static_cast<std::uint64_t>(object_id))
                return list;
    }
    return nullptr;
}

vellumcrest_upload vellumcrest_upload_tables::take_active(std::size_t position)
{
    vellumcrest_upload taken = std::move(active[position]);
    active.erase(active.begin() + static_cast<std::ptrdiff_t>(position));
    active_bytes -= taken.memory_size;
    if (active.empty()) {
        cursor.reset();
    } else if (cursor) {
        if (*cursor > position)
            --*cursor;
        if (*cursor >= active.size())
            cursor = 0;
    }
    return taken;
}

std::size_t vellumcrest_upload_tables::next_position() const
{
    if (!cursor || *cursor + 1 >= active.size())
        return 0;
    return *cursor + 1;
}

void vellumcrest_upload_tables::clear()
{
    waiting.clear();
    active.clear();
    cursor.reset();
    active_bytes = 0;
    chunk_in_flight.reset();
}
