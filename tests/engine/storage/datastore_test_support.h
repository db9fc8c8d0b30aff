/*
 * Gives the datastore tests short ways to write records and to take the store's state out as plain
 * strings and maps, which can be compared with ==. The helpers go through the store's public calls
 * or read the file directly, and keep no state of their own. Temporary folders supply the paths.
 */
#pragma once
// Helpers for the datastore tests: a store in a fresh folder, whole-file
// reads and writes, and the records as a map.
#include "engine/foundation/memory/vellumcrest_clear_buffer.h"
#include "engine/storage/datastore/vellumcrest_datastore.h"

#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace vc::test {

// Binary mode keeps the bytes as they are on disk. A file that cannot be opened reads as an empty
// string.
inline std::string read_file(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void write_file(const std::filesystem::path& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

inline std::vector<std::string> folder_names(const std::filesystem::path& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    // Directory iteration has no fixed order, so the names are sorted to make lists comparable.
    std::sort(names.begin(), names.end());
    return names;
}

inline std::map<std::uint32_t, std::string> all_records(vellumcrest_datastore& store)
{
    std::map<std::uint32_t, std::string> records;
    for (std::uint32_t it = store.get_record_number_iterator(); it != vellumcrest_datastore::kIteratorEnd;) {
        // The call also moves the iterator on, and that is what ends the loop.
        const std::uint32_t number = store.get_next_record_number(it);
        const std::uint8_t* data = nullptr;
        std::uint32_t size = 0;
        store.read_record(number, &data, &size);
        records[number] = std::string(reinterpret_cast<const char*>(data), size);
    }
    return records;
}

// Drops the numbers for comparisons across a renumbering. A multiset keeps duplicates, so losing
// one of two equal records still shows.
inline std::multiset<std::string> contents(const std::map<std::uint32_t, std::string>& records)
{
    std::multiset<std::string> result;
    for (const auto& [number, data] : records)
        result.insert(data);
    return result;
}

inline std::uint32_t write(vellumcrest_datastore& store, const std::string& data,
                           std::uint32_t number = vellumcrest_datastore::kNoRecord)
{
    // The number goes in and comes out: kNoRecord asks for a new one, any other value rewrites
    // that record.
    store.write_record(&number, static_cast<std::uint32_t>(data.size()), data.data());
    return number;
}

inline std::uint32_t write_size(vellumcrest_datastore& store, std::uint32_t size, char fill = 'r',
                                std::uint32_t number = vellumcrest_datastore::kNoRecord)
{
    return write(store, std::string(size, fill), number);
}

// The free blocks as offset -> size.
inline std::map<std::uint64_t, std::uint32_t> free_blocks(const vellumcrest_datastore& store)
{
    return store.get_index()->free_by_start();
}

// A data file path in a fresh folder.
class StoreFolder
{
public:
    std::string data_path() const { return (dir_ / "vellumcrest.dat").string(); }
    // The suffix is joined to the full file name, so ".x" gives "vellumcrest.dat.x" in the same
    // folder.
    std::filesystem::path companion(const char* suffix) const { return data_path() + suffix; }
    const std::filesystem::path& path() const { return dir_.path(); }

private:
    TempDir dir_;
};

// The object the tests park in the saved index.
inline ClearBuffer caller_marker(const char* text = "caller object")
{
    return ClearBuffer(text);
}

} // namespace vc::test
