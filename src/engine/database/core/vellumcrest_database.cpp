/*
 * Opens, creates, closes and deletes the database of one user and office, and keeps what is in
 * memory in step with the data file. An opening adopts the index saved with the file if it fits
 * the records, and otherwise builds one from them; the global values, office data and share groups
 * are then read through its record numbers. An aborted transaction or a compacting commit leads to
 * a reload, which replaces the index and drops the cached records. The accessors of the global
 * values end the process unless a create or an open has succeeded before.
 */
#include "engine/database/core/vellumcrest_database.h"

#include "engine/database/core/vellumcrest_database_reading.h"
#include "engine/database/files/vellumcrest_database_folders.h"
#include "engine/database/files/vellumcrest_database_paths.h"
#include "engine/foundation/diagnostics/vellumcrest_fatal_error.h"
#include "engine/foundation/diagnostics/vellumcrest_trace_log.h"
#include "engine/objects/keys/vellumcrest_office_data.h"
#include "engine/objects/keys/vellumcrest_share_groups.h"
#include "engine/objects/records/vellumcrest_global_values.h"
#include "engine/objects/users/vellumcrest_user.h"

// The store object exists from the start, so that close() can ask it whether it is open even if
// nothing was ever opened.
vellumcrest_database::vellumcrest_database(vc::platform::FileSystem& fs)
    : fs_(fs), store_(std::make_unique<vellumcrest_datastore>(fs))
{}

vellumcrest_database::~vellumcrest_database()
{
    close();
}

vc::Status vellumcrest_database::database_file_exists(const std::string& base, const std::string& office,
                                                      const std::string& user, bool& exists,
                                                      vc::platform::FileSystem& fs)
{
    exists = false;
    std::string folder;
    if (vc::Status status = vc::DatabaseFolderPath(base, user, office, folder); !status)
        return status;
    vc::platform::EntryStatus entry;
    // Another kind of entry under the data file's name does not count. A failed status call also
    // gives false with an ok result: only a folder path that cannot be formed is refused.
    exists =
        fs.status(folder + "/" + kDataFileName, entry) == 0 && entry.kind == vc::platform::EntryKind::file;
    return vc::Status::ok();
}

vc::Status vellumcrest_database::create(std::unique_ptr<vellumcrest_database>& out, const std::string& base,
                                        std::uint32_t type, const std::string& office,
                                        const std::string& user, vc::platform::FileSystem& fs)
{
    out = std::make_unique<vellumcrest_database>(fs);
    vc::Status status = out->create_database(base, type, office, user);
    // The caller gets either a usable database or null, never an object whose creation failed half
    // way.
    if (!status)
        out.reset();
    return status;
}

vc::Status vellumcrest_database::open(std::unique_ptr<vellumcrest_database>& out, const std::string& base,
                                      std::uint32_t type, const std::string& office, const std::string& user,
                                      vc::platform::FileSystem& fs)
{
    out = std::make_unique<vellumcrest_database>(fs);
    // With false the saved index is tried first; it is still rebuilt if it does not fit.
    vc::Status status = out->open_database(base, type, office, user, false);
    if (!status)
        out.reset();
    return status;
}

vc::Status vellumcrest_database::create_database(const std::string& base, std::uint32_t type,
                                                 const std::string& office, const std::string& user)
{
    // The create path returns before the last flag, rebuild, is looked at.
    return open_store("vellumcrest_database::create_database", base, type, office, user, true, true);
}

vc::Status vellumcrest_database::open_database(const std::string& base, std::uint32_t type,
                                               const std::string& office, const std::string& user,
                                               bool rebuild_index)
{
    return open_store("vellumcrest_database::open_database", base, type, office, user, false, rebuild_index);
}

