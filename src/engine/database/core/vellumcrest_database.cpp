#include "engine/database/core/vellumcrest_database.h"

#include "engine/database/core/vellumcrest_database_folder.h"
#include "engine/database/core/vellumcrest_database_reading.h"
#include "engine/foundation/diagnostics/vellumcrest_fatal_error.h"
#include "engine/objects/keys/vellumcrest_office_data.h"
#include "engine/objects/keys/vellumcrest_share_groups.h"
#include "engine/objects/records/vellumcrest_global_values.h"

#include <sys/stat.h>

using vc::database::kNoRecord;

namespace {

using lock = std::lock_guard<std::recursive_mutex>;

} // namespace

vellumcrest_database::vellumcrest_database(vc::platform::FileSystem& fs) : fs_(fs), store_(fs) {}

vellumcrest_database::~vellumcrest_database()
{
    close();
}

vc::Status vellumcrest_database::database_file_exists(const std::string& base, const std::string& office,
                                                      const std::string& user, bool& exists)
{
    exists = false;
    std::string folder;
    if (vc::Status status = vc::database::database_folder("vellumcrest_database::database_file_exists", base,
                                                          user, office, folder);
        !status)
        return status;
    struct stat info
    {
    };
    exists = ::lstat((folder + "/" + kDataFileName).c_str(), &info) == 0 && S_ISREG(info.st_mode);
    return vc::Status::ok();
}

vc::Status vellumcrest_database::create(std::unique_ptr<vellumcrest_database>& out, const std::string& base,
                                        std::uint32_t type, const std::string& office,
                                        const std::string& user, vc::platform::FileSystem& fs)
{
    out = std::make_unique<vellumcrest_database>(fs);
    vc::Status status = out->create_database(base, type, office, user);
    if (!status)
        out.reset();
    return status;
}

vc::Status vellumcrest_database::open(std::unique_ptr<vellumcrest_database>& out, const std::string& base,
                                      std::uint32_t type, const std::string& office, const std::string& user,
                                      vc::platform::FileSystem& fs)
{
    out = std::make_unique<vellumcrest_database>(fs);
    vc::Status status = out->open_database(base, type, office, user, false);
    if (!status)
        out.reset();
    return status;
}

vc::Status vellumcrest_database::create_database(const std::string& base, std::uint32_t type,
                                                 const std::string& office, const std::string& user)
{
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
    lock held(critical_section_);
    close();
    if (type == 0)
        VC_FATAL(function);
    std::string folder;
    if (vc::Status status = vc::database::database_folder(function, base, user, office, folder); !status)
        return status;
    if (vc::Status status = vc::database::make_database_folder(fs_, function, folder); !status)
        return status;
    folder_ = folder;
    const std::string data_file = folder + "/" + kDataFileName;
    if (create) {
        // Only below the database's own folder; a stale database of the same
        // user and office is replaced.
        if (vc::Status status = vc::database::delete_below(fs_, function, folder); !status)
            return status;
        if (vc::Status status = vc::database::make_database_folder(fs_, function, folder); !status)
            return status;
        if (vc::Status status = store_.create(data_file); !status)
            return status;
        numbers_ = std::make_unique<vc::database::record_numbers>(type);
        global_values_ = std::make_unique<vellumcrest_global_values>();
        global_values_->database_type = type;
        global_values_->set_officename(office);
        global_values_->set_username(user);
        office_data_ = std::make_unique<vellumcrest_office_data>();
        share_groups_ = std::make_unique<vellumcrest_share_groups>();
        office_data_checked_ = share_groups_checked_ = false;
        store_.begin_transaction();
        store_global_values();
        write_office_data(vellumcrest_office_data());
        write_share_groups(vellumcrest_share_groups());
        commit_transaction();
        return vc::Status::ok();
    }
    std::unique_ptr<vellumcrest_serialized_object> saved;
    if (vc::Status status = store_.open(data_file, !rebuild, saved); !status)
        return status;
    vc::Status status = rebuild_index(type);
    if (status) {
        const auto& values = *global_values_;
        if (values.database_type != type || values.get_username() != user ||
            values.get_officename() != office)
            status = vc::refuse(function, "invalid database");
    }
    if (!status) {
        // Nothing written: the files stay as they were found.
        numbers_.reset();
        global_values_.reset();
        office_data_.reset();
        share_groups_.reset();
        store_.close(nullptr);
    }
    return status;
}

void vellumcrest_database::close()
{
    lock held(critical_section_);
    if (store_.is_open())
        store_.close(nullptr);
    global_values_.reset();
    office_data_.reset();
    share_groups_.reset();
    office_data_checked_ = share_groups_checked_ = false;
    numbers_.reset();
}

vc::Status vellumcrest_database::delete_database_files()
{
    lock held(critical_section_);
    close();
    if (folder_.empty())
        return vc::Status::ok();
    return vc::database::delete_below(fs_, "vellumcrest_database::delete_database_files", folder_);
}

