#pragma once
// The store's serving lock: one office at a time serves a store folder. Two
// offices on one store would each keep their own timestamp counter and
// connection table, so that one user is logged in twice and the second
// office's writes collide with the first's.
//
// The lock is an exclusive flock on the file office.lock beside the store
// (made with mode 0600 when missing, never through a symbolic or hard link), held
// while the lock object lives; the holder writes its process id into the
// file so that a second office can name it. The kernel lets go of the lock
// when the holder dies, so a killed office leaves nothing to clean up.
//
// The provisioning commands (add-user, list-users) do not take it: SQLite
// lets them read and write beside a serving office.
#include "engine/foundation/diagnostics/vellumcrest_status.h"

#include <filesystem>
#include <memory>

namespace vc::office {

class office_serving_lock
{
public:
    static constexpr const char* kFileName = "office.lock";

    // The lock on the store in `folder`; refused, naming the process that
    // holds it, while another office serves the store.
    static vc::Status take(const std::filesystem::path& folder, std::unique_ptr<office_serving_lock>& out);

    ~office_serving_lock();
    office_serving_lock(const office_serving_lock&) = delete;
    office_serving_lock& operator=(const office_serving_lock&) = delete;

private:
    explicit office_serving_lock(int descriptor) : descriptor_(descriptor) {}
    int descriptor_;
    bool held_ = false;
};

} // namespace vc::office