vc::Status vellumcrest_database::open_store(const char* function, const std::string& base, std::uint32_t type,
                                            const std::string& office, const std::string& user, bool create,
                                            bool rebuild)
{
    CriticalSectionLock held(&critical_section_);
    // The same object may still have a database open: it is closed while its own index is in
    // place.
    close();
    if (type == 0)
        VC_FATAL(function);
    std::string folder;
    if (vc::Status status = vc::DatabaseFolderPath(base, user, office, folder); !status)
        return status;
    if (vc::Status status = vc::CreateDatabaseFolder(base, user, office, folder, fs_); !status)
        return vc::refuse(function, "failed to create directory - " + status.reason());
    // Both paths outlive close(), because delete_database_files closes first and needs them
    // afterwards.
    folder_ = folder;
    base_ = base;
    const std::string data_file = folder + "/" + kDataFileName;
    if (create) {
        // Only strictly below base: a stale database of the same user and
        // office is replaced, nothing else.
        if (vc::Status status = DeleteAllFiles(base, folder, "", fs_); !status)
            return status;
        if (vc::Status status = CreateAllDirectories(folder + "/" + kDatastreamsFolder, fs_); !status)
            return status;
        hold_datastream_folder();
        if (vc::Status status = store_->create(data_file); !status)
            return status;
        index_ = std::make_unique<vellumcrest_database_index>();
        index_->set_database_type(type);
        global_values_ = std::make_unique<vellumcrest_global_values>();
        global_values_->database_type = type;
        global_values_->set_officename(office);
        global_values_->set_username(user);
        office_data_ = std::make_unique<vellumcrest_office_data>();
        share_groups_ = std::make_unique<vellumcrest_share_groups>();
        office_data_checked_ = share_groups_checked_ = false;
        // One transaction for all three records: preload_cache_values needs each of them at the
        // next opening and refuses the database if one does not read.
        store_->begin_transaction();
        store_global_values();
        write_office_data(*office_data_);
        write_share_groups(*share_groups_);
        commit_transaction();
        return vc::Status::ok();
    }
    if (vc::Status status = CreateAllDirectories(folder + "/" + kDatastreamsFolder, fs_); !status)
        return status;
    hold_datastream_folder();
    std::unique_ptr<vellumcrest_serialized_object> saved;
    if (vc::Status status = store_->open(data_file, !rebuild, saved); !status)
        return status;
    adopted_saved_index_ = false;
    // A missing saved index counts as a refusal, which only selects the rebuild, whose result then
    // replaces the reason. If the saved index has type 2 and the caller asks for 3, adoption is
    // refused, rebuild_index(3) builds an index of type 3, and the comparison below still refuses
    // the database if its global values say 2.
    vc::Status status =
        saved ? adopt_saved_index(std::move(saved), type) : vc::Status::refused("no saved index");
    if (status)
        adopted_saved_index_ = true;
    else
        status = rebuild_index(type);
    if (status) {
        // A rebuilt index simply carries the type the caller passed, so the stored global values
        // have to show whose database this is.
        const auto& values = *global_values_;
        if (values.database_type != type || values.get_username() != user ||
            values.get_officename() != office)
            status = vc::refuse(function, "invalid database");
    }
    if (!status) {
        // Nothing is written: the files stay as they were found, and the
        // datastore's saved index too.
        drop_loaded_records();
        // Without an index require_open ends the process, so a refused database cannot be read by
        // mistake.
        index_.reset();
        store_->close(nullptr);
        return status;
    }
    // A removal deletes its objects' files after its commit; a process that
    // stopped in between left them here.
    delete_leftover_object_files();
    return status;
}

