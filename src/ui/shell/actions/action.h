#pragma once
// One unit of work the user interface asks of the server (types 0 to 30, one
// engine request each) or a deferred step of an area controller that must
// wait for earlier answers (types 31 to 62). A plain record: the area
// controllers read and write its fields directly.
//
// Ownership: the record owns everything it points to, and is itself in one
// place at a time (a setter's caller, the queue, the in-flight slot, the
// transfer map or another record's follow-ups), so it moves and never
// copies. Destroying or resetting it deletes every owned object and each
// element of the owned lists, the follow-ups depth first, closes the open
// file descriptors, wipes the recovery pass phrase and leaves the initial
// state: request id 0xFFFFFFFF (written only by the engine request, so a
// record never sent matches no response), type -1, version argument 1,
// area value -1, everything else empty, null, false or 0.
#include "engine/foundation/memory/vellumcrest_obfuscated_string.h"
#include "ui/components/session_ports/office_options.h"
#include "ui/components/session_ports/user_options.h"
#include "ui/shell/actions/action_payloads.h"

#include <QString>
#include <QStringList>

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

class ConstructorInputStream;
class vellumcrest_share_groups;
class vellumcrest_user;
class vellumcrest_user_key_signature;
class Action;

// The fields, in their documented order; Action adds the ownership rules.
struct ActionFields
{
    ActionFields();
    ActionFields(ActionFields&&) noexcept;
    ActionFields& operator=(ActionFields&&) noexcept;
    ~ActionFields();

    std::uint32_t request_id = 0xFFFFFFFF;
    std::int64_t object_kind = 0; // 1 document, 2 message, 3 backup job, 0 none
    std::int32_t type = -1;
    std::uint32_t owner_id = 0;
    QString start_text;
    QStringList start_details;
    QString completion_text;
    std::vector<std::unique_ptr<PrivateDataChange>> private_data_changes;
    std::vector<PrivateDataEntry> private_data_objects;
    std::vector<CreateObjectEntry> create_parameters;
    std::vector<MetadataChangeEntry> metadata_changes;
    std::vector<ShareListChangeEntry> share_list_changes;
    std::unique_ptr<vellumcrest_user> user;
    std::unique_ptr<COptions> user_options;
    std::unique_ptr<COfficeOptions> office_options;
    std::vector<std::unique_ptr<vellumcrest_user_key_signature>> key_signatures;
    std::vector<ObfuscatedString> temporary_passphrases;
    std::uint32_t new_user_email_mode = 0;
    std::unique_ptr<vellumcrest_share_groups> share_groups;
    // Type 7: the stored record the edit started from; when the stored one
    // differs by the time the request goes, another officer's change came
    // meanwhile and sending would silently undo it.
    std::unique_ptr<vellumcrest_share_groups> share_groups_base;
    std::vector<std::uint64_t> timestamps;
    std::vector<std::unique_ptr<Action>> follow_ups;
    bool ids_pending = false;
    bool version_pending = false;
    std::vector<std::int64_t> object_ids;
    std::vector<std::int32_t> version_numbers;
    bool version_flag = false; // keep-lock
    std::uint32_t version_argument = 1;
    std::uint32_t version_base = 0;
    std::unique_ptr<vellumcrest_serialized_object> version_metadata;
    std::unique_ptr<vellumcrest_serialized_object> version_object;
    std::vector<std::unique_ptr<vellumcrest_serialized_object>> version_metadata_list;
    std::unique_ptr<ConstructorInputStream> source_stream;
    // Type 19 reading a file: set by its stream when the file ended before
    // the length the upload reads (it was cut while it was read). The record
    // keeps it to ask at the upload's end; the engine owns the stream.
    std::shared_ptr<const std::atomic<bool>> source_cut;
    bool transfer_flag = false;
    bool view_argument_1 = false;
    QStringList file_paths;
    std::vector<int> open_handles; // file descriptors closed with the record
    QString properties_text;
    std::uint32_t sharing_argument = 0;
    std::vector<bool> selection_flags;
    bool document_flag = false;
    bool lock_flag = false;
    bool close_after = false;
    QStringList folder_path;
    QStringList second_folder_path;
    QString target_folder;
    QString source_path;
    bool properties_flag = false; // read-only
    std::int32_t area_value = -1;
    QStringList user_names;
    QStringList second_user_names;
    bool upload_flag = false;
    std::uint32_t start_tick = 0;
    std::uint32_t progress_tick = 0;
    std::array<std::int32_t, 7> area_counters{};
    bool area_flag = false;
    bool single_download = false;
    bool force_busy = false;
    bool message_flag = false;
    std::array<std::uint32_t, 2> chat_arguments{};
    std::int64_t chat_id = 0;
    std::unique_ptr<vellumcrest_serialized_object> chat_message;
    std::vector<std::int64_t> extra_ids;
    QString status_text;
    bool view_argument_2 = false;
    std::vector<std::unique_ptr<vellumcrest_user>> users;
    QString error_text;
    QString account_name;
    ObfuscatedString recovery_passphrase;
    bool step_flag = false;
    bool login_sequence = false;
    std::int64_t copy_job_id = 0;
    bool upload_request_flag = false;
    std::int64_t recovery_value = 0;
};

