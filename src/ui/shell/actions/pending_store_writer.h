#pragma once
// A session state whose stores are gathered and written later: the request
// queue asks it to write what it owes before each request goes out, so that
// whatever the request resumes from is on disk first.
namespace vc::shell {

class PendingStoreWriter
{
public:
    virtual ~PendingStoreWriter() = default;
    virtual void WritePendingStore() = 0;
};

} // namespace vc::shell