vc::Status vellumcrest_database::build_record_numbers(vc::database::record_numbers& out)
{
    return out.build(store_);
}

const vc::database::record_numbers& vellumcrest_database::record_numbers() const
{
    require_open("vellumcrest_database::record_numbers");
    return *numbers_;
}

vc::Status vellumcrest_database::rebuild_index(std::uint32_t type)
{
    global_values_.reset();
    office_data_.reset();
    share_groups_.reset();
    auto numbers = std::make_unique<vc::database::record_numbers>(type);
    if (vc::Status status = numbers->build(store_); !status)
        return status;
    numbers_ = std::move(numbers);
    return preload_cache_values();
}

vc::Status vellumcrest_database::preload_cache_values()
{
    if (vc::Status status = vc::database::read_typed_record(store_, numbers_->global_values, global_values_);
        !status)
        return status;
    if (vc::Status status = vc::database::read_typed_record(store_, numbers_->office_data, office_data_);
        !status)
        return status;
    if (vc::Status status = vc::database::read_typed_record(store_, numbers_->share_groups, share_groups_);
        !status)
        return status;
    office_data_checked_ = share_groups_checked_ = false;
    return vc::Status::ok();
}

void vellumcrest_database::reload_after_renumbering()
{
    // The records were written by this program and read back before: a
    // failure now means the disk changed under it.
    if (vc::Status status = rebuild_index(numbers_->database_type); !status)
        VC_FATAL_TEXT("vellumcrest_database::rebuild_index", status.reason().c_str());
}

void vellumcrest_database::require_open(const char* function) const
{
    if (!numbers_ || !global_values_ || !office_data_ || !share_groups_)
        VC_FATAL(function);
}

void vellumcrest_database::begin_transaction()
{
    store_.begin_transaction();
}

void vellumcrest_database::abort_transaction()
{
    require_open("vellumcrest_database::abort_transaction");
    store_.abort_transaction();
    reload_after_renumbering();
}

void vellumcrest_database::commit_transaction()
{
    if (!numbers_)
        VC_FATAL("vellumcrest_database::commit_transaction");
    bool compacted = false;
    store_.commit_transaction(&compacted);
    if (compacted)
        reload_after_renumbering();
}

void vellumcrest_database::store_global_values()
{
    if (!numbers_ || !global_values_)
        VC_FATAL("vellumcrest_database::store_global_values");
    vc::database::write_object_record(store_, *global_values_, numbers_->global_values);
}

std::string vellumcrest_database::fetch_username() const
{
    lock held(critical_section_);
    require_open("vellumcrest_database::fetch_username");
    return global_values_->get_username();
}

std::string vellumcrest_database::fetch_officename() const
{
    lock held(critical_section_);
    require_open("vellumcrest_database::fetch_officename");
    return global_values_->get_officename();
}

void vellumcrest_database::write_magic_number(std::uint64_t value)
{
    lock held(critical_section_);
    require_open("vellumcrest_database::write_magic_number");
    begin_transaction();
    global_values_->magic_number = value;
    store_global_values();
    commit_transaction();
}

std::uint64_t vellumcrest_database::fetch_magic_number() const
{
    lock held(critical_section_);
    require_open("vellumcrest_database::fetch_magic_number");
    return global_values_->magic_number;
}

std::uint64_t vellumcrest_database::fetch_last_known_user_timestamp() const
{
    lock held(critical_section_);
    require_open("vellumcrest_database::fetch_last_known_user_timestamp");
    return global_values_->last_known_user_timestamp;
}

std::uint64_t vellumcrest_database::fetch_last_known_object_timestamp() const
{
    lock held(critical_section_);
    require_open("vellumcrest_database::fetch_last_known_object_timestamp");
    return global_values_->last_known_object_timestamp;
}

std::uint64_t vellumcrest_database::fetch_last_known_object_private_data_timestamp() const
{
    lock held(critical_section_);
    require_open("vellumcrest_database::fetch_last_known_object_private_data_timestamp");
    return global_values_->last_known_object_private_data_timestamp;
}

void vellumcrest_database::write_last_known_user_timestamp(std::uint64_t value)
{
    require_open("vellumcrest_database::write_last_known_user_timestamp");
    global_values_->last_known_user_timestamp = value;
    store_global_values();
}

void vellumcrest_database::write_last_known_object_timestamp(std::uint64_t value)
{
    require_open("vellumcrest_database::write_last_known_object_timestamp");
    global_values_->last_known_object_timestamp = value;
    store_global_values();
}

void vellumcrest_database::fetch_usernames(std::vector<std::string>& out) const
{
    lock held(critical_section_);
    require_open("vellumcrest_database::fetch_usernames");
    if (!out.empty())
        VC_FATAL("vellumcrest_database::fetch_usernames");
    for (const auto& entry : numbers_->users)
        out.push_back(entry.first);
}
