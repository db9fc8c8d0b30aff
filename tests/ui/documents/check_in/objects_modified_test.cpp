// Completed version changes: a created version registers the pending upload
// of the check-in from its request, a roll-back replaces the read-only copy.
#include "check_in_fixture.h"

#include <gtest/gtest.h>

namespace vc::test::objects_modified_test {
namespace {

using check_in_fixture::CheckInFixture;

TEST(ObjectsModified, ACreatedVersionRegistersThePendingUploadWithTheRequestsFlags)
{
    for (const bool keep_locked : {false, true}) {
        SCOPED_TRACE(keep_locked);
        CheckInFixture f;
        ASSERT_TRUE(f.Begin());
        const QString work = f.CheckedOut(2, "Budget.odt", "edited budget");
        Action created;
        created.SetCreateVersion(7, 1, 2, 11, 1, 0, nullptr, nullptr, true);
        created.version_numbers = {5};
        created.file_paths = QStringList{work};
        created.version_flag = keep_locked;
        created.upload_flag = !keep_locked;
        f.doc.ServerResponseObjectsModified(created);

        CDocState::UploadInfo upload;
        ASSERT_TRUE(f.doc.GetStateObject().GetUploadInfo(2, upload));
        EXPECT_EQ(upload.version, 5u);
        EXPECT_EQ(QString::fromStdString(upload.source_file), work);
        EXPECT_EQ(upload.keep_locked_after_upload, keep_locked);
        EXPECT_EQ(upload.secure_delete_after_upload, !keep_locked);
        EXPECT_FALSE(upload.third_upload_option);
        EXPECT_TRUE(upload.active);
        // The work file stays checked out while it uploads.
        EXPECT_TRUE(f.HasLockedWork(2));
    }
}

} // namespace
} // namespace vc::test::objects_modified_test
