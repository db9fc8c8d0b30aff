// Chat logs and message archives become documents of the user without a
// wizard: fixed names and folders, shared with the user alone, the file in
// the work folder and wiped once its upload has left the queue.
#include "engine/foundation/diagnostics/vellumcrest_trace_log.h"
#include "engine/foundation/utilities/vellumcrest_utilities_format.h"
#include "engine/objects/users/vellumcrest_user_info.h"
#include "ui/components/ports/clock.h"
#include "ui/documents/controller/doc_interface.h"
#include "ui/documents/creation/chat_log_name.h"
#include "ui/documents/creation/write_content.h"
#include "ui/documents/model/vellumcrest_document.h"
#include "ui/documents/state/document_create_settings.h"
#include "ui/shell/central/central_interface.h"
#include "ui/shell/local_folders/local_folders.h"
#include "ui/shell/ports/chat_log_record.h"
#include "ui/shell/ports/engine_port.h"
#include "ui/shell/secure_delete/rename_no_replace.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Puts a file at a free working path and queues it as a new document of the current user.
// CreateChatLogDoc and CreateMessageArchive follow the same route: build the folder list, let
// FindUniqueCreateName settle the name and path, place the file, fill the settings and hand over
// to QueueCreateRequest. The chat log is written here and its open descriptor goes with the
// request, while an archive is an existing file that is moved into place and opened by the
// request. Once the file is in place, a failure must go through the method's own give_up, which
// deals with the clear text left on disk.
constexpr std::int32_t kOwnerRights = 4095;
// Beyond this many numbered names something else is wrong.
constexpr int kMostNumberedNames = 10000;

// The name with "(n)" just before its last dot (at the end without one).
QString NumberedName(const QString& name, int number)
{
    const QString mark = QStringLiteral("(%1)").arg(number);
    // Only the last dot counts: "a.b.rtf" with 2 becomes "a.b(2).rtf", so the extension survives.
    const qsizetype dot = name.lastIndexOf('.');
    return dot < 0 ? name + mark : name.left(dot) + mark + name.mid(dot);
}

// Uses lstat, so a symbolic link counts as taken even when its target is missing. A failed lstat
// reads as free.
bool PathIsTaken(const QString& path)
{
    struct stat status
    {
    };
    return ::lstat(path.toStdString().c_str(), &status) == 0;
}

} // namespace

// Replaces characters one for one, so the text keeps its length: "10:30" becomes "10-30". Commas
// go too, which leaves the comma between two participants in a chat log's name as a separator
// only.
QString CDocInterface::FileNameSafeText(const QString& text)
{
    QString safe = text;
    for (QChar& c : safe) {
        // No control character either (C0, DEL or C1): a file name here
        // refuses them, and they would reach the user's file names.
        const char16_t unit = c.unicode();
        const bool control = unit < 0x20 || (unit >= 0x7F && unit <= 0x9F);
        if (control || QStringLiteral("\\/:;,*?\"<>|").contains(c))
            c = '-';
    }
    // A name of dots alone would name this folder or the one above it.
    if (safe == QStringLiteral(".") || safe == QStringLiteral(".."))
        safe.fill('-');
    return safe;
}

