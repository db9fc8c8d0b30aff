// The two kinds of step of a copy job: the create request that makes an
// entry's document with its first version, and the create-version and upload
// pair of each later version. An entry whose document exists already only
// brings its private data over; it is never overwritten.
#include "engine/foundation/utilities/vellumcrest_utilities_format.h"
#include "engine/objects/snapshots/vellumcrest_object_info.h"
#include "engine/objects/users/vellumcrest_user_info.h"
#include "engine/storage/streams/vellumcrest_data_streams_file_input.h"
#include "ui/documents/inter_office/copy_job_run.h"
#include "ui/documents/inter_office/office_user_names.h"
#include "ui/documents/inter_office/vellumcrest_inter_office_documents.h"
#include "ui/documents/model/document_metadata.h"
#include "ui/documents/model/document_private_data_changes.h"
#include "ui/documents/model/document_version_metadata.h"
#include "ui/documents/model/vellumcrest_document.h"
#include "ui/documents/state/document_create_settings.h"
#include "ui/documents/transfers/chunk_bytes.h"
#include "ui/shell/actions/action.h"
#include "ui/shell/actions/action_pump.h"
#include "ui/shell/central/central_interface.h"
#include "ui/shell/ports/engine_port.h"
#include "ui/shell/ports/main_frame_port.h"

namespace {

// Matched against the tail of a folder name, case included, so whatever stands before the
// apostrophe plays no part in the decision.
constexpr const char* kUsersOwnFolderEnding = "'s documents";
constexpr std::uint32_t kCopyCreateNumericField = 1;
constexpr std::int32_t kCopyCreateFirstVersion = 1;

QString CopyNumberText(std::int64_t value)
{
    return QString::fromStdString(NumberFormat(value));
}

// The length test must come first: the sizes are unsigned, so a text shorter than the ending would
// wrap the start position. For "amy's documents" (15 characters) and the 12-character ending, the
// comparison starts at 3.
bool EndsWithText(const std::string& text, const std::string& ending)
{
    return text.size() >= ending.size() &&
           text.compare(text.size() - ending.size(), ending.size(), ending) == 0;
}

} // namespace

// With settings folders "Projects" and an entry in "amy's documents", "Drafts", the result is
// "Projects", the users' folder, "amy's documents", "Drafts". The lookup and the create must both
// use this one list, or the job would look for the document in one place and make it in another.
bool CDocInterface::CopyJobRun::TargetFolders(std::vector<std::string>& folders) const
{
    const std::vector<std::string> own =
        package_->Get(static_cast<std::size_t>(d_)).GetDocument().GetPathFolders();
    // Tested before the output is touched, so the caller's list is unchanged when this returns
    // false.
    if (own.empty())
        return false;
    folders = settings_->folders;
    if (EndsWithText(own.front(), kUsersOwnFolderEnding)) {
        QStringList users_folder;
        doc_.GetUsersDocumentsFolder(users_folder);
        folders.push_back(users_folder.front().toStdString());
    }
    folders.insert(folders.end(), own.begin(), own.end());
    return true;
}

// Tells "no such document" from "could not find out": true with id 0 means that nothing matched,
// false means that the engine failed to build or look up the id. CreateStep stops the job on
// false, since taking a failed lookup for a free name could queue a needless create.
bool CDocInterface::CopyJobRun::FindDocument(const std::vector<std::string>& folders, std::int64_t& id,
                                             vellumcrest_object_unique_id* unique_id) const
{
    const std::string name = package_->Get(static_cast<std::size_t>(d_)).GetDocument().GetDocumentName();
    std::vector<std::string> parts;
    VellumcrestDocument::BuildUniqueIDFolders(name, folders, parts);
    vellumcrest_object_unique_id made;
    id = 0;
    if (!doc_.ports_.engine.make_object_unique_id(made, parts) ||
        !doc_.ports_.engine.fetch_matching_object_unique_id(made, id))
        return false;
    // Written only on success; CreateStep puts this same id into its create record, so the id that
    // was looked up is the id that is created.
    if (unique_id != nullptr)
        *unique_id = made;
    return true;
}

