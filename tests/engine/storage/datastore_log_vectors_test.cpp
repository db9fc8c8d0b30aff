// The datastore's transaction log against known answers
// (tests/data/vectors/datastore_log.vec): a known commit on a known data file
// writes the known log byte for byte, and that log, found committed at the
// next open, is applied to give the known data file and records. Damaged
// committed logs are refused at open for the known reason and leave the data
// file as it was.
//
// VC_WRITE_VECTORS=1 makes the file again (see write_vectors below).
#include "datastore_test_support.h"

#include "engine/foundation/utilities/vellumcrest_little_endian.h"
#include "engine/storage/datastore/vellumcrest_datastore_files.h"
#include "support/fault_file_system.h"
#include "support/log_capture.h"
#include "support/test_vectors.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>
#include <zlib.h>

namespace datastore_log_vectors_test {

namespace {

using Bytes = std::vector<std::uint8_t>;
using Records = std::map<std::uint32_t, std::string>;
using vc::test::read_file;
using vc::test::to_hex;
using vc::test::write_file;

constexpr const char* kVectorFile = "datastore_log.vec";

std::string as_string(const Bytes& bytes)
{
    return std::string(bytes.begin(), bytes.end());
}

Bytes as_bytes(const std::string& text)
{
    return Bytes(text.begin(), text.end());
}

// --- the datastore calls (the one place that uses their signatures) ---------

// Empty when the store opened, else the reason it gave.
std::string open_store(vellumcrest_datastore& store, const std::string& path)
{
    vc::test::LogCapture quiet;
    std::unique_ptr<vellumcrest_serialized_object> caller;
    const vc::Status status = store.open(path, false, caller);
    if (status)
        return {};
    if (status.reason().empty())
        return "refused without a reason";
    // The reason names the data file, which lives in a new temporary folder
    // on every run.
    std::string reason = status.reason();
    const std::string file_suffix = " (" + path + ")";
    if (reason.size() >= file_suffix.size() &&
        reason.compare(reason.size() - file_suffix.size(), file_suffix.size(), file_suffix) == 0)
        reason.erase(reason.size() - file_suffix.size());
    return reason;
}

// One change of a transaction, as a vector gives it: "write new HEX",
// "write NUMBER HEX" or "delete NUMBER".
void apply_op(vellumcrest_datastore& store, const std::string& op)
{
    std::istringstream words(op);
    std::string verb, number, hex;
    words >> verb >> number >> hex;
    if (verb == "write") {
        const Bytes data = vc::test::from_hex(hex);
        std::uint32_t record = number == "new" ? vellumcrest_datastore::kNoRecord
                                               : static_cast<std::uint32_t>(std::stoul(number));
        store.write_record(&record, static_cast<std::uint32_t>(data.size()), data.data());
    } else if (verb == "delete") {
        store.delete_record(static_cast<std::uint32_t>(std::stoul(number)));
    } else {
        throw std::invalid_argument("unknown operation: " + op);
    }
}

// What a commit leaves: the log as it was made durable (the commit stops
// just before the rename that commits it), and the data file and records
// after the next open applied that log.
struct Committed
{
    std::string log;
    std::string data_after;
    Records records;
};

Committed commit(const std::string& data, const std::vector<std::string>& ops)
{
    vc::test::StoreFolder folder;
    write_file(folder.data_path(), data);
    Committed result;
    {
        vc::test::FaultFileSystem fs(folder.path());
        vellumcrest_datastore store(fs);
        const std::string refused = open_store(store, folder.data_path());
        if (!refused.empty())
            throw std::runtime_error("the data file does not open: " + refused);
        store.begin_transaction();
        for (const std::string& op : ops)
            apply_op(store, op);
        fs.fail_at(1, vc::test::kOpRename, vc::test::FaultAction::stop);
        try {
            store.commit_transaction(nullptr);
            throw std::runtime_error("the commit did not stop at its rename");
        } catch (const vc::test::SimulatedStop&) {
        }
    }
    const std::filesystem::path log = folder.companion(vc::storage::kTransaction);
    result.log = read_file(log);
    std::filesystem::rename(log, folder.companion(vc::storage::kCommitTransaction));
    vellumcrest_datastore store;
    const std::string refused = open_store(store, folder.data_path());
    if (!refused.empty())
        throw std::runtime_error("the committed log is refused: " + refused);
    result.data_after = read_file(folder.data_path());
    result.records = vc::test::all_records(store);
    return result;
}

struct Applied
{
    std::string refused;
    std::string data_after;
};

// Opens the data file with the log found committed.
Applied apply_at_open(const std::string& data, const std::string& log)
{
    vc::test::StoreFolder folder;
    write_file(folder.data_path(), data);
    write_file(folder.companion(vc::storage::kCommitTransaction), log);
    vellumcrest_datastore store;
    Applied result;
    result.refused = open_store(store, folder.data_path());
    result.data_after = read_file(folder.data_path());
    return result;
}

std::vector<std::string> record_lines(const Records& records)
{
    std::vector<std::string> lines;
    for (const auto& [number, data] : records)
        lines.push_back(std::to_string(number) + " " + to_hex(as_bytes(data)));
    return lines;
}

// --- the generator ----------------------------------------------------------

std::string write_new(const std::string& text)
{
    return "write new " + to_hex(as_bytes(text));
}

std::string write_at(std::uint32_t number, const std::string& text)
{
    return "write " + std::to_string(number) + " " + to_hex(as_bytes(text));
}

// The log with its checksum made right again after a change.
std::string resealed(std::string log)
{
    const auto sum = static_cast<std::uint32_t>(
        adler32(1, reinterpret_cast<const Bytef*>(log.data()) + 8, static_cast<uInt>(log.size() - 8)));
    vc::store_le32(reinterpret_cast<std::uint8_t*>(log.data()) + 4, sum);
    return log;
}

void write_vectors()
{
    vc::test::VectorWriter out(
        "The datastore's transaction log. `data` is the data file before a transaction made of\n"
        "the `op` lines in order (\"write new HEX\", \"write NUMBER HEX\", \"delete NUMBER\"; record\n"
        "numbers as an open without a saved index gives them: 2, 3, ... in file order). Its\n"
        "commit must write the log `log` byte for byte; found committed at the next open, that\n"
        "log must give the data file `data_after` and the records `record` (NUMBER HEX).\n"
        "A case with `refused` holds a damaged committed `log`: the open must fail for that\n"
        "reason and leave `data` unchanged.\n"
        "Made by datastore_log_vectors_test.cpp (VC_WRITE_VECTORS=1).");
    struct Transaction
    {
        const char* name;
        std::vector<std::string> ops;
    };
    // Each transaction starts from the data file the one before left.
    const Transaction transactions[] = {
        {"three records into an empty data file",
         {write_new("first record"), write_new("second"), write_new("third record here")}},
        {"a record overwritten in place", {write_at(2, "FIRST RECORD")}},
        {"a record that grows moves, a deleted one leaves free space",
         {write_at(3, "second, now longer than before"), "delete 4"}},
        {"a new record takes part of the free space", {write_new("fits")}},
        {"an empty transaction", {}},
        {"one more record, then every record deleted",
         {write_new(std::string(40, 'L')), "delete 2", "delete 3", "delete 4", "delete 5"}},
    };
    std::string data;
    std::string first_log;
    for (const Transaction& t : transactions) {
        const Committed committed = commit(data, t.ops);
        out.begin_case(t.name).bytes("data", as_bytes(data));
        for (const std::string& op : t.ops)
            out.text("op", op);
        out.bytes("log", as_bytes(committed.log)).bytes("data_after", as_bytes(committed.data_after));
        for (const std::string& line : record_lines(committed.records))
            out.text("record", line);
        if (first_log.empty())
            first_log = committed.log;
        data = committed.data_after;
    }

    // Damaged logs, against the data file of the first transaction's start
    // (empty) and its log.
    const auto refused = [&](const char* name, const std::string& before, const std::string& log) {
        const Applied applied = apply_at_open(before, log);
        if (applied.refused.empty())
            throw std::runtime_error(std::string("not refused: ") + name);
        out.begin_case(name).bytes("data", as_bytes(before)).bytes("log", as_bytes(log));
        out.text("refused", applied.refused);
    };
    std::string flipped = first_log;
    flipped.back() = static_cast<char>(flipped.back() ^ 0x01);
    refused("a payload byte changed", "", flipped);
    std::string version = first_log;
    version[0] = 3;
    refused("log version 3", "", version);
    refused("cut inside an entry", "", resealed(first_log.substr(0, first_log.size() - 3)));
    refused("eight bytes", "", first_log.substr(0, 8));
    std::string beyond = first_log;
    vc::store_le64(reinterpret_cast<std::uint8_t*>(beyond.data()) + 16, 1000);
    refused("an entry beyond the end of the data file", "", resealed(beyond));
    refused("data file shorter than the log recorded", "", [&] {
        std::string log = first_log;
        vc::store_le64(reinterpret_cast<std::uint8_t*>(log.data()) + 8, 64);
        return resealed(log);
    }());
    out.save(vc::test::vector_file(kVectorFile));
}

class DatastoreLogVectors : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        if (vc::test::writing_vectors())
            write_vectors();
    }

