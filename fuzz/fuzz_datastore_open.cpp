// Opens a datastore from arbitrary files: the input is split into the data
// file, a transaction log (committed or not) and a saved index. Whatever they
// hold, opening must neither crash nor end the process; what opens must read,
// and what is refused must say why.
//
// Input: flags (1 byte: bit 0 log committed, bit 1 use the saved index, bit 2
// the log is a committed compaction instead), data length (2 bytes LE), log
// length (2 bytes LE), the data, the log, and the rest is the saved index.
#include "engine/storage/datastore/vellumcrest_datastore.h"
#include "fatal_input_capture.h"
#include "support/fault_file_system.h"

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

const std::filesystem::path& folder()
{
    static const std::filesystem::path path = [] {
        std::string pattern = (std::filesystem::temp_directory_path() / "vc-fuzz-datastore-XXXXXX").string();
        if (!mkdtemp(pattern.data()))
            std::abort();
        return std::filesystem::path(pattern);
    }();
    return path;
}

void put(const std::filesystem::path& path, const std::uint8_t* data, std::size_t size)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    fuzz::FatalInputCapture capture(data, size);
    if (size < 5)
        return 0;
    const std::uint8_t flags = data[0];
    std::size_t data_length = data[1] | (data[2] << 8);
    std::size_t log_length = data[3] | (data[4] << 8);
    data += 5;
    size -= 5;
    data_length = std::min(data_length, size);
    log_length = std::min(log_length, size - data_length);

    std::filesystem::remove_all(folder());
    std::filesystem::create_directories(folder());
    const std::string path = (folder() / "vellumcrest.dat").string();
    put(path, data, data_length);
    const char* log_name =
        (flags & 4) ? ".dat_commit_compact" : ((flags & 1) ? ".dat_commit_transaction" : ".dat_transaction");
    if (log_length > 0)
        put(path + log_name, data + data_length, log_length);
    const std::size_t index_length = size - data_length - log_length;
    if (index_length > 0)
        put(path + ".dat_index", data + data_length + log_length, index_length);

    vc::test::UnflushedFileSystem fs;
    vellumcrest_datastore store(fs);
    std::unique_ptr<vellumcrest_serialized_object> caller;
    const vc::Status opened = store.open(path, (flags & 2) != 0, caller);
    // A refusal carries its reason and its kind to the caller.
    if (!opened &&
        (opened.reason().empty() || store.last_open_failure() == vellumcrest_datastore::open_failure::none))
        std::abort();
    if (opened) {
        for (std::uint32_t it = store.get_record_number_iterator();
             it != vellumcrest_datastore::kIteratorEnd;) {
            const std::uint32_t number = store.get_next_record_number(it);
            const std::uint8_t* record = nullptr;
            std::uint32_t record_size = 0;
            store.read_record(number, &record, &record_size);
        }
        store.close(caller.get());
    }
    return 0;
}