// The file is opened from the package folder and the entry's stored file name; the full path is
// built for the status texts and for the caller, who puts it into the queued action. Each failure
// reports its own status here, so callers skip the entry without adding one.
bool CDocInterface::CopyJobRun::OpenVersionFile(vc::platform::File& file, QString& path)
{
    const VellumcrestInterOfficeDocument& entry = package_->Get(static_cast<std::size_t>(d_));
    path = VersionPath(d_, v_);
    // Held in a local because the status texts below take a raw pointer into these bytes.
    const QByteArray shown = path.toUtf8();
    switch (OpenPackageVersionFile(folder_, entry.GetDocumentVersionFilename(static_cast<std::size_t>(v_)),
                                   file)) {
    case PackageFileOpen::kOpened:
        return true;
    case PackageFileOpen::kNotFound:
        Status(QString::asprintf("Copy error: file not found: %s", shown.constData()));
        return false;
    case PackageFileOpen::kAccessDenied:
        Status(QString::asprintf("Copy error: file access denied: %s", shown.constData()));
        return false;
    case PackageFileOpen::kUnusable:
        break;
    }
    Status(QString::asprintf("Copy error: unable to open file: %s", shown.constData()));
    return false;
}

// Makes the entry's document with version v_ as its first. The folder, lookup, file and user
// checks come before the first Take call, because those calls move parts out of the package entry:
// leaving earlier keeps the entry whole for another try.
CDocInterface::CopyJobRun::Outcome CDocInterface::CopyJobRun::CreateStep()
{
    // A package from another sender may hold a document without versions:
    // there is no first version to make it from.
    if (VersionCount(d_) == 0) {
        Status(QStringLiteral("Copy error: bad document state (no versions), skipping"));
        return Outcome::kSkip;
    }
    std::vector<std::string> folders;
    if (!TargetFolders(folders)) {
        Status(QStringLiteral("Copy error: bad document state (no folders), skipping"));
        return Outcome::kSkip;
    }
    std::int64_t existing = 0;
    vellumcrest_object_unique_id unique_id;
    if (!FindDocument(folders, existing, &unique_id))
        return Outcome::kStop;
    if (existing != 0)
        return QueueExistingDocument(existing);

    vc::platform::File file;
    QString path;
    if (!OpenVersionFile(file, path))
        return Outcome::kSkip;
    std::unique_ptr<vellumcrest_user_info> users;
    if (!doc_.ports_.engine.get_local_users_info(users) || users == nullptr)
        return Outcome::kStop;
    const OfficeUserNames names(*users, doc_.ports_.central.GetOfficeOptions().GetKeyExpiryMonths());
    const std::string user = doc_.GetCurrentUserName().toStdString();
    VellumcrestInterOfficeDocument& entry = package_->Get(static_cast<std::size_t>(d_));
    const std::int32_t versions = VersionCount(d_);

    CreateObjectEntry record;
    record.fields.user_directory_timestamp = static_cast<std::int64_t>(settings_->users_stamp);
    record.fields.unique_id = unique_id;
    record.fields.object_kind = static_cast<std::uint32_t>(kCopyDocumentKind);
    // The lookup above and the create are separate moments, so the same document may appear
    // between them. With the check left on, such a create can be refused as a duplicate, and
    // VersionStep then finds no document id and skips.
    record.fields.skip_unique_id_check = false;
    // VersionStep refuses a document without a local lock, so the lock has to be there from the
    // creation on.
    record.fields.lock_after_creation = true;
    record.fields.first_version_value = kCopyCreateNumericField;
    std::unique_ptr<VellumcrestDocument> header = entry.TakeDocument();
    header->SetPathFolders(folders);
    // Copied out now because the header moves into the record before the start text is put
    // together.
    const QByteArray name = QString::fromStdString(header->GetDocumentName()).toUtf8();
    std::unique_ptr<VellumcrestDocumentMetadata> metadata = entry.TakeDocumentMetadata();
    // The metadata gets a plain pointer to the header. Moving the owning pointer into the record
    // leaves the header at the same address, and both travel in the same record.
    metadata->SetHeader(header.get());
    names.CleanNotesAndTasks(*metadata, user);

    // The chosen list first (without the names the wizard showed as
    // differing), then the entry's own words for names known here, and the
    // receiving user always with every right.
    vellumcrest_object_share_list& share_list = record.fields.share_list;
    share_list.update_from(settings_->share_list);
    const vellumcrest_object_share_list& own = entry.GetShareList();
    // Entries with negative permissions are passed over, as are names not valid in this office; an
    // entry with permissions 0 and a valid name is still copied.
    for (int i = 0; i < own.get_entry_count(); ++i) {
        const auto& own_entry = own.get_entry(i);
        if (own_entry.get_permissions() >= 0 && names.IsValidHere(own_entry.get_name()))
            share_list.set_share(own_entry.get_name(), own_entry.get_permissions());
    }
    // Set last, after both lists have been merged, so the full share is not followed by an entry
    // for the same user from either of them.
    share_list.set_full_share(user);

    record.header = std::move(header);
    record.metadata = std::move(metadata);
    record.first_version_metadata = entry.TakeDocumentVersion(static_cast<std::size_t>(v_));
    record.private_data = entry.TakeDocumentPrivateData();
    users.reset();

    auto action = std::make_unique<Action>();
    // The action takes over the open handle; without the release, the local File would still own
    // it when this function returns.
    action->open_handles.push_back(file.release());
    std::vector<CreateObjectEntry> records;
    records.push_back(std::move(record));
    action->SetCreateObjects(0, kCopyDocumentKind, std::move(records), false);
    action->start_text = QString::asprintf("Creating document: %s (%s of %s)...", name.constData(),
                                           qUtf8Printable(CopyNumberText(d_ + 1)),
                                           qUtf8Printable(CopyNumberText(EntryCount())));
    action->file_paths.append(path);
    action->version_numbers.push_back(kCopyCreateFirstVersion);
    // True while later versions remain: with three versions, v_ 0 gives 0 < 2 and true; with a
    // single version, 0 < 0 and false. VersionStep makes the same test for its lock flag.
    action->version_flag = v_ < versions - 1;
    action->upload_flag = true;
    action->transfer_flag = false;
    action->copy_job_id = job_id_;
    if (!doc_.ports_.central.Pump().EnqueueAction(std::move(action), true))
        return Outcome::kStop;
    return Outcome::kQueued;
}

