// The stored form of the document state: a round trip of every record kind
// with maps past their regrowth, the known bytes (tests/data/vectors/
// document_state.vec, rewritten with VC_WRITE_VECTORS=1), the empty state
// and the cache field by field, and stored states that must be refused
// without ending the process.
#include "doc_state_fixture.h"
#include "engine/foundation/serialization/vellumcrest_serialization.h"
#include "support/log_capture.h"
#include "support/serializable_test_objects.h"
#include "support/test_vectors.h"
#include "support/ui/front_end_objects.h"
#include "ui/backup/jobs/backup_job_run_report.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>

namespace vc::test::doc_state_storage_test {
namespace {

using doc_state_fixture::DocStateBench;
using doc_state_fixture::ExpectEqualStates;
using doc_state_fixture::FillEveryKind;

// Pins down the bytes a CDocState is stored as and what happens when such bytes are read. States
// filled by the fixture are written, read back and compared, and named states are also held
// against a vector file, which can be rewritten in the same run that checks it. The cache is
// written only while its valid flag is set, and reading leaves that flag unset, so the tests clear
// it on the original before comparing bytes with a state that was read. For the refusals,
// ScriptedState writes the fields by hand under the same class tag, which lets a case damage one
// part and leave the rest well formed.
constexpr const char* kVectorFile = "document_state.vec";
// Numbers are stored seven bits to a byte, lowest first, with the top bit set while more follow:
// 86 80 04 is 6 + 0 + 4 * 16384 = 0x10006. The last byte, hex 65, is 101.
constexpr const char* kEmptyState = "868004" // class tag 0x10006
                                    "06"     // class version 6
                                    "00"     // no work records
                                    "00"     // no upload records
                                    "00"     // file iterator counter
                                    "00"     // no file iterators
                                    "00"     // download iterator counter
                                    "00"     // no download iterators
                                    "00"     // no cache
                                    "00"     // no copy jobs
                                    "65";    // current filter 101

// Gives the form that write_front_end_object makes, which is also what the vector file holds.
std::string Hex(CDocState& state)
{
    return to_hex(write_front_end_object(state));
}

TEST(DocStateStorage, EveryRecordKindReadsBackEqualWithoutCacheValidOrProgress)
{
    DocStateBench bench;
    FillEveryKind(bench.state, bench.folders);
    // 17 buckets of four hold 68 records, and the default of 80 goes past that. Without this check
    // the round trip could pass on a map that never grew.
    ASSERT_GT(bench.state.GetWorkBucketCount(), 17u) << "the work map has not regrown";
    const std::vector<std::uint8_t> stored = write_front_end_object(bench.state);

    const auto read = read_front_end_object<CDocState>(stored);
    ASSERT_TRUE(read);
    // The state that was read needs the same folders as the original, so that its tokens stand for
    // the same paths.
    read->SetSessionInfo({bench.harness.engine, bench.folders, bench.checker, bench.harness.prompter});
    ExpectEqualStates(bench.state, *read);
    EXPECT_FALSE(read->IsCacheValid());
    // The reader takes the bucket count from the stored record count, here 80, and does not grow
    // step by step from 17.
    EXPECT_EQ(read->GetWorkBucketCount(), 80u) << "sized to the stored count";
    double progress = 0;
    // Upload 1001 comes from FillEveryKind. Its progress is not stored, so the record is found but
    // answers -1.
    EXPECT_TRUE(read->GetUploadProgress(1001, progress));
    EXPECT_EQ(progress, -1.0);

    // Written again, the state leaves its cache out until the next session end.
    bench.state.SetCacheValid(false);
    // With the flag cleared, neither state writes its cache and the bytes agree. The next check
    // shows that the first writing did contain it.
    EXPECT_EQ(Hex(*read), Hex(bench.state));
    EXPECT_NE(to_hex(stored), Hex(bench.state));
    EXPECT_FALSE(read->IsWritePending()) << "reading asks for no store";
}

TEST(DocStateStorage, TheCacheIsWrittenOnlyWhileValid)
{
    CDocState state;
    // The cache has content but is not marked valid, so the bytes must still be those of the empty
    // state.
    state.GetFilterCache().first_marker = 5;
    state.GetCachedEnableWords().document_ids = {3};
    state.GetCachedEnableWords().enable_words = {9};
    EXPECT_EQ(to_hex(object_bytes(state)), kEmptyState);
    state.SetCacheValid(true);
    // The six zero bytes after the version are the two record counts and the counter and count of
    // both iterator kinds. Each cached list starts with its length, so 0103 is one element of
    // value 3.
    EXPECT_EQ(to_hex(object_bytes(state)), std::string("86800406000000000000") + "01" // cache present
                                                                                 "05" // first marker
                                                                                 "00" // second marker
                                                                                 "00" // no folder paths
                                                                                 "00" // no folder filter ids
                                                                                 "00" // no filter entries
                                                                                 "0103" // cached document ids
                                                                                 "0109" // cached enable words
                                                                                 "00"   // no copy jobs
                                                                                 "65");
}

TEST(DocStateStorage, FileNamesAreStoredWithTheirTokenAndTheRestAsSpelt)
{
    DocStateBench bench;
    bench.state.AddWork(0x55, 1, true, "/home/x/work/a\\b.doc", {});
    const std::string stored = "$*work*$\\a\\b.doc";
    // The token has to appear in the bytes as plain text. The backslash inside the file name is
    // kept next to the one that ends the token.
    EXPECT_NE(
        Hex(bench.state).find(to_hex(reinterpret_cast<const std::uint8_t*>(stored.data()), stored.size())),
        std::string::npos);
}

// --- known-answer vectors ---------------------------------------------------------

std::map<std::string, std::function<void(DocStateBench&)>> NamedStates()
{
    // The names tie these states to the cases in the vector file, so a new or renamed entry needs
    // the file rewritten. Three work records instead of 80 keep the file small.
    return {
        {"empty state", [](DocStateBench&) {}},
        {"one record of every kind, cache valid",
         [](DocStateBench& bench) { FillEveryKind(bench.state, bench.folders, 3); }},
    };
}

void WriteVectors()
{
    VectorWriter writer(
        "The document state (class tag 0x10006, version 6) as stored: `stored` is one envelope.\n"
        "Made by doc_state_storage_test.cpp (VC_WRITE_VECTORS=1).");
    // The map is sorted by name, so the cases are written in the same order each time. Each gets
    // its own bench, so nothing carries over between them.
    for (const auto& [name, fill] : NamedStates()) {
        DocStateBench bench;
        fill(bench);
        writer.begin_case(name).bytes("stored", write_front_end_object(bench.state));
    }
    writer.save(vector_file(kVectorFile));
}

TEST(DocStateVectors, EachCaseReadsAndTheStateItNamesWritesItsBytes)
{
    // Writing comes before reading, so the run that rewrites the file also checks it.
    if (writing_vectors())
        WriteVectors();
    const auto named = NamedStates();
    int cases = 0;
    for (const VectorCase& c : read_vector_cases(kVectorFile, {"name", "stored"})) {
        const auto fill = named.find(c.text("name"));
        ASSERT_NE(fill, named.end()) << c.label();
        const std::vector<std::uint8_t> stored = c.bytes("stored");
        DocStateBench bench;
        fill->second(bench);
        // This is the writing direction: the state built by the named function must give exactly
        // the stored bytes. The reading direction follows below.
        EXPECT_EQ(Hex(bench.state), to_hex(stored)) << c.label();

        const auto read = read_front_end_object<CDocState>(stored);
        ASSERT_TRUE(read) << c.label();
        read->SetSessionInfo({bench.harness.engine, bench.folders, bench.checker, bench.harness.prompter});
        ExpectEqualStates(bench.state, *read);
        // The state that was read has no valid cache, so the original must leave its own out too
        // before the bytes can match.
        bench.state.SetCacheValid(false);
        EXPECT_EQ(Hex(*read), Hex(bench.state)) << c.label();
        ++cases;
    }
    // The lookup above catches a case without a named state; the count catches a named state
    // without a case.
    EXPECT_EQ(cases, static_cast<int>(named.size()));
}

// --- refused on reading -------------------------------------------------------------

// Writes a state's fields as a script gives them, under tag 0x10006 and any version.
class ScriptedState : public vellumcrest_serialized_object
{
public:
    using Part = std::function<void(vellumcrest_serializer&)>;

