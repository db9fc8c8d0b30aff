#pragma once
// A local database of documents and an offline session of the real engine
// over it, for the benchmarks that run the documents controller on stored
// documents: the owner with keys, documents written in transactions of
// 1,000 (each with its own key, signed share list and a create audit, and
// when asked one complete version whose content is stored locally), and the
// shell's fakes around the offline client.
#include "bench_controller_parts.h"
#include "bench_shell_fakes.h"
#include "bench_support.h"
#include "engine/database/core/vellumcrest_database.h"
#include "engine/foundation/memory/vellumcrest_obfuscated_string.h"
#include "engine/objects/audits/vellumcrest_object_audit.h"
#include "engine/objects/stored/vellumcrest_object.h"
#include "engine/objects/stored/vellumcrest_object_private_data.h"
#include "engine/objects/users/vellumcrest_user.h"
#include "engine/objects/versions/vellumcrest_object_version.h"
#include "engine/protocol/client/vellumcrest_client.h"
#include "engine/storage/streams/vellumcrest_data_streams_aes.h"
#include "engine/storage/streams/vellumcrest_data_streams_memory.h"
#include "support/key_session.h"
#include "support/office_versions.h"
#include "support/shell/shell_harness.h"
#include "support/test_users.h"
#include "support/ui/cancelling_document_dialogs.h"
#include "ui/components/popups/popup_registry.h"
#include "ui/documents/controller/doc_interface.h"
#include "ui/documents/state/work_file_checker.h"
#include "ui/shell/actions/document_steps.h"
#include "ui/shell/central/central_interface.h"
#include "ui/shell/central/engine_callbacks.h"
#include "ui/shell/engine/client_engine.h"
#include "ui/shell/local_folders/folder_session.h"
#include "ui/shell/local_folders/local_folders.h"

#include <ctime>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace vc::bench::local_documents {

inline constexpr const char* kOffice = "office";
inline constexpr const char* kOwner = "owner";
inline constexpr const char* kPassphrase = "owner pass phrase";
inline constexpr std::uint32_t kDocumentKind = 1;
// The metadata type the documents give their versions.
inline constexpr std::uint32_t kDocumentVersionMetadataType = 1;

// What one stored document holds; a null part is left out.
struct DocumentParts
{
    std::uint64_t timestamp = 0;
    std::unique_ptr<vellumcrest_serialized_object> header;
    std::unique_ptr<vellumcrest_serialized_object> metadata;
    // The owner's private data of the document.
    std::unique_ptr<vellumcrest_serialized_object> private_data;
    // When not empty: the content of one complete version, stored locally as
    // if uploaded by the owner (compressed and encrypted with the version's
    // key), with its metadata (may be null).
    std::string content;
    std::unique_ptr<vellumcrest_serialized_object> version_metadata;
    // Stored locked by the owner from this client, as after a Lock it took.
    bool locked = false;
};
using DocumentMaker = std::function<void(std::uint64_t id, DocumentParts& parts)>;

// The database of the owner's documents. It is open only while Write runs,
// so that a session may hold it in between.
class LocalDocumentStore
{
public:
    explicit LocalDocumentStore(std::string base) : base_(std::move(base))
    {
        vellumcrest_database database;
        require(static_cast<bool>(database.create_database(base_, 1, kOffice, kOwner)),
                "create the local database");
        owner_ = vc::test::make_user_with_keys(session_.crypto, kOwner, kPassphrase);
        require(static_cast<bool>(
                    owner_->change_passphrase(session_.crypto, -1, 0, ObfuscatedString(kPassphrase))),
                "pass phrase");
        owner_->set_timestamp(10);
        database.begin_transaction();
        database.write_user(*owner_);
        database.commit_transaction();
        database.close();
    }

    const std::string& Base() const { return base_; }

    // Writes the documents first to last (again, for ids stored before).
    void Write(std::uint64_t first, std::uint64_t last, const DocumentMaker& make)
    {
        std::vector<std::uint64_t> ids;
        for (std::uint64_t id = first; id <= last; ++id)
            ids.push_back(id);
        Write(ids, make);
    }