    static std::vector<vc::test::VectorCase> cases()
    {
        return vc::test::read_vector_cases(kVectorFile,
                                           {"name", "data", "op", "log", "data_after", "record", "refused"});
    }
};

} // namespace

TEST_F(DatastoreLogVectors, KnownCommitsWriteTheKnownLog)
{
    for (const vc::test::VectorCase& c : cases()) {
        if (c.has("refused"))
            continue;
        SCOPED_TRACE(c.label());
        const Committed committed = commit(as_string(c.bytes("data")), c.texts("op"));
        EXPECT_EQ(to_hex(as_bytes(committed.log)), to_hex(c.bytes("log")));
    }
}

TEST_F(DatastoreLogVectors, KnownLogsApplyAtOpenOrAreRefused)
{
    for (const vc::test::VectorCase& c : cases()) {
        SCOPED_TRACE(c.label());
        const std::string data = as_string(c.bytes("data"));
        const Applied applied = apply_at_open(data, as_string(c.bytes("log")));
        if (c.has("refused")) {
            EXPECT_EQ(applied.refused, c.text("refused"));
            EXPECT_EQ(to_hex(as_bytes(applied.data_after)), to_hex(as_bytes(data)));
            continue;
        }
        EXPECT_EQ(applied.refused, "");
        EXPECT_EQ(to_hex(as_bytes(applied.data_after)), to_hex(c.bytes("data_after")));
        // The records as a fresh open reads them from the data file the log left.
        vc::test::StoreFolder folder;
        write_file(folder.data_path(), applied.data_after);
        vellumcrest_datastore store;
        ASSERT_EQ(open_store(store, folder.data_path()), "");
        EXPECT_EQ(record_lines(vc::test::all_records(store)), c.texts("record"));
    }
}

} // namespace datastore_log_vectors_test