class Action : public ActionFields
{
public:
    using Ids = std::vector<std::int64_t>;

    Action() = default;
    Action(const Action&) = delete;
    Action& operator=(const Action&) = delete;
    // The source is left in the initial state.
    Action(Action&& other) noexcept;
    Action& operator=(Action&& other) noexcept;
    ~Action();

    // Releases everything owned and returns to the initial state.
    void Reset();

    // The engine's parameter lists for the long object requests, built from
    // the owned entries when the record is sent. The engine reads them, by
    // address, until its answer, so a sent record stays where it is on the
    // heap (only the pointer to it moves).
    struct EngineParameters
    {
        std::vector<vellumcrest_client_set_object_private_data_parameters> private_data;
        std::vector<vellumcrest_client_create_object_parameters> creations;
        std::vector<vellumcrest_client_modify_object_metadata_parameters> metadata;
        std::vector<vellumcrest_client_modify_object_share_list_parameters> share_lists;
    };
    EngineParameters engine_parameters;

    // Each setter stores the type, the owner id and the object kind, then its
    // payload: single ids, timestamps and version numbers are appended, whole
    // arrays replace the record's, owned objects become the record's. Other
    // fields keep their values.
    void SetPrivateData(std::uint32_t owner, std::int64_t kind, const Ids& ids,
                        std::vector<std::unique_ptr<PrivateDataChange>> changes);
    void SetCreateObjects(std::uint32_t owner, std::int64_t kind, std::vector<CreateObjectEntry> objects,
                          bool ids_pending_flag);
    void SetLock(std::uint32_t owner, std::int64_t kind, const Ids& ids);
    void SetUnlock(std::uint32_t owner, std::int64_t kind, const Ids& ids);
    void SetModifyMetadata(std::uint32_t owner, std::int64_t kind, const Ids& ids,
                           const std::vector<std::uint64_t>& stored_timestamps,
                           std::vector<MetadataChangeEntry> changes);
    void SetModifySharelist(std::uint32_t owner, std::int64_t kind, const Ids& ids,
                            const std::vector<std::uint64_t>& stored_timestamps,
                            std::vector<ShareListChangeEntry> changes);
    void SetCreateVersion(std::uint32_t owner, std::int64_t kind, std::int64_t id, std::uint64_t timestamp,
                          std::uint32_t argument, std::uint32_t base,
                          std::unique_ptr<vellumcrest_serialized_object> version,
                          std::unique_ptr<vellumcrest_serialized_object> metadata, bool version_pending_flag);
    void SetModifyVersionMetadata(std::uint32_t owner, std::int64_t kind, std::int64_t id,
                                  std::uint64_t timestamp, bool keep_lock,
                                  const std::vector<std::int32_t>& versions,
                                  std::vector<std::unique_ptr<vellumcrest_serialized_object>> metadata_list,
                                  std::unique_ptr<vellumcrest_serialized_object> metadata);
    void SetRollbackVersion(std::uint32_t owner, std::int64_t kind, std::int64_t id, bool keep_lock,
                            std::int32_t version, std::unique_ptr<vellumcrest_serialized_object> metadata);
    void SetUploadVersion(std::uint32_t owner, std::int64_t kind, std::int64_t id, std::int32_t version,
                          bool upload_request, std::unique_ptr<ConstructorInputStream> source,
                          const QString& path, bool keep_lock, bool upload, bool transfer,
                          bool version_pending_flag);
    void SetDownloadVersions(std::uint32_t owner, std::int64_t kind, std::int64_t id, bool transfer);
    void SetRecoveryMaterialForReset(std::uint32_t owner, const QString& account, std::int64_t value);
    void SetRecoveryMaterialForRecovery(std::uint32_t owner, const QString& account, std::int64_t value);
    void SetRecoveryMaterialForDisclosure(std::uint32_t owner, const QString& account, std::int64_t value);

    // The area counters as every area reads them: a 64-bit id lies in two
    // counters, its low word first. Counters 1 and 2 hold the file-iterator
    // id of a batch import, 3 and 4 the download iterator id of a download
    // walk with the walk's total in counter 0, and 5 and 6 the backup job id
    // of a backup upload.
    std::int64_t GetFileIteratorID() const;
    void SetFileIteratorID(std::int64_t id);
    std::int64_t GetDownloadIteratorID() const;
    void SetDownloadIteratorID(std::int64_t id);
    std::int32_t GetDownloadTotal() const;
    void SetDownloadTotal(std::int32_t total);
    std::int64_t GetBackupJobID() const;
    void SetBackupJobID(std::int64_t id);

private:
    void SetHead(std::int32_t action_type, std::uint32_t owner, std::int64_t kind);
    void ReleaseOwned();
};
