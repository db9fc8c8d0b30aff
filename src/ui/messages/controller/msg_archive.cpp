// The Archive and Print commands: the chosen messages written as one RTF
// file in a new temporary folder, then stored as a document of the office
// (Archive) or opened in the application the desktop has for RTF (Print).
//
// The file holds decrypted messages in the clear: whenever it is not
// finished (a write failed, a message vanished, a name could not be looked
// up) it is deleted securely at once, without asking.
#include "engine/foundation/diagnostics/vellumcrest_fatal_error.h"
#include "engine/foundation/diagnostics/vellumcrest_trace_log.h"
#include "engine/foundation/utilities/vellumcrest_utilities_format.h"
#include "platform/vc_file.h"
#include "ui/components/ports/prompter.h"
#include "ui/components/ports/wait_cursor.h"
#include "ui/components/shell/launch_native_app.h"
#include "ui/components/warnings/warning_kinds.h"
#include "ui/documents/model/wiped_text.h"
#include "ui/messages/controller/message_archive_rtf.h"
#include "ui/messages/controller/msg_interface.h"
#include "ui/messages/model/message_metadata.h"
#include "ui/messages/model/message_private_data.h"
#include "ui/messages/model/message_read_rules.h"
#include "ui/messages/model/vellumcrest_message.h"
#include "ui/messages/model/vouched_message_header.h"
#include "ui/messages/prompts/message_prompt_results.h"
#include "ui/messages/prompts/msg_archive_choice_dlg.h"
#include "ui/shell/central/central_interface.h"
#include "ui/shell/filter_tree/host_tree_view.h"
#include "ui/shell/ports/engine_port.h"

#include <algorithm>

namespace {

// Gathers the ids of the chosen messages, turns each message into one RTF block and writes the
// blocks one after another into a single file. ArchiveMessages and LaunchArchive collect and sort
// the ids, WriteArchiveInTempFolder picks the path, CreateArchiveFile owns the open file, and
// WriteArchiveBlocks reads each message from the engine and writes it. A shared offset runs
// through all the writes, so head, blocks and tail follow without gaps. Ids have to arrive in
// ascending order, and a failure at any step ends in false or an empty path, so a half-written
// archive is neither stored nor opened.
constexpr std::uint32_t kArchiveParts =
    kVouchedHeaderParts | vellumcrest_object_info::kMetadataObject | vellumcrest_object_info::kPrivateData;
constexpr char kCaption[] = "Vellumcrest";

// Returns 0 on success, otherwise the file system's error. The offset moves only after a
// successful write: with the offset at 115 and a block of 300 bytes, the next block goes to 415,
// while a failed write leaves it at 115.
int WriteBytes(vc::platform::FileSystem& files, const vc::platform::File& file, std::uint64_t& offset,
               std::string_view bytes)
{
    const int error = files.write_at(file, offset, bytes.data(), bytes.size());
    if (error == 0)
        offset += bytes.size();
    return error;
}

// The user's full name; false when the engine refused the look-up. The
// plain copies the engine's call takes are zeroed.
bool FullNameOf(vc::shell::EnginePort& engine, std::string_view user_name, WipingString& full_name)
{
    std::string name(user_name);
    std::string found;
    const bool known = engine.lookup_username(name, found);
    // Copied before the two plain strings are zeroed, and the zeroing runs whether or not the
    // look-up succeeded, so a refused name leaves no plain copy either.
    full_name = found;
    WipePlainText(name);
    WipePlainText(found);
    return known;
}

} // namespace

