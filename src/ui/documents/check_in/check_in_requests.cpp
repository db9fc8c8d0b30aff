// The two requests of one changed document: the new version (a delta
// against the current one when the change check found that worthwhile) and
// the upload of the work file that fills it.
#include "engine/storage/streams/vellumcrest_data_streams_file_input.h"
#include "ui/documents/check_in/check_in_upload.h"
#include "ui/documents/commands/doc_command_pattern.h"
#include "ui/documents/commands/file_name_part.h"
#include "ui/documents/model/document_version_metadata.h"
#include "ui/documents/transfers/chunk_bytes.h"
#include "ui/documents/transfers/shared_checksum_list.h"
#include "ui/shell/actions/action.h"
#include "ui/shell/options/user_options.h"
#include "ui/shell/ports/main_frame_port.h"

bool CDocInterface::QueueCheckInUpload(CheckInUpload& upload, std::size_t position, std::size_t count,
                                       const CheckInChoices& choices, vc::documents::CommandOwner& owner)
{
    const QString path = QString::fromStdString(upload.path);
    const QByteArray name = GetFileNamePart(path).toUtf8();

    auto metadata = std::make_unique<VellumcrestDocumentVersionMetadata>();
    metadata->Description = choices.description.toStdString();
    metadata->ReceiptRequested = choices.request_read_receipt ? 1 : 0;
    metadata->Size = upload.size;

    auto create = std::make_unique<Action>();
    create->SetCreateVersion(owner.id(), kCheckInDocumentKind, upload.id, upload.timestamp, 1,
                             upload.delta_candidate ? upload.current_version : 0, std::move(metadata),
                             nullptr, true);
    // The created version's pending upload is registered from these.
    create->file_paths = QStringList{path};
    create->version_flag = choices.keep_locked;
    create->upload_flag = choices.secure_delete;
    create->transfer_flag = choices.third_option;
    create->start_text =
        QString::asprintf("Beginning document check-in (%d of %d): %s...", static_cast<int>(position),
                          static_cast<int>(count), name.constData());

    // The work record's list describes the uploaded content again once the
    // upload completes; the stream never writes into the record itself.
    auto checksums = std::make_shared<vc::documents::SharedChecksumList>();
    auto outputs = std::make_unique<OutputStreamArray>();
    outputs->push_back(vc::documents::SharedChecksumList::MakeStream(checksums));
    auto source = std::make_unique<FileConstructorInputStream>(
        vc::documents::UploadChunkBytes(ports_.frame.GetUserOptions()), 0,
        static_cast<std::uint64_t>(upload.id), upload.current_version, std::move(outputs), upload.path,
        std::move(upload.file), false,
        check_in_reads_ != nullptr ? *check_in_reads_ : vc::platform::real_file_system());
    auto send = std::make_unique<Action>();
    send->SetUploadVersion(owner.id(), kCheckInDocumentKind, upload.id, 0, false, std::move(source), path,
                           choices.keep_locked, choices.secure_delete, choices.third_option, true);
    send->completion_text = QString::asprintf("Document check-in complete: %s", name.constData());

    if (!owner.Enqueue(std::move(create), true) || !owner.Enqueue(std::move(send), true))
        return false;
    check_in_checksums_[upload.id] = std::move(checksums);
    return true;
}
