// The Folder command: the description document's name, its content and the
// create request that always wipes its temporary file after the upload.
#include "create_fixture.h"
#include "ui/documents/model/document_version_metadata.h"
#include "ui/documents/model/vellumcrest_document.h"

#include <gtest/gtest.h>

#include <unistd.h>

namespace vc::test::create_folder_document_test {
namespace {

using create_fixture::CreateFixture;
using doc_session_fixture::ReadBytes;

// The rule is a suffix check. A folder whose name already ends in the word, in either case shown,
// only gains ".txt", while any other name in the table gains " Folder.txt". "Folders" is the near
// miss: it starts with the word but does not end in it.
TEST(CreateFolderDocument, TheNameFollowsTheFolder)
{
    const std::pair<const char*, const char*> names[] = {
        {"Folder", "Folder.txt"},
        {"My folder", "My folder.txt"},
        {"Folders", "Folders Folder.txt"},
        {"Projects", "Projects Folder.txt"},
    };
    for (const auto& [folder, name] : names)
        EXPECT_EQ(CDocInterface::FolderDocumentName(folder), name) << folder;
}

TEST(CreateFolderDocument, TheTypedTextIsTheContent)
{
    // The empty text is a case of its own: the document must still be made, with a file of 0
    // bytes.
    for (const char* const typed : {"What lives here", ""}) {
        const std::string text = typed;
        SCOPED_TRACE(text.empty() ? "empty" : "typed text");
        CreateFixture f;
        ASSERT_TRUE(f.Begin());
        f.complete = [&text](CreateWizInfo& info) {
            // The last folder names the document, so {"Work", "Projects"} gives "Projects
            // Folder.txt", while the header keeps both folders.
            info.settings->folders = {"Work", "Projects"};
            info.settings->description = text;
            // Status, version description and read receipt are filled in only to show below that
            // none of them reaches the request.
            info.settings->status = "ignored";
            info.settings->first_version_description = "ignored";
            info.settings->request_read_receipt = true;
            info.settings->keep_locked_after_upload = true;
        };

        ASSERT_TRUE(f.doc.CreateFolderDocument());
        EXPECT_EQ(f.seen_mode, kCreateWizNewFolder);
        ASSERT_EQ(f.Queue().Count(), 1u);
        EXPECT_EQ(f.PumpMessages(), 1u);
        const Action& create = f.Queue().At(0);
        ASSERT_EQ(create.file_paths.size(), 1);
        const QString path = create.file_paths[0];
        EXPECT_TRUE(path.endsWith("/Projects Folder.txt"));
        // The text is written outside the work folder, so it cannot be taken for a working copy.
        EXPECT_FALSE(path.startsWith(f.WorkFolder()));
        EXPECT_EQ(ReadBytes(path).toStdString(), text);
        ASSERT_EQ(create.open_handles.size(), 1u);
        // A seek of 0 from the current position moves nothing and returns the offset. It must be
        // 0, or a reader of the handle would miss the start of the text.
        EXPECT_EQ(::lseek(create.open_handles[0], 0, SEEK_CUR), 0);
        EXPECT_EQ(create.start_text, "Creating new document: Projects Folder.txt...");
        EXPECT_EQ(create.completion_text, "Document created");
        EXPECT_TRUE(create.version_flag);
        // The scripted wizard never touches secure_delete_source_files, yet the flag that carries
        // it is set.
        EXPECT_TRUE(create.upload_flag);
        EXPECT_FALSE(create.transfer_flag);
        const CreateObjectEntry& entry = create.create_parameters.at(0);
        const auto* header = dynamic_cast<const VellumcrestDocument*>(entry.header.get());
        ASSERT_NE(header, nullptr);
        EXPECT_EQ(header->GetDocumentName(), "Projects Folder.txt");
        EXPECT_EQ(header->GetPathFolders(), (std::vector<std::string>{"Work", "Projects"}));
        // The typed text goes into the file only; the header gets this fixed sentence whatever was
        // typed.
        EXPECT_EQ(header->GetDescription(), "This document contains a description of this folder.");
        EXPECT_EQ(header->GetStatus(), "");
        const auto* version =
            dynamic_cast<const VellumcrestDocumentVersionMetadata*>(entry.first_version_metadata.get());
        ASSERT_NE(version, nullptr);
        // 15 for "What lives here", 0 for the empty text.
        EXPECT_EQ(version->Size, text.size());
        EXPECT_EQ(version->Description.str(), "");
        EXPECT_EQ(version->ReceiptRequested, 0u);
    }
}

} // namespace
} // namespace vc::test::create_folder_document_test
