/*
 * Turns a fuzz input into the files of one database and back, and checks how the database behaves
 * on them. split_database_files and join_database_files convert between the byte string and
 * DatabaseFiles; open_database_files writes the files, opens them, reads what the index names,
 * closes, and opens once more. What the first open showed, all_read and a copy of its index,
 * decides what the second may do. A failed check ends in broken(), while a refusal by the first
 * open is a normal result.
 */
#include "support/database_fuzz_files.h"

#include "engine/database/core/vellumcrest_database.h"
#include "engine/database/index/vellumcrest_database_index.h"
#include "engine/objects/keys/vellumcrest_office_data.h"
#include "engine/objects/keys/vellumcrest_share_groups.h"
#include "engine/objects/stored/vellumcrest_object.h"
#include "engine/objects/stored/vellumcrest_persistent_state.h"
#include "engine/objects/users/vellumcrest_user.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <system_error>

namespace vc::test {

namespace {

constexpr std::size_t kHeaderSize = 4;

[[noreturn]] void broken(const char* what, const std::string& detail = {})
{
    std::fprintf(stderr, "open_database_files: %s %s\n", what, detail.c_str());
    std::abort();
}

void put(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!out)
        broken("cannot write", path.string());
}

std::vector<std::uint8_t> get(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    // A file that cannot be opened yields no characters, so a missing saved index comes back as an
    // empty vector.
    return std::vector<std::uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

std::filesystem::path data_file_path(const std::filesystem::path& base)
{
    return fuzz_database_folder(base) / vellumcrest_database::kDataFileName;
}

std::filesystem::path saved_index_path(const std::filesystem::path& base)
{
    // The suffix is added to the file name as text, since the path operator / would start a new
    // component.
    return data_file_path(base).string() + ".dat_index";
}

// Every record the index names reads as its kind, under its key. False when
// one reads as absent: a record damaged behind an adopted saved index, which
// the database logs and leaves for the next open's rebuild to report.
bool read_every_record(vellumcrest_database& db)
{
    if (db.fetch_office_data() == nullptr || db.fetch_share_groups() == nullptr)
        broken("a singleton is missing");
    if (db.fetch_username() != kFuzzDatabaseUser || db.fetch_officename() != kFuzzDatabaseOffice)
        broken("the global values name another database");
    (void)db.fetch_magic_number();
    bool all_read = true;
    const vellumcrest_database_index& index = db.index();
    for (const auto& [name, number] : index.users()) {
        const auto user = db.fetch_user(name);
        if (!user) {
            // An absent record is only noted and the loop goes on, so the remaining records still
            // get their checks.
            all_read = false;
            continue;
        }
        if (user->get_username() != name)
            broken("an indexed user reads as another:", name);
    }
    for (const auto& [id, entry] : index.objects()) {
        const auto object = db.fetch_object(id);
        if (!object) {
            all_read = false;
            continue;
        }
        if (object->get_object_id() != id || object->get_object_type() != entry.object_type)
            broken("an indexed object reads as another:", std::to_string(id));
        // A null unique id is skipped, as there is nothing to look up; for the others a result of
        // 0 means not found, and any other result passes.
        if (!object->unique_id().is_null() && db.fetch_matching_object_unique_id(object->unique_id()) == 0)
            broken("an object is not found by its unique id:", std::to_string(id));
    }
    for (const auto& [id, number] : index.persistent_states())
        if (!db.fetch_persistent_state(id))
            all_read = false;
    return all_read;
}

} // namespace

std::vector<std::uint8_t> join_database_files(const DatabaseFiles& files)
{
    const std::size_t length = files.data_file.size();
    // The length has three bytes in the header, so 16777215 is the largest that fits.
    if (length >= (1u << 24))
        broken("data file too large for the input format");
    // Low byte first: a length of 70000 gives 112, 17 and 1, as 112 + 17 * 256 + 1 * 65536 =
    // 70000.
    std::vector<std::uint8_t> out{files.flags, static_cast<std::uint8_t>(length),
                                  static_cast<std::uint8_t>(length >> 8),
                                  static_cast<std::uint8_t>(length >> 16)};
    out.insert(out.end(), files.data_file.begin(), files.data_file.end());
    out.insert(out.end(), files.saved_index.begin(), files.saved_index.end());
    return out;
}

DatabaseFiles split_database_files(const std::uint8_t* data, std::size_t size)
{
    DatabaseFiles files;
    // Input too short for the header gives flags 0 and two empty files rather than an error.
    if (size < kHeaderSize)
        return files;
    files.flags = data[0];
    std::size_t length = data[1] | (data[2] << 8) | (data[3] << 16);
    data += kHeaderSize;
    size -= kHeaderSize;
    // A declared length beyond the input is cut to what is there: 10 bytes that declare 100 leave
    // 6 after the header, all for the data file and none for the saved index.
    length = std::min(length, size);
    files.data_file.assign(data, data + length);
    files.saved_index.assign(data + length, data + size);
    return files;
}

std::filesystem::path fuzz_database_folder(const std::filesystem::path& base)
{
    return base / kFuzzDatabaseUser / kFuzzDatabaseOffice;
}

DatabaseFiles read_database_files(const std::filesystem::path& base)
{
    DatabaseFiles files;
    files.data_file = get(data_file_path(base));
    files.saved_index = get(saved_index_path(base));
    return files;
}

vc::Status open_database_files(const std::filesystem::path& base, const DatabaseFiles& files,
                               vc::platform::FileSystem& fs, bool* adopted_saved_index)
{
    std::error_code ignored;
    std::filesystem::remove_all(base, ignored);
    std::filesystem::create_directories(fuzz_database_folder(base));
    put(data_file_path(base), files.data_file);
    // An empty saved index stands for no file at all, so none is created.
    if (!files.saved_index.empty())
        put(saved_index_path(base), files.saved_index);

    const bool ignore_saved_index = (files.flags & DatabaseFiles::kIgnoreSavedIndex) != 0;
    // Kept outside the block because the first database is destroyed before the second one opens
    // the same files.
    vellumcrest_database_index opened_index;
    bool all_read = true;
    {
        vellumcrest_database db(fs);
        const vc::Status opened =
            db.open_database(base.string(), 1, kFuzzDatabaseOffice, kFuzzDatabaseUser, ignore_saved_index);
        if (!opened) {
            if (opened.reason().empty() || db.is_open())
                broken("a refused open left no reason or an open database");
            return opened;
        }
        // Reached only after a successful open, so on a refusal the caller's variable keeps its
        // value.
        if (adopted_saved_index != nullptr)
            *adopted_saved_index = db.adopted_saved_index();
        all_read = read_every_record(db);
        // Only a saved index can name a record that does not read: a rebuild
        // reads every record before the open succeeds.
        if (!all_read && !db.adopted_saved_index())
            broken("a rebuilt index names a record that does not read");
        // Copied before close so that the reopened index can be compared with it.
        opened_index = db.index();
        db.close();
    }
    vellumcrest_database db(fs);
    // The saved index is allowed here whatever files.flags says, because this open has to show
    // whether the one left by the close is taken.
    const vc::Status reopened =
        db.open_database(base.string(), 1, kFuzzDatabaseOffice, kFuzzDatabaseUser, false);
    if (!all_read) {
        // The damage was seen, so the index was not saved: the next open
        // rebuilds and reports the damaged record, or finds it gone.
        if (reopened) {
            if (db.adopted_saved_index() || !read_every_record(db))
                broken("a damaged record survived the rebuild");
            db.close();
        } else if (reopened.reason().empty() || db.is_open()) {
            broken("a refused reopen left no reason or an open database");
        }
        // Both outcomes end here once their checks pass, so the caller gets ok even when the
        // reopen was refused.
        return vc::Status::ok();
    }
    // What opened closes with an index that the next open takes as it is.
    if (!reopened)
        broken("what opened does not open again:", reopened.reason());
    if (!db.adopted_saved_index() || !db.index().same_entries(opened_index))
        broken("the reopened index differs from the one saved");
    if (!read_every_record(db))
        broken("a record stopped reading between two opens");
    db.close();
    return vc::Status::ok();
}

} // namespace vc::test