    void Write(const std::vector<std::uint64_t>& ids, const DocumentMaker& make)
    {
        vellumcrest_database database;
        require(static_cast<bool>(database.open_database(base_, 1, kOffice, kOwner, false)),
                "open the local database");
        for (std::size_t batch = 0; batch < ids.size(); batch += 1000) {
            database.begin_transaction();
            for (std::size_t i = batch; i < batch + 1000 && i < ids.size(); ++i) {
                DocumentParts parts;
                parts.timestamp = ids[i];
                make(ids[i], parts);
                Store(database, ids[i], parts);
            }
            database.commit_transaction();
        }
        database.close();
    }

private:
    void Store(vellumcrest_database& database, std::uint64_t object_id, DocumentParts& parts)
    {
        vellumcrest_crypto_manager& crypto = session_.crypto;
        vellumcrest_object object;
        object.set_object_id(object_id);
        object.set_object_type(kDocumentKind);
        object.set_timestamp(parts.timestamp);
        object.share_list().set_full_share(owner_->get_username());
        const auto& local_key = owner_->get_local_database_symmetric_key(crypto, owner_->get_key_index());
        vellumcrest_object::symmetric_key object_key;
        crypto.make_symmetric_key(local_key, object_key);
        crypto.encrypt_symmetric_key_with_symmetric_key(local_key, object_key, object.local_object_key());
        object.set_local_key_index(owner_->get_key_index());
        object.set_header_metadata(crypto, object_key, parts.header.get(), parts.metadata.get());
        object.sign_share_list(crypto, *owner_);
        object.sign_header_metadata_unique_id(crypto, *owner_);
        auto audit = std::make_unique<vellumcrest_object_audit>();
        audit->set(vellumcrest_audit_action::create, owner_->get_username(),
                   vellumcrest_object_audit::kNoVersion, object.get_next_audit_sequence());
        audit->set_time(1000);
        audit->sign(crypto, *owner_);
        object.set_next_audit_sequence(object.get_next_audit_sequence() + 1);
        object.audits().push_back(std::move(audit));
        if (!parts.content.empty())
            AddStoredVersion(database, object, object_key, parts);
        if (parts.locked)
            object.action_lock(crypto, *owner_);
        database.write_object(object);
        if (parts.private_data != nullptr) {
            vellumcrest_object_private_data record;
            record.set_username(owner_->get_username());
            record.set_time(static_cast<std::int64_t>(std::time(nullptr)));
            record.set_object_id(object_id);
            record.set_private_data(crypto, *owner_, parts.private_data.get());
            database.write_object_private_data(record);
        }
    }

    // The version's record on the object and its protected bytes in the
    // object's datastream file. The file is written plainly, not flushed as
    // the engine's own writes are: thousands of flushes would only slow the
    // set-up, and a benchmark's database need not survive a power loss.
    void AddStoredVersion(vellumcrest_database& database, vellumcrest_object& object,
                          const vellumcrest_object::symmetric_key& object_key, DocumentParts& parts)
    {
        constexpr std::uint32_t kChunkSize = 16 * 1024;
        vellumcrest_crypto_manager& crypto = session_.crypto;
        std::uint32_t version_id = 0;
        require(static_cast<bool>(object.action_create_version(crypto, *owner_, kDocumentVersionMetadataType,
                                                               0, parts.version_metadata.get(), version_id)),
                "a new version");
        const vellumcrest_object_version* version = object.fetch_version(version_id, nullptr, false);
        vellumcrest_object::symmetric_key key;
        require(static_cast<bool>(version->get_datastream_key(crypto, object_key, key)),
                "the datastream key");
        vc::test::CollectingOutputStream::record stored;
        AesConstructorInputStream stream(
            kChunkSize, 0, object.get_object_id(), version_id, vc::test::collecting_outputs(&stored),
            std::make_unique<MemoryConstructorInputStream>(
                kChunkSize, 0, 0, 0, nullptr, reinterpret_cast<const std::uint8_t*>(parts.content.data()),
                static_cast<std::uint32_t>(parts.content.size())),
            &crypto, key, version->get_datastream_iv());
        while (!stream.IsEndOfData())
            require(stream.ProcessNextChunk(), "the version's content stream");
        const ClearBuffer check_a(stream.GetMetadataSize(), stream.GetMetadata());
        const ClearBuffer check_b(stream.GetHmacSize(), stream.GetHmac());
        object.action_upload_version_chunk(crypto, *owner_, version_id, check_a, check_b,
                                           static_cast<std::int32_t>(stored.bytes.size()), true,
                                           static_cast<double>(std::time(nullptr)));
        std::string path;
        require(database.make_version_datastream_file_path(object.get_object_id(), path),
                "the datastream file's path");
        std::ofstream file(path, std::ios::binary | std::ios::trunc);
        file.write(reinterpret_cast<const char*>(stored.bytes.data()),
                   static_cast<std::streamsize>(stored.bytes.size()));
        require(static_cast<bool>(file.flush()), "write the datastream file");
    }