// Tries the plain name first, then "(1)", "(2)" and so on, and returns the name together with its
// working path. Nothing is created or reserved here, so the caller must still place its file in a
// way that cannot replace another. After a false return, name and path may hold a rejected
// candidate and must not be used.
bool CDocInterface::FindUniqueCreateName(const QString& base_name, const QStringList& folders, QString& name,
                                         QString& path, const char* operation)
{
    std::vector<std::string> folder_texts;
    for (const QString& folder : folders)
        folder_texts.push_back(folder.toStdString());
    // The return value says whether the lookup worked and exists carries the answer. Keeping them
    // apart stops an engine failure from passing for a free name.
    const auto document_exists = [this, &folder_texts](const QString& candidate, bool& exists) {
        std::vector<std::string> parts;
        VellumcrestDocument::BuildUniqueIDFolders(candidate.toStdString(), folder_texts, parts);
        vellumcrest_object_unique_id unique_id;
        std::int64_t object_id = 0;
        if (!ports_.engine.make_object_unique_id(unique_id, parts) ||
            !ports_.engine.fetch_matching_object_unique_id(unique_id, object_id))
            return false;
        // A successful lookup with object id 0 means that no document has this unique id.
        exists = object_id != 0;
        return true;
    };
    // The first number free both as a document and on disk: the create
    // request skips the office's own check of the name.
    for (int number = 0; number <= kMostNumberedNames; ++number) {
        name = number == 0 ? base_name : NumberedName(base_name, number);
        bool exists = false;
        if (!document_exists(name, exists))
            return false;
        if (exists)
            continue;
        // Without a working path a higher number would not help, so the search ends here.
        if (!ports_.central.CreateWorkingFileName(path, name, folders) || path.isEmpty()) {
            LogMessageFormat("%s - unable to create working file name", operation);
            return false;
        }
        // A name that no document has can still be occupied on disk; the loop then goes on to the
        // next number.
        if (!PathIsTaken(path))
            return true;
    }
    // Reached only after all 10001 candidates, the plain name and numbers 1 to 10000, were taken.
    LogMessageFormat("%s - unable to create working file name", operation);
    return false;
}

// Writes the transcript into a new file and queues it. The descriptor belongs to this method until
// QueueCreateRequest is called, so each earlier failure closes it by hand.
bool CDocInterface::CreateChatLogDoc(const ChatLogRecord& chat)
{
    const char* const operation = "CDocInterface::CreateChatLogDoc";
    QStringList folders;
    GetUsersDocumentsFolder(folders);
    folders.append(QStringLiteral("My Chat Logs"));
    // Two lists are kept: the names as they are for the description, and the cleaned ones for the
    // file name.
    QStringList participants;
    QStringList participants_in_name;
    for (const std::string& participant : chat.participants) {
        participants.append(QString::fromStdString(participant));
        // Other users chose these names: in a file name they must not
        // reach another folder.
        participants_in_name.append(FileNameSafeText(participants.back()));
    }
    const QString end_time = QString::fromStdString(DateTimeFormat(chat.end_time));
    // Room is left for the number a taken name gets.
    const auto number_room = static_cast<std::size_t>(NumberedName(QString(), kMostNumberedNames).size());
    // The longest mark is "(10000)", 7 bytes, so with a limit of 255 the base name may take 248.
    // Any number the search adds then still fits in one file name.
    const QString base_name =
        ChatLogFileName(participants_in_name, FileNameSafeText(end_time), kMostFileNameBytes - number_room);
    QString name;
    QString path;
    if (!FindUniqueCreateName(base_name, folders, name, path, operation))
        return false;

    // O_EXCL covers the time since the path was found free: if something has appeared there, the
    // open fails instead of writing into it. The descriptor is opened for reading as well, because
    // the upload later reads from it.
    const int fd =
        ::open(path.toStdString().c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) {
        // Plain return without give_up: this call made no file, and whatever lies at the path is
        // not ours to wipe.
        LogMessageFormat("%s - unable to create file", operation);
        return false;
    }
    const auto give_up = [this, &path](const char* what) {
        // Wipes the file but leaves the descriptor alone. After QueueCreateRequest the descriptor
        // is no longer ours, and closing it again could hit an unrelated file.
        ports_.folders.SecureDeleteFile(path, false);
        LogMessageFormat("CDocInterface::CreateChatLogDoc - %s", what);
        return false;
    };
    // The transcript with its terminating zero.
    if (!WriteContentAndRewind(fd, chat.log_text.c_str(), chat.log_text.size() + 1)) {
        ::close(fd);
        return give_up("unable to write chat log file");
    }
    std::unique_ptr<vellumcrest_user_info> users;
    if (!ports_.engine.get_local_users_info(users) || users == nullptr) {
        ::close(fd);
        return give_up("unable to get local users information");
    }

    DocumentCreateSettings settings;
    settings.name = name.toStdString();
    for (const QString& folder : folders)
        settings.folders.push_back(folder.toStdString());
    // The four texts go into a single arg call, which fills the places in one pass. With chained
    // calls, a participant named "%3" would be taken for a place to fill.
    settings.description =
        QStringLiteral("Chat Log\r\nCreator: %1\r\nParticipants: %2\r\nStart Time: %3\r\nEnd Time: %4")
            .arg(QString::fromStdString(chat.creator), participants.join(QStringLiteral(", ")),
                 QString::fromStdString(DateTimeFormat(chat.start_time)), end_time)
            .toStdString();
    settings.share_list.set_share(GetCurrentUserName().toStdString(), kOwnerRights);
    settings.users_stamp = users->get_newest_user_timestamp();
    settings.secure_delete_source_files = true;
    CreateRequestSource source;
    source.path = path;
    source.open_fd = fd;
    CreateRequestOptions options;
    options.start_text = QStringLiteral("Creating chat log...");
    options.completion_text = QStringLiteral("Chat log created");
    // FindUniqueCreateName has just asked the engine about this very name and these folders.
    options.skip_existing_check = true;
    // Every result but kQueued ends the same way, without a box, since no user command is waiting
    // for an answer.
    if (QueueCreateRequest(settings, source, options) != CreateRequestResult::kQueued)
        return give_up("unable to queue the create request");
    return true;
}