vc::Status vellumcrest_database::adopt_saved_index(std::unique_ptr<vellumcrest_serialized_object> saved,
                                                   std::uint32_t type)
{
    constexpr const char* kFunction = "vellumcrest_database::open_database";
    if (saved->get_class_tag() != vellumcrest_database_index::kClassTag)
        return vc::refuse(kFunction, "saved index of another class, rebuilt");
    // The cast itself checks nothing and relies on the class tag tested above.
    std::unique_ptr<vellumcrest_database_index> index(
        static_cast<vellumcrest_database_index*>(saved.release()));
    if (vc::Status status = index->check_consistent(*store_); !status)
        return vc::refuse(kFunction, "saved index rebuilt: " + status.reason());
    if (index->get_database_type() != type)
        return vc::refuse(kFunction, "saved index of another database type, rebuilt");
    // Installed before the preload, which finds its records through index_, and taken out again if
    // one does not read. Values loaded by then are dropped when rebuild_index succeeds in building
    // an index.
    index_ = std::move(index);
    if (vc::Status status = preload_cache_values(); !status) {
        index_.reset();
        return vc::refuse(kFunction, "saved index rebuilt: " + status.reason());
    }
    return vc::Status::ok();
}

// Forgets what was read through the index or concluded from it, but leaves index_ and the current
// local user to the callers. The memo's user name is cleared with the memo:
// load_verified_signatures returns early while the name matches, and would otherwise go on with an
// empty memo.
void vellumcrest_database::drop_loaded_records()
{
    global_values_.reset();
    office_data_.reset();
    share_groups_.reset();
    office_data_checked_ = share_groups_checked_ = false;
    caches_.clear();
    unwritten_verifications_.clear();
    forget_signature_checks();
    signature_memo_.clear();
    signature_memo_user_.clear();
    object_key_memo_.clear();
}

void vellumcrest_database::close()
{
    CriticalSectionLock held(&critical_section_);
    // The index is passed on for saving, so it may be reset only further down. Once a damaged
    // record was seen, null is passed instead, and an index that may be wrong is not saved.
    if (store_->is_open())
        store_->close(damaged_record_seen_ ? nullptr : index_.get());
    // Cleared only after the store's close, which has just depended on the first of them.
    damaged_record_seen_ = index_damaged_ = unusable_ = false;
    datastream_folder_handle_.close();
    drop_loaded_records();
    index_.reset();
    replaced_indexes_.clear();
    trust_paths_.RemoveAll();
}

// Gives the database up without store_->close, so the index is not passed on for saving. The
// damage flags keep their values until the close() with which the next opening begins.
void vellumcrest_database::abandon()
{
    CriticalSectionLock held(&critical_section_);
    datastream_folder_handle_.close();
    store_ = std::make_unique<vellumcrest_datastore>(fs_);
    drop_loaded_records();
    index_.reset();
    replaced_indexes_.clear();
    trust_paths_.RemoveAll();
}

vc::Status vellumcrest_database::delete_database_files()
{
    CriticalSectionLock held(&critical_section_);
    close();
    // Empty as long as no opening got as far as its folder: there is nothing to delete then.
    if (folder_.empty())
        return vc::Status::ok();
    return DeleteAllFiles(base_, folder_, "", fs_);
}

// Fills a separate index from the records and leaves index_ as it is. It needs a current index to
// take the type from, and ends the process without one.
vc::Status vellumcrest_database::build_fresh_index(vellumcrest_database_index& out)
{
    out.set_database_type(index().get_database_type());
    return out.build_indexes(*store_);
}

const vellumcrest_database_index& vellumcrest_database::index() const
{
    if (!index_)
        VC_FATAL("vellumcrest_database::index");
    return *index_;
}

// Builds the new index completely before touching the old one, so records that cannot be indexed
// leave index_ and the loaded records as they were. If only the preload fails, the new index stays
// in place and the refusal goes to the caller.
vc::Status vellumcrest_database::rebuild_index(std::uint32_t type, bool keep_replaced)
{
    auto index = std::make_unique<vellumcrest_database_index>();
    index->set_database_type(type);
    if (vc::Status status = index->build_indexes(*store_); !status)
        return status;
    drop_loaded_records();
    // Moving the pointer leaves the index object at its address, so references into it still hold.
    if (keep_replaced && index_)
        replaced_indexes_.push_back(std::move(index_));
    index_ = std::move(index);
    return preload_cache_values();
}