    std::string base_;
    vc::test::KeySession session_;
    std::unique_ptr<vellumcrest_user> owner_;
};

// The shell's fakes the controller needs beside the engine.
using ShellFakes = vc::bench::ShellFakes;

// The client engine of an offline session, which can be made to look online
// to the controller: the benchmarks of commands that are only offered online
// then run them over the local database, with their requests left queued.
class SessionEngine final : public vc::shell::ClientEngine
{
public:
    using ClientEngine::ClientEngine;
    void LookOnline() { looks_online_ = true; }
    bool is_online() const override { return looks_online_ || ClientEngine::is_online(); }

private:
    bool looks_online_ = false;
};

// The owner's offline session over the store's database, with the program's
// engine callbacks, and the shell parts a documents controller is built on.
struct OfflineDocumentSession
{
    explicit OfflineDocumentSession(const std::string& base)
    {
        harness.frame.data_directory = QString::fromStdString(base + "data/");
        harness.frame.user_name = QString::fromLatin1(kOwner);
        harness.frame.office_name = QString::fromLatin1(kOffice);
        client.set_callbacks(vc::shell::MakeEngineCallbacks(0));
        require(client.open(0, "", 0, "", "", "127.0.0.1", 1, 30, base, false, kOwner, kOffice,
                            ObfuscatedString(kPassphrase)) &&
                    client.start_offline(),
                "offline session");
        harness.frame.SetOffline();
    }
    ~OfflineDocumentSession() { client.stop_offline(); }
    // The controller sees an online session; nothing reaches an office.
    void LookOnline()
    {
        client.LookOnline();
        harness.frame.SetOnline();
    }
    OfflineDocumentSession(const OfflineDocumentSession&) = delete;
    OfflineDocumentSession& operator=(const OfflineDocumentSession&) = delete;

    // The controller's ports over this session, with its pane and filter
    // tree, and the dialogs given (none: the session's).
    DocInterfacePorts Ports(std::function<DocumentPaneView*()> view,
                            std::function<vc::shell::CHostTreeView*()> filter_tree,
                            DocumentDialogs* own_dialogs = nullptr)
    {
        return {client,
                central,
                harness.frame,
                folders,
                harness.prompter,
                harness.waits,
                harness.clock,
                harness.launcher,
                own_dialogs != nullptr ? *own_dialogs : dialogs,
                checker,
                {},
                std::move(view),
                std::move(filter_tree),
                nullptr,
                {}};
    }

    vellumcrest_client engine_client;
    SessionEngine client{engine_client};
    ShellFakes harness;
    ScopedPopupRegistry installed_popups{harness.frame.popups};
    vc::bench::QuietAreaViews views{0};
    vc::shell::NullDocumentSteps steps;
    vc::shell::MainFrameFolderSession session{harness.frame};
    vc::shell::LocalFolders folders{{session, harness.documents, harness.secure_deleter,
                                     harness.secure_delete_dialogs, harness.prompter, harness.waits}};
    vc::shell::CentralInterface central{vc::bench::CentralPortsOver(client, harness, views, steps)};
    CancellingDocumentDialogs dialogs{harness.prompter};
    vc::bench::NoWorkFileChecker checker;
};

} // namespace vc::bench::local_documents
