// The package one client prepares is what another client's copy job reads:
// the sender's folder handed straight to the receiving side, whose first
// step creates the first document from the first version file with the
// provenance the sender wrote.
#include "../commands/copy_package_fixture.h"
#include "copy_job_fixture.h"
#include "ui/documents/controller/doc_interface.h"

#include <gtest/gtest.h>

namespace vc::test::copy_package_round_trip_test {
namespace {

using copy_package_fixture::kDatastreamSignature;
using copy_package_fixture::kHeaderSignature;
using copy_package_fixture::kShareListSignature;
using copy_package_fixture::kVersionMetadataSignature;
using copy_package_fixture::PackageFixture;
using copy_package_fixture::PackDoc;
using copy_package_fixture::PackVersion;

// The action type a copy job queues to create a document; both tests look it up in the receiver's
// queue.
constexpr int kCreateRequest = 9;

// Sender and receiver share nothing but the folder: the sender writes its package there, and what
// the receiver queues is then compared with the sender's names, signatures and bytes.
TEST(InterOfficeCopyRoundTrip, TheReceiverCreatesTheSendersDocumentsFromTheirVersionFiles)
{
    copy_job_fixture::CopyJobFixture receiver;
    ASSERT_TRUE(receiver.BeginImport());
    PackageFixture sender;
    ASSERT_TRUE(sender.Begin());
    // Has to be set before Send, so that the package lands in the receiver's folder and no
    // hand-over is needed between the two.
    sender.folder = receiver.PackageFolder();
    sender.Select({{1, {.name = "Plan.odt", .description = "The plan", .versions = {{1}, {2, true, 1}, {3}}}},
                   {2, {.name = "Notes.txt", .description = "", .versions = {{1, true, 0, ""}}}}});

    bool done = false;
    sender.Send(done);
    ASSERT_TRUE(done);

    EXPECT_TRUE(receiver.doc.ReceiveInterOfficeCopy(receiver.PackageFolder()));

    const Action* create = receiver.FirstOfType(kCreateRequest);
    ASSERT_NE(create, nullptr);
    ASSERT_EQ(create->create_parameters.size(), 1u);
    const CreateObjectEntry& record = create->create_parameters[0];
    const auto* header = dynamic_cast<const VellumcrestDocument*>(record.header.get());
    ASSERT_NE(header, nullptr);
    EXPECT_EQ(header->GetDocumentName(), "Plan.odt");
    // The sender's own description comes first, then an empty line, then one line for each
    // signature with its user and date. The version's description below is built the same way.
    EXPECT_EQ(header->GetDescription(),
              "The plan\r\n\r\nOriginal metadata last modified: hanna, " + kHeaderSignature.get_date_text() +
                  "\r\nOriginal share list last modified: sam, " + kShareListSignature.get_date_text());
    const auto* first =
        dynamic_cast<const VellumcrestDocumentVersionMetadata*>(record.first_version_metadata.get());
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->Description.str(), "Draft\r\n\r\nOriginal version created: dora, " +
                                            kDatastreamSignature.get_date_text() +
                                            "\r\nOriginal version metadata last modified: mia, " +
                                            kVersionMetadataSignature.get_date_text());
    EXPECT_EQ(first->ReceiptRequested, 0u);
    // The first version's file as the sender wrote it, with more to follow.
    ASSERT_EQ(create->file_paths.size(), 1u);
    // Version files are numbered from 1 and lie two folders deep, so the first document's first
    // version is 00/00/00000001.
    EXPECT_EQ(create->file_paths[0], receiver.PackageFolder() + "00/00/00000001");
    EXPECT_EQ(work_with_fixture::ReadBytes(create->file_paths[0]), work_with_fixture::WrittenContent(1, 1));
    // Two more versions of Plan.odt follow this create, so the flag is set.
    EXPECT_TRUE(create->version_flag);
}

TEST(InterOfficeCopyRoundTrip, ADocumentWithoutVersionsStaysWithTheSenderAndTheRestArrives)
{
    copy_job_fixture::CopyJobFixture receiver;
    ASSERT_TRUE(receiver.BeginImport());
    PackageFixture sender;
    ASSERT_TRUE(sender.Begin());
    sender.folder = receiver.PackageFolder();
    // The document without versions is selected first, so a gap in the count or in the file
    // numbers would show in the one behind it.
    sender.Select(
        {{1, {.name = "Empty.odt", .versions = {}}}, {2, {.name = "Notes.txt", .versions = {{1}}}}});

    bool done = false;
    sender.Send(done);
    ASSERT_TRUE(done);
    EXPECT_TRUE(sender.StatusShown("Document is incomplete and will be skipped: Empty.odt"));

    EXPECT_TRUE(receiver.doc.ReceiveInterOfficeCopy(receiver.PackageFolder()));

    // The count is taken from the package and not from the selection: two documents were selected,
    // and the receiver sees "1 of 1".
    EXPECT_EQ(receiver.CreateTexts(), std::vector<QString>{"Creating document: Notes.txt (1 of 1)..."});
    const Action* create = receiver.FirstOfType(kCreateRequest);
    ASSERT_NE(create, nullptr);
    ASSERT_EQ(create->file_paths.size(), 1u);
    EXPECT_EQ(create->file_paths[0], receiver.PackageFolder() + "00/00/00000001");
    // The content is that of document 2, version 1, while the file has number 1: the skipped
    // document used up no file number.
    EXPECT_EQ(work_with_fixture::ReadBytes(create->file_paths[0]), work_with_fixture::WrittenContent(2, 1));
    // Notes.txt has a single version, so nothing follows its create.
    EXPECT_FALSE(create->version_flag);
}

} // namespace
} // namespace vc::test::copy_package_round_trip_test