// Moves the finished archive to its working path and queues it. The clear messages lie at
// archive_file before the move and at path after it, so give_up is told which of the two to wipe.
bool CDocInterface::CreateMessageArchive(const QString& archive_file)
{
    const char* const operation = "CDocInterface::CreateMessageArchive";
    QStringList folders;
    GetUsersDocumentsFolder(folders);
    folders.append(QStringLiteral("My Message Archives"));
    // The formatted time becomes part of a file name, so characters such as colons are replaced
    // first.
    const QString now = FileNameSafeText(QString::fromStdString(DateTimeFormat(ports_.clock.Now())));
    QString name;
    QString path;
    if (!FindUniqueCreateName(QStringLiteral("Message Archive %1.rtf").arg(now), folders, name, path,
                              operation))
        return false;

    // No clear copy of the messages may stay behind while the session is up.
    const auto give_up = [this](const QString& file, const char* what, const char* box) {
        LogMessageFormat("CDocInterface::CreateMessageArchive - %s", what);
        if (box != nullptr)
            Ask(QString::fromLatin1(box), PromptIcon::None, PromptButtons::Ok);
        // Asked after the box, not before, because the session may end while the box is open. With
        // the session down the file is left where it is.
        if (IsSessionUp())
            ports_.folders.SecureDeleteFile(file, false);
        return false;
    };
    // Zero means the move succeeded. On failure the messages are still at their old place, so that
    // file is wiped.
    if (vc::shell::RenameNoReplace(archive_file.toStdString(), path.toStdString()) != 0)
        return give_up(archive_file, "unable to move file", "Unable to move file. Archive cannot continue.");

    std::unique_ptr<vellumcrest_user_info> users;
    if (!ports_.engine.get_local_users_info(users) || users == nullptr)
        return give_up(path, "unable to get local users information", nullptr);
    DocumentCreateSettings settings;
    settings.name = name.toStdString();
    for (const QString& folder : folders)
        settings.folders.push_back(folder.toStdString());
    settings.share_list.set_share(GetCurrentUserName().toStdString(), kOwnerRights);
    settings.users_stamp = users->get_newest_user_timestamp();
    settings.secure_delete_source_files = true;
    CreateRequestSource source;
    // open_fd keeps its -1, so the request opens the path itself; this is why kOpenFailed has its
    // own box below.
    source.path = path;
    CreateRequestOptions options;
    options.start_text = QStringLiteral("Creating message archive...");
    options.completion_text = QStringLiteral("Message archive created");
    options.skip_existing_check = true;
    // Failures on the file itself tell the user why; the other two leave the switch and end with a
    // log line only.
    switch (QueueCreateRequest(settings, source, options)) {
    case CreateRequestResult::kQueued:
        return true;
    case CreateRequestResult::kOpenFailed:
        return give_up(path, "unable to open file", "Unable to open file. Archive cannot continue.");
    case CreateRequestResult::kSizeFailed:
        return give_up(path, "unable to get file size", "Unable to get file size. Archive cannot continue.");
    case CreateRequestResult::kUniqueIdFailed:
    case CreateRequestResult::kNotQueued:
        break;
    }
    return give_up(path, "unable to queue the create request", nullptr);
}
