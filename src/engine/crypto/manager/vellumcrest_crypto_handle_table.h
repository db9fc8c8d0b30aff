#pragma once
// The records of one kind that the crypto manager hands out as counted
// handles: owned, in the order they were made. A record starts with the
// session it was made in and a count of 0; the manager checks the session
// before it counts, and the table closes and deletes a record when its last
// handle lets go. A count below 1 or a record the table does not hold is a
// broken invariant (fatal, naming the manager's function).
#include "engine/foundation/diagnostics/vellumcrest_fatal_error.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <memory>
#include <vector>

namespace vc {

template <class Record> class handle_table
{
public:
    // Takes a new record of the session with no handles yet.
    Record* add(std::unique_ptr<Record> record, std::int32_t session_id)
    {
        record->session_id = session_id;
        record->reference_count = 0;
        records_.push_back(std::move(record));
        return records_.back().get();
    }

    static void add_reference(Record* record) { ++record->reference_count; }

    // One handle less; at 0 the record is closed (while still listed), taken
    // out and deleted.
    template <class Close> void remove_reference(Record* record, const char* function, Close close)
    {
        if (record->reference_count < 1)
            VC_FATAL(function);
        if (--record->reference_count > 0)
            return;
        const auto found = find(record);
        if (found == records_.rend())
            VC_FATAL(function);
        close(record);
        // Taken out before it is deleted: deleting lets go of its parent,
        // which may delete records of another table.
        std::unique_ptr<Record> owned = std::move(*found);
        records_.erase(std::next(found).base());
        owned.reset();
    }

    // Closes every record, first to last, whatever its count; then deletes
    // them all.
    template <class Close> void close_all(Close close)
    {
        for (std::size_t i = 0; i < records_.size(); ++i)
            close(records_[i].get());
        std::vector<std::unique_ptr<Record>> doomed;
        doomed.swap(records_);
        doomed.clear();
    }

    std::size_t size() const { return records_.size(); }

private:
    // Searched from the newest record: handles mostly let go of recent ones.
    auto find(const Record* record)
    {
        return std::find_if(records_.rbegin(), records_.rend(),
                            [record](const std::unique_ptr<Record>& held) { return held.get() == record; });
    }

    std::vector<std::unique_ptr<Record>> records_;
};

} // namespace vc
