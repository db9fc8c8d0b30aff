/*
 * Checks the lifetime rules of vc::handle_table with a record type that writes its closing and
 * deletion to a journal. The tests add records, take and release references by hand, and compare
 * the journal text, so the order of closing and deleting is checked exactly. The journal must
 * outlive the table, because record destructors still write to it. Misuse of a count or of a
 * foreign record must end the process.
 */
#include "engine/crypto/manager/vellumcrest_crypto_handle_table.h"
#include "support/fatal_cases.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// A record that writes what happens to it into a shared journal.
struct JournalRecord
{
    JournalRecord(std::vector<std::string>* journal, std::string name)
        : journal(journal), name(std::move(name))
    {}
    ~JournalRecord() { journal->push_back("delete " + name); }
    std::vector<std::string>* journal;
    std::string name;
    std::int32_t session_id = -1;
    // Starts at a value other than 0 to show that add resets the count.
    std::int32_t reference_count = 7;
};

using table = vc::handle_table<JournalRecord>;

// Closing notes the table size, to show that a record is closed while listed.
auto journal_close(const table& records)
{
    // The closure holds the table by reference, so it must not outlive it.
    return [&records](JournalRecord* record) {
        record->journal->push_back("close " + record->name + " of " + std::to_string(records.size()));
    };
}

} // namespace

TEST(CryptoHandleTable, ARecordIsClosedWhileListedAndDeletedWhenItsLastHandleLetsGo)
{
    std::vector<std::string> journal;
    table records;
    JournalRecord* first = records.add(std::make_unique<JournalRecord>(&journal, "first"), 42);
    JournalRecord* second = records.add(std::make_unique<JournalRecord>(&journal, "second"), 42);
    EXPECT_EQ(first->session_id, 42);
    EXPECT_EQ(first->reference_count, 0);
    table::add_reference(first);
    table::add_reference(first);
    table::add_reference(second);

    // The count goes from 2 to 1, so nothing is closed yet.
    records.remove_reference(first, "test::remove", journal_close(records));
    EXPECT_TRUE(journal.empty());
    records.remove_reference(first, "test::remove", journal_close(records));
    EXPECT_EQ(journal, (std::vector<std::string>{"close first of 2", "delete first"}));
    EXPECT_EQ(records.size(), 1u);

    journal.clear();
    // This record has a count of 0 and the second has 1. close_all must treat both alike.
    records.add(std::make_unique<JournalRecord>(&journal, "third"), 42);
    records.close_all(journal_close(records));
    // Every record is closed, whatever its count, before any is deleted.
    EXPECT_EQ(journal, (std::vector<std::string>{"close second of 2", "close third of 2", "delete second",
                                                 "delete third"}));
    EXPECT_EQ(records.size(), 0u);
}

TEST(CryptoHandleTableDeath, ACountBelowOneOrAForeignRecordIsFatal)
{
    const vc::test::FatalCase cases[] = {
        {"release without a handle",
         [] {
             std::vector<std::string> journal;
             table records;
             JournalRecord* record = records.add(std::make_unique<JournalRecord>(&journal, "r"), 1);
             // add leaves the count at 0, so there is no reference to give back.
             records.remove_reference(record, "test::release_below_one", [](JournalRecord*) {});
         },
         "test::release_below_one"},
        {"release of a record the table does not hold",
         [] {
             std::vector<std::string> journal;
             table records;
             JournalRecord foreign(&journal, "foreign");
             // With a count of 1 the record passes the count check, so the failure must come from
             // the table not holding it.
             foreign.reference_count = 1;
             records.remove_reference(&foreign, "test::release_foreign", [](JournalRecord*) {});
         },
         "test::release_foreign"},
    };
    vc::test::expect_fatal_cases(cases);
}