// Appends one block per id at the offset and stops at the first message that can't be written in
// full. False has two meanings that the caller tells apart by failed_write: set, the disk write
// failed and the user is told; untouched, a message or a name was missing and only the log says
// so. A message the engine no longer has also leaves the filters, so the list stops showing it.
bool CMsgInterface::WriteArchiveBlocks(vc::platform::FileSystem& files, const vc::platform::File& file,
                                       std::uint64_t& offset, const Ids& ids, bool& failed_write)
{
    const std::string user = GetCurrentUserName().toStdString();
    std::int64_t previous = 0;
    bool first = true;
    for (const std::int64_t id : ids) {
        // Equal neighbours pass and only a step down is fatal: 3, 7, 7 is accepted, 7, 3 is not.
        // The first id is exempt because previous still holds its starting 0 and not an id.
        if (!first && id < previous)
            VC_FATAL_TEXT("CMsgInterface::CreateArchiveFile", "object IDs out of order");
        first = false;
        previous = id;

        vellumcrest_object_info info;
        if (!ports_.engine.get_object_info(id, kArchiveParts, info)) {
            RemoveFromAllFilters(id);
            LogMessageFormat("CMsgInterface::CreateArchiveFile - message %lld is gone",
                             static_cast<long long>(id));
            return false;
        }
        const VellumcrestMessage* header = VouchedMessageHeader(info, "CMsgInterface::CreateArchiveFile");
        const auto* metadata = dynamic_cast<const VellumcrestMessageMetadata*>(info.metadata_object.get());
        const auto* private_data =
            dynamic_cast<const VellumcrestMessagePrivateData*>(info.private_data_object.get());
        // The casts give null both for a part that is absent and for one of another type, so this
        // one test covers either case before the pointers are used below.
        if (header == nullptr || metadata == nullptr || private_data == nullptr) {
            LogMessageFormat(
                "CMsgInterface::CreateArchiveFile - message %lld has no readable header, text or "
                "private data",
                static_cast<long long>(id));
            return false;
        }

        vc::messages::ArchiveBlock block;
        block.sender = header->Sender.view();
        if (!FullNameOf(ports_.engine, block.sender, block.sender_full_name)) {
            LogMessage("CMsgInterface::CreateArchiveFile - user name lookup refused");
            return false;
        }
        block.sent = LongDateTimeFormat(info.create_time);
        for (std::size_t i = 0; i < header->Recipients.size(); ++i) {
            const std::string_view recipient = header->Recipients[i].view();
            WipingString full_name;
            if (!FullNameOf(ports_.engine, recipient, full_name)) {
                LogMessage("CMsgInterface::CreateArchiveFile - user name lookup refused");
                return false;
            }
            // The separator goes in front of every recipient but the first, so two recipients read
            // "A (a); B (b)" with nothing trailing.
            if (i != 0)
                block.recipients += "; ";
            vc::messages::AppendArchiveNamePair(block.recipients, full_name, recipient);
        }
        block.subject = header->Subject.view();
        block.marked_for_deletion = private_data->MarkedForDeletion;
        block.unread = IsMessageUnread(*header, *private_data, user);
        block.flag = private_data->Flag;
        block.flag_text = private_data->FlagText.view();
        block.text = metadata->Text.view();

        std::string bytes = vc::messages::FormatArchiveBlock(block);
        const int error = WriteBytes(files, file, offset, bytes);
        // Wiped before the error is looked at, so the clear text leaves memory on the failing path
        // too.
        WipePlainText(bytes);
        if (error != 0) {
            failed_write = true;
            return false;
        }
    }
    return true;
}

// Writes head, blocks and tail, and returns true only when all three are on file. An empty list is
// a caller's mistake and fatal, so callers test for it first. When the open itself fails, nothing
// has been written and the method returns without the clean-up below.
bool CMsgInterface::CreateArchiveFile(const QString& path, const Ids& ids)
{
    if (ids.empty())
        VC_FATAL("CMsgInterface::CreateArchiveFile");
    const WaitCursor wait(ports_.waits);
    vc::platform::FileSystem& files =
        ports_.system.files != nullptr ? *ports_.system.files : vc::platform::real_file_system();
    const std::string file_path = path.toStdString();

    vc::platform::OpenOptions options;
    options.access = vc::platform::Access::read_write;
    // An existing file of that name is replaced, a symbolic link in its place is not followed, and
    // mode 0600 lets only the owner read or write the clear text.
    options.disposition = vc::platform::Disposition::create_always;
    options.no_follow = true;
    options.create_mode = 0600;
    vc::platform::File file;
    if (files.open(file_path, options, file) != 0) {
        LogMessage("CMsgInterface::CreateArchiveFile - unable to create file");
        return false;
    }

    std::uint64_t offset = 0;
    bool failed_write = WriteBytes(files, file, offset, vc::messages::kArchiveHead) != 0;
    // The blocks are skipped when the head failed, and the tail is written only after the last
    // block, so complete stays true only for a document whose braces are closed.
    bool complete = !failed_write && WriteArchiveBlocks(files, file, offset, ids, failed_write);
    if (complete && WriteBytes(files, file, offset, vc::messages::kArchiveTail) != 0) {
        failed_write = true;
        complete = false;
    }
    // Closed on both paths before anything else uses the file: the deletion below and the callers
    // work from its path alone.
    file.close();
    if (complete)
        return true;

    // A partial archive is clear text of other users' messages: it goes now.
    const bool deleted = ports_.system.secure_delete_file ? ports_.system.secure_delete_file(path)
                                                          : files.remove(file_path) == 0;
    if (!deleted)
        LogMessage("CMsgInterface::CreateArchiveFile - the partial archive could not be deleted");
    if (failed_write) {
        LogMessage("CMsgInterface::CreateArchiveFile - WriteFile64 failed");
        ports_.prompter.Prompt(ports_.dialog_parent,
                               QStringLiteral("Failed to write to file. Archive cannot proceed."),
                               QString::fromLatin1(kCaption), PromptIcon::Error, PromptButtons::Ok);
    }
    return false;
}

