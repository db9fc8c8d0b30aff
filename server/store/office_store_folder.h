#pragma once
// The folder init makes a new store in, held open by descriptor so that no
// check and no change of mode goes through a symbolic link put in its place.
//
// Init takes a folder it makes itself (mode 0700), or an existing one that is
// a real folder (not a link), owned by this user, private (no access for
// group or others) and empty but for what an init that did not finish left:
// a store file that holds nothing yet, or the store still under its
// temporary name. It never changes the mode of a folder it did not make.
//
// The store is built under the temporary name and renamed into place once
// complete, so a killed init leaves no file under the store's own name that
// the other commands would take for a broken store.
#include "engine/foundation/diagnostics/vellumcrest_status.h"

#include <filesystem>
#include <string>

namespace vc::office {

class office_store_folder
{
public:
    // The store's name while init builds it.
    static constexpr const char* kUnfinishedFileName = "office.db.unfinished";

    office_store_folder() = default;
    ~office_store_folder();
    office_store_folder(const office_store_folder&) = delete;
    office_store_folder& operator=(const office_store_folder&) = delete;

    // Opens, or makes, `folder` for a new store; refused as above, for a
    // complete store ("already holds an office store") and for a file under
    // the store's name that is no office store (left as it is). `unfinished`
    // tells whether an init that did not finish left files behind.
    vc::Status prepare(const std::filesystem::path& folder, bool& unfinished);
    // Removes what an init that did not finish left behind.
    vc::Status remove_unfinished();
    // Where the new store is built.
    std::filesystem::path unfinished_file() const;
    // Renames the closed, complete new store into place (never over a file
    // of that name) and makes the rename durable.
    vc::Status publish();

private:
    std::filesystem::path folder_;
    int descriptor_ = -1;
};

} // namespace vc::office