// Brings over only the private data, as a copy, so the package entry keeps its own. The entry's
// versions are not sent, and the job position moves to the next entry here.
CDocInterface::CopyJobRun::Outcome CDocInterface::CopyJobRun::QueueExistingDocument(std::int64_t id)
{
    const VellumcrestInterOfficeDocument& entry = package_->Get(static_cast<std::size_t>(d_));
    auto change = std::make_unique<VellumcrestDocumentPrivateDataChanges>();
    change->CopyFrom(entry.GetDocumentPrivateData());
    std::vector<std::unique_ptr<PrivateDataChange>> changes;
    changes.push_back(std::move(change));

    vc::shell::ActionPump& pump = doc_.ports_.central.Pump();
    // One owner id is shared by the update and the copy step queued after it, which marks the two
    // as belonging together.
    const std::uint32_t owner = pump.NewOwnerID();
    auto update = std::make_unique<Action>();
    update->SetPrivateData(owner, kCopyDocumentKind, {id}, std::move(changes));
    update->copy_job_id = job_id_;
    update->start_text = QString::asprintf("Document exists, updating private data (document %s of %s)...",
                                           qUtf8Printable(CopyNumberText(d_ + 1)),
                                           qUtf8Printable(CopyNumberText(EntryCount())));
    update->completion_text = QStringLiteral("Private data update complete");
    auto next = std::make_unique<Action>();
    next->type = kCopyNextFileStep;
    next->object_kind = kCopyDocumentKind;
    next->owner_id = owner;
    next->copy_job_id = job_id_;
    // The update goes first, and if it is refused the copy step is not queued. The position
    // changes only after both were accepted, so a stop leaves d_ and v_ as they were.
    if (!pump.EnqueueAction(std::move(update), true) || !pump.EnqueueAction(std::move(next), true))
        return Outcome::kStop;
    // For the third of five documents d_ goes from 2 to 3, and v_ returns to -1, before the first
    // version. The start text above had to be made first, as it counts from the old d_.
    d_ += 1;
    v_ = -1;
    return Outcome::kQueued;
}