    std::uint32_t stored_version = 6;
    // Each part writes its own stretch of the state. Left as they are, the parts give an empty
    // state like kEmptyState, so a case replaces only what it wants to damage.
    Part works = Count(0);
    Part uploads = Count(0);
    Part iterators = NoneCounted();
    Part downloads = NoneCounted();
    Part cache = [](vellumcrest_serializer& s) {
        bool present = false;
        s.bufferize(present);
    };
    Part jobs = Count(0);

    // Writes the number alone and no records after it. Any count above 0 therefore promises
    // records that are not there.
    static Part Count(std::uint32_t count)
    {
        return [count](vellumcrest_serializer& s) { s.write_varint32(count); };
    }
    // An iterator counter of 0 and no iterators.
    static Part NoneCounted()
    {
        // The id counter is written as a 64-bit number and the count of iterators as a 32-bit one,
        // in that order.
        return [](vellumcrest_serializer& s) {
            s.write_varint64(0);
            s.write_varint32(0);
        };
    }

    // With the tag of CDocState the reader takes these bytes for a document state and runs the
    // real reading code on them.
    std::uint32_t get_class_tag() const override { return CDocState::kClassTag; }
    std::uint32_t get_minimum_class_version() const override { return 1; }
    std::uint32_t get_class_version() const override { return stored_version; }
    // The order has to follow the stored form of CDocState, as there are no field names in the
    // bytes: a part out of place would be read as another one.
    void bufferize(vellumcrest_serializer& s) override
    {
        works(s);
        uploads(s);
        iterators(s);
        downloads(s);
        cache(s);
        jobs(s);
        s.write_varint32(CDocState::kDefaultFilter);
    }
};

// Serves for work and upload records alike, since both are stored in the same layout. The fields
// keep their defaults apart from the id, so an id of 0 is the only thing wrong with the record.
ScriptedState::Part OneRecord(std::int64_t id)
{
    return [id](vellumcrest_serializer& s) {
        s.write_varint32(1);
        CDocState::DocStateInfo record;
        record.object_id = id;
        s.bufferize(record.object_id);
        s.bufferize(record.version);
        s.bufferize(record.file_name);
        // The record has five flags in a row here. One default value is written five times, as
        // only their number matters for the layout.
        for (int flag = 0; flag < 5; ++flag)
            s.bufferize(record.locked);
        s.bufferize(record.checksums);
        s.bufferize(record.file_iterator_id);
        s.bufferize(record.backup_job_id);
        s.bufferize(record.copy_job_id);
    };
}

// The object is passed in as a function so that a case can put an object of another class where
// the iterator belongs. The counter and the count are both 1, and the create settings follow the
// object.
ScriptedState::Part OneIterator(std::int64_t id, std::function<void(vellumcrest_serializer&)> object)
{
    return [id, object](vellumcrest_serializer& s) {
        s.write_varint64(1);
        s.write_varint32(1);
        s.write_varint64(static_cast<std::uint64_t>(id));
        object(s);
        DocumentCreateSettings().Bufferize(s);
    };
}

void AnIterator(vellumcrest_serializer& s)
{
    VellumcrestFileIterator iterator(std::vector<std::string>{}, std::vector<std::string>{"Imports"});
    // The cast makes this go out as a serialized object with its own class tag, which the reader
    // checks.
    s.bufferize(static_cast<vellumcrest_serialized_object&>(iterator));
}

ScriptedState::Part CopyJobs(std::vector<std::int64_t> ids)
{
    return [ids](vellumcrest_serializer& s) {
        s.write_varint32(static_cast<std::uint32_t>(ids.size()));
        // Ids are written as given, repeated or zero, which is what the refusal cases need. The
        // loop works on a copy because the captured list is const inside the lambda.
        for (std::int64_t id : ids) {
            CDocState::CopyJobState job;
            s.bufferize(id);
            s.bufferize(job.master_folder);
            s.bufferize(job.document_index);
            s.bufferize(job.version_index);
            s.bufferize(job.created_document_id);
            DocumentCreateSettings().Bufferize(s);
        }
    };
}

// The number of paths and the list of folder ids are given separately so that they can disagree.
// Two paths with {1100} make a cache to be refused, two with {1100, 1101} one that reads. The
// lambda is mutable because bufferize works on the captured values themselves.
ScriptedState::Part CacheWithPaths(std::int32_t paths, std::vector<std::uint32_t> folder_ids)
{
    return [paths, folder_ids](vellumcrest_serializer& s) mutable {
        bool present = true;
        std::int64_t marker = 0;
        s.bufferize(present);
        s.bufferize(marker);
        // The same zero serves as first and second marker.
        s.bufferize(marker);
        s.bufferize(paths);
        for (std::int32_t i = 0; i < paths; ++i) {
            std::vector<std::string> path{"Projects"};
            s.bufferize(path);
        }
        s.bufferize(folder_ids);
        // No filter entries, then two empty lists for the cached document ids and enable words.
        s.write_varint32(0);
        std::vector<std::int64_t> none;
        s.bufferize(none);
        s.bufferize(none);
    };
}

TEST(DocStateStorage, DamagedStatesAreRefusedAndTheProcessLives)
{
    struct Case
    {
        const char* what;
        std::function<void(ScriptedState&)> damage;
        // Part of the logged reason; null for a state that reads.
        const char* reason;
    };
    // The two controls must read. They show that the scripted layout itself is right, so that a
    // refusal further down comes from the damage. The last case claims 5000 records with only a
    // few bytes behind them, which must be refused.
    const Case cases[] = {
        {"an undamaged state (control)", [](ScriptedState&) {}, nullptr},
        {"an iterator, a copy job and a cache that read (control)",
         [](ScriptedState& s) {
             s.iterators = OneIterator(1, &AnIterator);
             s.jobs = CopyJobs({1, 2});
             s.cache = CacheWithPaths(2, {1100, 1101});
         },
         nullptr},
        {"class version 5", [](ScriptedState& s) { s.stored_version = 5; }, "class version"},
        {"class version 7", [](ScriptedState& s) { s.stored_version = 7; }, "class version"},
        {"a work record of id 0", [](ScriptedState& s) { s.works = OneRecord(0); }, "a record of id 0"},
        {"an upload record of id 0", [](ScriptedState& s) { s.uploads = OneRecord(0); }, "a record of id 0"},
        {"a file iterator of id 0", [](ScriptedState& s) { s.iterators = OneIterator(0, &AnIterator); },
         "a file iterator of id 0"},
        {"a download iterator of id 0",
         [](ScriptedState& s) {
             s.downloads = [](vellumcrest_serializer& w) {
                 w.write_varint64(1);
                 w.write_varint32(1);
                 w.write_varint64(0); // the id
                 w.write_varint32(0); // no documents
             };
         },
         "a download iterator of id 0"},
        {"a copy job of id 0", [](ScriptedState& s) { s.jobs = CopyJobs({0}); }, "a copy job of id 0"},
        {"a copy job twice",
         [](ScriptedState& s) {
             // Both entries are valid by themselves; only the second use of id 3 is wrong.
             s.jobs = CopyJobs({3, 3});
         },
         "a copy job stored twice"},
        {"a folder-id list shorter than the folder paths",
         [](ScriptedState& s) { s.cache = CacheWithPaths(2, {1100}); },
         "folder filter ids and folder paths differ in number"},
        {"an iterator of tag 0x1000F",
         [](ScriptedState& s) {
             // The report is a well-formed object of another class, so only its tag gives it away.
             s.iterators = OneIterator(1, [](vellumcrest_serializer& w) {
                 VellumcrestBackupJobRunReport report;
                 w.bufferize(static_cast<vellumcrest_serialized_object&>(report));
             });
         },
         "invalid class tag"},
        {"a record count beyond the stored bytes",
         [](ScriptedState& s) { s.works = ScriptedState::Count(5000); }, "more records than stored bytes"},
    };
    for (const Case& c : cases) {
        ScriptedState scripted;
        c.damage(scripted);
        // A new capture for each case, started before the read, keeps the lines of earlier cases
        // out of the search.
        LogCapture log;
        const auto read = read_front_end_object<CDocState>(serialize_to_bytes(scripted));
        // A null result is expected exactly when the case names a reason.
        EXPECT_EQ(read == nullptr, c.reason != nullptr) << c.what;
        if (c.reason == nullptr)
            continue;
        const std::vector<std::string> lines = log.messages();
        // Being refused is not enough: the logged reason must match as well, or a case could pass
        // because some other check stopped it.
        EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [&](const std::string& line) {
            return line.find(c.reason) != std::string::npos;
        })) << c.what;
    }
}

} // namespace
} // namespace vc::test::doc_state_storage_test
