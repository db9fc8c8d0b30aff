#pragma once
// The block checksum list an upload rebuilds while the engine reads its
// source file. The engine reads on its transport thread while the
// user-interface thread may store, rewrite or delete the document's work
// record (a lock override, a deletion or an undo while the upload runs), so
// the stream never writes into a work record: it builds the list in its own
// storage and hands it over here once the data is complete. The upload
// record and the stream share the holder; whichever lets go last frees it.
// The user-interface thread copies the finished list into the work record
// when the upload completes, if that record still exists.
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

class OutputStream;

namespace vc::documents {

class SharedChecksumList
{
public:
    // A stream for the upload's output list, writing into `list` when the
    // data is complete; an aborted stream leaves an empty, finished list
    // (the work file then counts as changed).
    static std::unique_ptr<OutputStream> MakeStream(std::shared_ptr<SharedChecksumList> list);

    // Copies the list into `out` once the stream ended (completed or
    // aborted); false and `out` untouched while it has not.
    bool CopyFinished(std::vector<std::uint32_t>& out) const;
    bool IsFinished() const;

    // The stream's hand-over; callable from any thread.
    void Publish(std::vector<std::uint32_t> checksums);

private:
    mutable std::mutex mutex_;
    std::vector<std::uint32_t> checksums_;
    bool finished_ = false;
};

} // namespace vc::documents