// Returns the path of a finished archive, or an empty string for every failure, which is how both
// commands detect one.
QString CMsgInterface::WriteArchiveInTempFolder(const Ids& ids)
{
    if (!ports_.system.make_unique_temp_subdir) {
        LogMessage("CMsgInterface: no temporary folder for the archive");
        return {};
    }
    QString folder = ports_.system.make_unique_temp_subdir();
    if (folder.isEmpty())
        return {};
    if (!folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    const QString path = folder + QString::fromLatin1(vc::messages::kArchiveFileName);
    return CreateArchiveFile(path, ids) ? path : QString();
}

// Needs an online session, because the archive is stored as a document. The user chooses between
// the selection and all messages; any other dialog result ends the command. With the focus in the
// filter tree, "selected" means the messages of the current filter, otherwise the selected rows of
// the list.
bool CMsgInterface::ArchiveMessages()
{
    if (!IsSessionOnline())
        return false;
    vc::shell::CHostTreeView* tree = FilterTree();
    const bool tree_focused = tree != nullptr && tree->HasFocus();
    const bool has_selection = active_ && (tree_focused || View().SelectedCount() > 0);

    int choice = 0;
    if (ports_.system.archive_choice) {
        choice = ports_.system.archive_choice(ports_.dialog_parent, has_selection);
    } else {
        CMsgArchiveChoiceDlg dialog(ports_.dialog_parent, has_selection);
        choice = dialog.DoModal();
    }
    if (choice != kIdSelectedMessages && choice != kIdAllMessages)
        return false;

    Ids ids;
    {
        const WaitCursor wait(ports_.waits);
        if (choice == kIdSelectedMessages) {
            if (tree_focused)
                tree->GetObjIDsInFilter(current_filter_, ids, false);
            else
                View().GetSelectedObjectIDs(ids);
            // Rows and filters come in their own order, while WriteArchiveBlocks treats a
            // descending id as fatal. The engine's list in the other branch is passed on as it
            // comes and so must already be ascending.
            std::sort(ids.begin(), ids.end());
        } else if (!ports_.engine.get_object_ids(kMessageKind, ids)) {
            return false;
        }
    }
    if (ids.empty()) {
        ports_.prompter.Prompt(ports_.dialog_parent, QStringLiteral("There are no messages to archive."),
                               QString::fromLatin1(kCaption), PromptIcon::Information, PromptButtons::Ok);
        return false;
    }
    const QString path = WriteArchiveInTempFolder(ids);
    if (path.isEmpty())
        return false;
    return ports_.central.Documents().CreateMessageArchive(path);
}

// Works offline as well as online, since nothing is stored in the office. An empty selection
// returns true: there is nothing to print, and that is no failure.
bool CMsgInterface::LaunchArchive()
{
    if (!IsSessionOnline() && !IsSessionOffline())
        return false;
    Ids ids;
    View().GetSelectedObjectIDs(ids);
    if (ids.empty())
        return true;
    std::sort(ids.begin(), ids.end());

    // The warning about decrypted data in another program comes before
    // every print; the answer does not stop it.
    ports_.central.DoWarning(kWarningView, ports_.dialog_parent);
    const QString path = WriteArchiveInTempFolder(ids);
    if (path.isEmpty())
        return false;
    const bool launched =
        ports_.system.launcher != nullptr
            ? LaunchNativeApp(path, ports_.dialog_parent, false, QString(), *ports_.system.launcher)
            : LaunchNativeApp(path, ports_.dialog_parent, false, QString());
    if (!launched) {
        LogMessage("CMsgInterface::LaunchArchive - LaunchNativeApp returned false");
        ports_.prompter.Prompt(ports_.dialog_parent,
                               QStringLiteral("Unable to open native application for RTF file."),
                               QString::fromLatin1(kCaption), PromptIcon::Error, PromptButtons::Ok);
        return false;
    }
    return true;
}
