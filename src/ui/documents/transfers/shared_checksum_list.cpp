#include "ui/documents/transfers/shared_checksum_list.h"

#include "engine/storage/streams/vellumcrest_data_streams_checksum.h"

#include <utility>

namespace vc::documents {
namespace {

// Rebuilds the list in storage only this stream touches, so the transport
// thread shares nothing with the user-interface thread until the hand-over.
class SharedChecksumStream final : public OutputStream
{
public:
    explicit SharedChecksumStream(std::shared_ptr<SharedChecksumList> list)
        : list_(std::move(list)), checksums_(std::make_unique<std::vector<std::uint32_t>>()),
          stream_(checksums_.get())
    {}

    bool AppendData(const std::uint8_t* data, std::uint32_t size, bool is_last_chunk) override
    {
        return stream_.AppendData(data, size, is_last_chunk);
    }
    bool SetEndOfData() override
    {
        if (!stream_.SetEndOfData())
            return false;
        list_->Publish(std::move(*checksums_));
        checksums_->clear();
        return true;
    }
    void Abort() override
    {
        stream_.Abort();
        list_->Publish({});
    }

private:
    std::shared_ptr<SharedChecksumList> list_;
    // Heap-held so the inner stream's pointer stays valid for its life.
    std::unique_ptr<std::vector<std::uint32_t>> checksums_;
    ChecksumOutputStream stream_;
};

} // namespace

std::unique_ptr<OutputStream> SharedChecksumList::MakeStream(std::shared_ptr<SharedChecksumList> list)
{
    return std::make_unique<SharedChecksumStream>(std::move(list));
}

bool SharedChecksumList::CopyFinished(std::vector<std::uint32_t>& out) const
{
    const std::lock_guard lock(mutex_);
    if (!finished_)
        return false;
    out = checksums_;
    return true;
}

bool SharedChecksumList::IsFinished() const
{
    const std::lock_guard lock(mutex_);
    return finished_;
}

void SharedChecksumList::Publish(std::vector<std::uint32_t> checksums)
{
    const std::lock_guard lock(mutex_);
    checksums_ = std::move(checksums);
    finished_ = true;
}

} // namespace vc::documents
