/*
 * Feeds the inter-office send of the documents controller with made-up documents and loads the
 * package it produces. A test describes its documents as PackDoc values and passes them to Select,
 * which fills both the selection and the map that the object info callback answers from. Send then
 * runs the controller, which reaches back into the fixture through two callbacks: one reports the
 * documents, the other writes their files and records the request. Load reads the result
 * afterwards. A session has to be started before Send, for example with BeginOffline.
 */
#pragma once
// The sender of an inter-office package on the shell harness: documents
// whose versions, signatures, private data and download state the test
// sets, a reconstruction that writes "version <n> of <id>" to each file
// (making its folders, as the file stream does for secure folders), and the
// package folder read back as the receiving side reads it.
#include "../controller/work_with_fixture.h"
#include "ui/documents/inter_office/vellumcrest_inter_office_documents.h"
#include "ui/documents/model/document_metadata.h"
#include "ui/documents/model/document_private_data.h"
#include "ui/documents/model/document_version_metadata.h"

#include <QDir>
#include <QFileInfo>

#include <map>
#include <optional>

namespace vc::test::copy_package_fixture {

using work_with_fixture::ReadBytes;
using work_with_fixture::WriteBytes;
using work_with_fixture::WrittenContent;

// One version as the info callback reports it. A parent of 0 stands for no parent, as in the first
// version of a document.
struct PackVersion
{
    std::uint32_t id = 1;
    bool complete = true;
    std::uint32_t parent = 0;
    std::string description = "Draft";
};

// What get_object_info reports of one document.
struct PackDoc
{
    std::string name = "Plan.odt";
    std::vector<std::string> folders = {"Projects"};
    std::string description = "The plan";
    // By default version 2 is complete and descends from version 1, which makes it both the
    // current and the last complete version.
    std::vector<PackVersion> versions = {{1}, {2, true, 1}};
    // Bytes of complete versions not stored here.
    std::uint64_t missing = 0;
    std::string last_creator = "bob";
    // Unset: the user keeps no private data for the document.
    std::optional<std::int32_t> last_read = 0;
    std::string share_list_modifier = "bob";
    std::uint32_t share_list_stamp = 5;
    // Equal to the stamp by default. It travels in the private data, so a document with last_read
    // unset does not report it either.
    std::uint32_t share_list_seen = 5;
};

inline vellumcrest_digital_signature Signature(const std::string& user, std::int64_t time)
{
    vellumcrest_digital_signature signature;
    signature.is_set = true;
    signature.signer_user_name = user;
    signature.time = time;
    return signature;
}

// Who signed what in every fixture document.
inline const vellumcrest_digital_signature kHeaderSignature = Signature("hanna", 1'700'000'000);
// Each kind of signature has its own signer and a time 100'000 seconds after the one before, so a
// signature copied into the wrong place shows up in a comparison.
inline const vellumcrest_digital_signature kShareListSignature = Signature("sam", 1'700'100'000);
inline const vellumcrest_digital_signature kDatastreamSignature = Signature("dora", 1'700'200'000);
inline const vellumcrest_digital_signature kVersionMetadataSignature = Signature("mia", 1'700'300'000);

// The names come in the order in which the entry holds its versions, so a test can compare the
// whole list at once.
inline std::vector<std::string> Names(const VellumcrestInterOfficeDocument& entry)
{
    std::vector<std::string> names;
    for (std::size_t k = 0; k < entry.GetDocumentVersionCount(); ++k)
        names.push_back(entry.GetDocumentVersionFilename(k));
    return names;
}

// Adds package documents to the work-with fixture. The write_ switches and needs_download choose
// how the reconstruction ends, and are read when it runs, so they must be set before Send.
class PackageFixture : public work_with_fixture::WorkWithFixture
{
public:
    PackageFixture()
    {
        QDir().mkpath(folder);
        // Both callbacks capture this and read the members at call time. The fixture must
        // therefore stay at its address, while documents may still be changed after construction.
        harness.engine.script.object_info = [this](std::int64_t id, std::uint32_t flags,
                                                   vellumcrest_object_info& info) {
            const auto found = pack_docs.find(id);
            // An id that was never selected counts as unknown, and its flags are not recorded in
            // fetch_masks.
            if (found == pack_docs.end())
                return false;
            fetch_masks.push_back(flags);
            Fill(found->second, flags, info);
            return true;
        };
        // The reconstruction makes the missing folders, as the file stream
        // does for secure folders.
        dialogs.reconstruction = [this](const ReconstructionRequest& request,
                                        ReconstructionOutcome& outcome) {
            requests.push_back({request.object_ids, request.version_ids, request.file_paths});
            with_metadata = request.with_metadata;
            secure_folders = request.secure_folders;
            display_names = request.display_names ? *request.display_names : std::vector<std::string>{};
            // The one switch applies to every document of the request, with one entry for each
            // object id.
            outcome.needs_download.assign(request.object_ids.size(), needs_download);
            outcome.cancelled = write_cancelled;
            // Any one of the three switches is enough to make the outcome a failure.
            outcome.success = !write_cancelled && !needs_download && !write_fails;
            // The files are written whatever the outcome says, so a cancelled or failed run also
            // leaves files behind.
            for (std::size_t i = 0; i < request.object_ids.size(); ++i) {
                const QString path = QString::fromStdString(request.file_paths[i]);
                // A file cannot be created in a folder that does not exist, so the parent is made
                // first.
                QDir().mkpath(QFileInfo(path).path());
                WriteBytes(path, WrittenContent(request.object_ids[i], request.version_ids[i]));
            }
            // The call itself reports success even for a failed run; cancellation and failure
            // travel in the outcome alone.
            return vc::shell::kResultOk;
        };
    }

    // The order matters, and each step runs only if the one before it succeeded: the harness, then
    // central, then the documents controller.
    bool BeginOffline() { return harness.StartOffline() && central->Start({}) && doc.Start({}); }
    std::string User() const { return doc.GetCurrentUserName().toStdString(); }
    // The documents as selected rows, in this order.
    void Select(const std::vector<std::pair<std::int64_t, PackDoc>>& docs)
    {
        // Only the selection starts afresh. Documents from an earlier Select stay in pack_docs and
        // are still reported when asked for by id.
        pane.selected.clear();
        for (const auto& [id, document] : docs) {
            pack_docs[id] = document;
            pane.selected.push_back(id);
        }
    }
    bool Send(bool& done)
    {
        // A test may have changed the folder since the constructor made one; mkpath also succeeds
        // when the folder is already there.
        QDir().mkpath(folder);
        return doc.DoInterOfficeCopySend(0, folder, done);
    }
    // The package as the receiving side loads it, or null.
    std::unique_ptr<VellumcrestInterOfficeDocuments> Load() const
    {
        std::unique_ptr<VellumcrestInterOfficeDocuments> package;
        VellumcrestInterOfficeDocuments::LoadFromFile(folder.toStdString(), package);
        return package;
    }
    bool PackageWritten() const { return QFile::exists(folder + "documents.dat"); }

    // Where the package goes (made by the fixture; a test may name another).
    QString folder = harness.data_folder.path() + QStringLiteral("/package");
    std::map<std::int64_t, PackDoc> pack_docs;
    // One entry for each successful info request, in call order, so a test can check which parts
    // were fetched.
    std::vector<std::uint32_t> fetch_masks;
    // This and the next two members describe the latest reconstruction only, as each request
    // overwrites them.
    bool with_metadata = false;
    bool secure_folders = false;
    std::vector<std::string> display_names;

private:
    // Turns a PackDoc into the engine's answer. The flags decide which objects and lists are
    // attached, while the version numbers, sizes and the first two signatures are filled in for
    // any flags.
    void Fill(const PackDoc& pack, std::uint32_t flags, vellumcrest_object_info& info) const
    {
        // The requested flags are echoed in full, even when the private data stays null because
        // last_read is unset.
        info.presence_flags = flags;
        // The last complete entry in list order wins, and 0 means there is none. For versions 1
        // (complete) and 2 (incomplete) this gives 1, while the current version is 2 and
        // has_incomplete_version is true.
        std::uint32_t last_complete = 0;
        for (const PackVersion& version : pack.versions) {
            if (version.complete)
                last_complete = version.id;
        }
        info.last_complete_version_id = last_complete;
        info.last_complete_version_creator_name = pack.last_creator;
        info.current_version_id = pack.versions.empty() ? 0 : pack.versions.back().id;
        info.has_incomplete_version = !pack.versions.empty() && !pack.versions.back().complete;
        // Missing bytes put the synchronized version one behind. With the default versions and
        // missing = 500, the last complete version is 2, the synchronized one 1, the
        // unsynchronized size 500 and the total size 600.
        info.last_synchronized_version_id = pack.missing != 0 ? last_complete - 1 : last_complete;
        info.unsynchronized_versions_size = pack.missing;
        info.is_unsynchronized = pack.missing != 0;
        info.versions_size = pack.missing + 100;
        if ((flags & vellumcrest_object_info::kHeaderObject) != 0) {
            auto header = std::make_unique<VellumcrestDocument>();
            header->SetDocumentName(pack.name);
            header->SetPathFolders(pack.folders);
            header->SetDescription(pack.description);
            info.header_object = std::move(header);
        }
        if ((flags & vellumcrest_object_info::kMetadataObject) != 0)
            info.metadata_object = std::make_unique<VellumcrestDocumentMetadata>();
        if ((flags & vellumcrest_object_info::kShareList) != 0) {
            info.share_list_timestamp = pack.share_list_stamp;
            info.share_list_modifier_name = pack.share_list_modifier;
        }
        info.header_signature = kHeaderSignature;
        info.share_list_signature = kShareListSignature;
        // Asking for private data is not enough: an unset last_read leaves the pointer null, which
        // a caller must tell apart from a last read version of 0.
        if ((flags & vellumcrest_object_info::kPrivateData) != 0 && pack.last_read) {
            auto data = std::make_unique<VellumcrestDocumentPrivateData>();
            data->LastReadVersion = *pack.last_read;
            data->ShareListSeen = pack.share_list_seen;
            info.private_data_object = std::move(data);
        }
        // The version list is filled last, so this early return skips nothing else.
        if ((flags & vellumcrest_object_info::kVersions) == 0)
            return;
        for (const PackVersion& version : pack.versions) {
            auto entry = new vellumcrest_object_version_info;
            entry->version_id = version.id;
            entry->complete = version.complete;
            entry->parent_version_id = version.parent;
            auto metadata = std::make_unique<VellumcrestDocumentVersionMetadata>();
            metadata->Description = version.description;
            // Every version asks for a receipt; PackVersion has no field to change that.
            metadata->ReceiptRequested = 1;
            entry->metadata_object = std::move(metadata);
            entry->datastream_signature = kDatastreamSignature;
            entry->metadata_signature = kVersionMetadataSignature;
            info.versions.Add(entry);
        }
    }
};

} // namespace vc::test::copy_package_fixture