vc::Status vellumcrest_database::preload_cache_values()
{
    if (vc::Status status =
            vc::database::read_typed_record(*store_, index_->global_values_record(), global_values_);
        !status)
        return status;
    if (vc::Status status =
            vc::database::read_typed_record(*store_, index_->office_data_record(), office_data_);
        !status)
        return status;
    if (vc::Status status =
            vc::database::read_typed_record(*store_, index_->share_groups_record(), share_groups_);
        !status)
        return status;
    // The records were just read anew, so results of checks on the earlier ones do not carry over.
    office_data_checked_ = share_groups_checked_ = false;
    return vc::Status::ok();
}

void vellumcrest_database::reload_after_renumbering(bool keep_replaced)
{
    // The data file may hold what a damaged saved index hid (two records of
    // one key): then no index can be built, and the database is not used
    // any more rather than read through numbers that no longer hold.
    if (vc::Status status = rebuild_index(index().get_database_type(), keep_replaced); !status) {
        LogMessageFormat("vellumcrest_database::rebuild_index: the database is not usable any more: %s",
                         status.reason().c_str());
        // From here on commit_transaction aborts, abort_transaction no longer tries a reload, and
        // close() does not save the index.
        unusable_ = true;
        damaged_record_seen_ = true;
        return;
    }
    // Only a successful rebuild clears the flag, and with it the reason for commit_transaction to
    // abort.
    index_damaged_ = false;
}

void vellumcrest_database::rebuild_damaged_index(const char* function)
{
    // Not inside a transaction, whose writes went by the present index: commit_transaction sees
    // the flag, aborts, and the reload after the abort does the rebuild.
    if (!index_damaged_ || unusable_ || store_->in_transaction())
        return;
    LogMessageFormat("%s: the index is rebuilt from the records", function);
    // A caller may be walking the damaged index while it fetches: it stays
    // until the close, and the walk's later fetches use the rebuilt one.
    reload_after_renumbering(true);
}

void vellumcrest_database::require_open(const char* function) const
{
    if (!index_ || !global_values_ || !office_data_ || !share_groups_)
        VC_FATAL(function);
}

void vellumcrest_database::begin_transaction()
{
    store_->begin_transaction();
}

void vellumcrest_database::abort_transaction()
{
    require_open("vellumcrest_database::abort_transaction");
    // An entry made during the transaction may stand for content it wrote.
    unwritten_verifications_.clear();
    // Content checked during the transaction may be undone by the abort, so it has to be checked
    // again.
    forget_signature_checks();
    store_->abort_transaction();
    // The store goes back first, and the index is then built from what it holds, since the undone
    // writes may have changed the one in memory. An unusable database has already failed to
    // rebuild.
    if (!unusable_)
        reload_after_renumbering();
}

// False means that nothing of the transaction was kept; true means it was committed.
bool vellumcrest_database::commit_transaction()
{
    constexpr const char* kFunction = "vellumcrest_database::commit_transaction";
    if (!index_)
        VC_FATAL(kFunction);
    if (index_damaged_ || unusable_) {
        // Writes were refused part way: none of the transaction is kept.
        LogMessageFormat("%s: the index was found damaged: the transaction is aborted", kFunction);
        abort_transaction();
        return false;
    }
    // Has to come before the store's commit, while the transaction still takes writes.
    write_unwritten_verifications();
    bool compacted = false;
    store_->commit_transaction(&compacted);
    // Compacting moves records to other numbers; an old index or cache could then lead to another
    // record than the one asked for.
    if (compacted)
        reload_after_renumbering();
    // Also true when the reload failed: the commit was done, and the failure shows in unusable_.
    return true;
}

// Starts no transaction of its own. The index takes over the number the write leaves, so that
// preload_cache_values finds the record again.
void vellumcrest_database::store_global_values()
{
    if (!index_ || !global_values_)
        VC_FATAL("vellumcrest_database::store_global_values");
    std::uint32_t number = index_->global_values_record();
    vc::database::write_object_record(*store_, *global_values_, number);
    index_->set_global_values_record(number);
}

