/*
 * Checks that a record begins without a number or holders, that a copy takes over neither, and
 * that a record may not be destroyed while held or have its count lowered below 0.
 */
#include "engine/objects/records/vellumcrest_record.h"
#include "support/fatal_cases.h"

#include <gtest/gtest.h>

namespace {

struct Record : vellumcrest_record
{
};

} // namespace

TEST(Record, StartsUnstoredAndUnheldAndACopyIsANewRecord)
{
    Record record;
    EXPECT_EQ(record.get_record_number(), 0x80000000u);
    EXPECT_FALSE(record.is_stored());
    EXPECT_EQ(record.get_reference_count(), 0);

    record.set_record_number(7);
    record.increment_reference_count();
    const Record copy(record);
    EXPECT_FALSE(copy.is_stored());
    EXPECT_EQ(copy.get_reference_count(), 0);
    // The count is 1 here, and destroying a held record is fatal, so it must return to 0 before
    // the test ends.
    record.decrement_reference_count();
}

TEST(RecordDeathTest, LosingTrackOfAHolderIsFatal)
{
    static const vc::test::FatalCase kCases[] = {
        {"destroyed while held",
         [] {
             auto* record = new Record;
             record->increment_reference_count();
             delete record;
         },
         "vellumcrest_record::~vellumcrest_record"},
        {"count lowered below 0", [] { Record().decrement_reference_count(); },
         "vellumcrest_record::decrement_reference_count"},
    };
    vc::test::expect_fatal_cases(kCases);
}