// Adds version v_ to the document made by an earlier create step. The document's state is fetched
// anew each time, since the lock, the previous upload or the local copy may have changed since the
// last step.
CDocInterface::CopyJobRun::Outcome CDocInterface::CopyJobRun::VersionStep()
{
    // No document: its create was refused as a duplicate of a document made
    // elsewhere meanwhile, which must not receive this entry's versions.
    if (document_id_ == 0) {
        Status(QStringLiteral("Copy error: document does not exist, skipping"));
        return Outcome::kSkip;
    }
    vellumcrest_object_info info;
    if (!doc_.FetchObjectInfo(info, true, document_id_,
                              vellumcrest_object_info::kLock | vellumcrest_object_info::kVersionSummary)) {
        // A failed fetch means a missing document only while the session is up. When the session
        // has ended, the job stops at its position instead of giving up the entry.
        if (!doc_.IsSessionUp())
            return Outcome::kStop;
        Status(QStringLiteral("Copy error: document does not exist, skipping"));
        return Outcome::kSkip;
    }
    const char* reason = nullptr;
    // Tested in this order and only the first reason is shown: a document that is neither locked
    // here nor complete is reported as "no local lock".
    if (!info.get_is_locked_locally())
        reason = "no local lock";
    else if (info.get_has_incomplete_version())
        reason = "previous version is not complete";
    else if (info.get_is_unsynchronized())
        reason = "not downloaded";
    if (reason != nullptr) {
        Status(QString::asprintf("Copy error: bad document state (%s), skipping", reason));
        return Outcome::kSkip;
    }
    vc::platform::File file;
    QString path;
    if (!OpenVersionFile(file, path))
        return Outcome::kSkip;

    VellumcrestInterOfficeDocument& entry = package_->Get(static_cast<std::size_t>(d_));
    const std::int32_t versions = VersionCount(d_);
    const std::uint32_t current = info.get_current_version_id();
    // With three versions, v_ 1 keeps the lock (1 < 2) and v_ 2, the last, does not. The create
    // and the upload must carry the same value, since the next version's step needs the lock.
    const bool keep_locked = v_ < versions - 1;
    // The version file carries its metadata trailer, which goes up with it.
    auto source = std::make_unique<FileConstructorInputStream>(
        vc::documents::UploadChunkBytes(doc_.ports_.frame.GetUserOptions()), 0,
        static_cast<std::uint64_t>(document_id_), current, std::make_unique<OutputStreamArray>(),
        path.toStdString(), std::move(file), true);

    vc::shell::ActionPump& pump = doc_.ports_.central.Pump();
    const std::uint32_t owner = pump.NewOwnerID();
    auto create = std::make_unique<Action>();
    // A version stored as a delta is created against the document's current version id; a full one
    // passes 0 instead. The fetched timestamp goes along with the request.
    create->SetCreateVersion(owner, kCopyDocumentKind, document_id_, info.timestamp, 1,
                             entry.GetDocumentVersionDelta(static_cast<std::size_t>(v_)) ? current : 0,
                             entry.TakeDocumentVersion(static_cast<std::size_t>(v_)), nullptr, true);
    create->start_text = QString::asprintf(
        "Beginning copy document version upload (version %s of %s, document %s of %s)...",
        qUtf8Printable(CopyNumberText(v_ + 1)), qUtf8Printable(CopyNumberText(versions)),
        qUtf8Printable(CopyNumberText(d_ + 1)), qUtf8Printable(CopyNumberText(EntryCount())));
    // The created version's pending upload is registered from these.
    create->file_paths = QStringList{path};
    create->version_flag = keep_locked;
    create->upload_flag = true;
    create->transfer_flag = false;
    create->copy_job_id = job_id_;

    auto send = std::make_unique<Action>();
    send->SetUploadVersion(owner, kCopyDocumentKind, document_id_, 0, true, std::move(source), path,
                           keep_locked, true, false, true);
    send->completion_text = QStringLiteral("Copy document version upload complete");
    send->copy_job_id = job_id_;
    // The create must be queued before the upload that fills its version; if it is refused, the
    // short circuit keeps the upload from going out alone.
    if (!pump.EnqueueAction(std::move(create), true) || !pump.EnqueueAction(std::move(send), true))
        return Outcome::kStop;
    return Outcome::kQueued;
}