std::string vellumcrest_database::fetch_username() const
{
    CriticalSectionLock held(&critical_section_);
    require_open("vellumcrest_database::fetch_username");
    // Returned as a copy, because a reload may replace the global values once the lock is
    // released.
    return global_values_->get_username();
}

std::string vellumcrest_database::fetch_officename() const
{
    CriticalSectionLock held(&critical_section_);
    require_open("vellumcrest_database::fetch_officename");
    return global_values_->get_officename();
}

void vellumcrest_database::write_magic_number(std::uint64_t value)
{
    CriticalSectionLock held(&critical_section_);
    require_open("vellumcrest_database::write_magic_number");
    // A transaction of its own, whereas the timestamp writers below leave that to their caller.
    begin_transaction();
    global_values_->magic_number = value;
    store_global_values();
    commit_transaction();
}

std::uint64_t vellumcrest_database::fetch_magic_number() const
{
    CriticalSectionLock held(&critical_section_);
    require_open("vellumcrest_database::fetch_magic_number");
    return global_values_->magic_number;
}

std::uint64_t vellumcrest_database::fetch_last_known_user_timestamp() const
{
    CriticalSectionLock held(&critical_section_);
    require_open("vellumcrest_database::fetch_last_known_user_timestamp");
    return global_values_->last_known_user_timestamp;
}

std::uint64_t vellumcrest_database::fetch_last_known_object_timestamp() const
{
    CriticalSectionLock held(&critical_section_);
    require_open("vellumcrest_database::fetch_last_known_object_timestamp");
    return global_values_->last_known_object_timestamp;
}

std::uint64_t vellumcrest_database::fetch_last_known_object_private_data_timestamp() const
{
    CriticalSectionLock held(&critical_section_);
    require_open("vellumcrest_database::fetch_last_known_object_private_data_timestamp");
    return global_values_->last_known_object_private_data_timestamp;
}

// Takes no lock and starts no transaction, so it belongs inside a caller's: the timestamp is then
// kept or dropped together with the other writes.
void vellumcrest_database::write_last_known_user_timestamp(std::uint64_t value)
{
    require_open("vellumcrest_database::write_last_known_user_timestamp");
    global_values_->last_known_user_timestamp = value;
    store_global_values();
}

void vellumcrest_database::write_last_known_object_timestamp(std::uint64_t value)
{
    require_open("vellumcrest_database::write_last_known_object_timestamp");
    // After an aborted transaction the reload reads the stored value back in place of this one.
    global_values_->last_known_object_timestamp = value;
    store_global_values();
}

void vellumcrest_database::fetch_usernames(std::vector<std::string>& out) const
{
    CriticalSectionLock held(&critical_section_);
    require_open("vellumcrest_database::fetch_usernames");
    // A vector that already holds names ends the process; it is neither cleared nor appended to.
    if (!out.empty())
        VC_FATAL("vellumcrest_database::fetch_usernames");
    index_->get_usernames(out);
}

void vellumcrest_database::set_current_local_user(std::unique_ptr<vellumcrest_user> user)
{
    CriticalSectionLock held(&critical_section_);
    current_local_user_ = std::move(user);
    // The checks were made for the user before. The memo stays: load_verified_signatures replaces
    // it when the name differs.
    forget_signature_checks();
}

// The reference holds only until set_current_local_user replaces the user. The lock taken here
// ends with the return, so a caller that goes on using the user needs to hold it itself.
vellumcrest_user& vellumcrest_database::fetch_current_local_user()
{
    CriticalSectionLock held(&critical_section_);
    if (!current_local_user_)
        VC_FATAL("vellumcrest_database::fetch_current_local_user");
    return *current_local_user_;
}

// Lets a caller ask first, since fetching a user that is not set ends the process.
bool vellumcrest_database::has_current_local_user() const
{
    CriticalSectionLock held(&critical_section_);
    return current_local_user_ != nullptr;
}
