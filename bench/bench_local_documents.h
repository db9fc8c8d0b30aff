#pragma once
// A local database of documents and an offline session of the real engine
// over it, for the benchmarks that run the documents controller on stored
// documents: the owner with keys, documents written in transactions of
// 1,000 (each with its own key, signed share list and a create audit), and
// the shell's fakes around the offline client.
#include "bench_controller_parts.h"
#include "bench_shell_fakes.h"
#include "bench_support.h"
#include "engine/database/core/vellumcrest_database.h"
#include "engine/foundation/memory/vellumcrest_obfuscated_string.h"
#include "engine/objects/audits/vellumcrest_object_audit.h"
#include "engine/objects/stored/vellumcrest_object.h"
#include "engine/objects/stored/vellumcrest_object_private_data.h"
#include "engine/objects/users/vellumcrest_user.h"
#include "engine/protocol/client/vellumcrest_client.h"
#include "support/key_session.h"
#include "support/shell/shell_harness.h"
#include "support/test_users.h"
#include "ui/components/popups/popup_registry.h"
#include "ui/documents/controller/doc_interface.h"
#include "ui/documents/ports/unavailable_document_dialogs.h"
#include "ui/documents/state/work_file_checker.h"
#include "ui/shell/actions/document_steps.h"
#include "ui/shell/central/central_interface.h"
#include "ui/shell/central/engine_callbacks.h"
#include "ui/shell/engine/client_engine.h"
#include "ui/shell/local_folders/folder_session.h"
#include "ui/shell/local_folders/local_folders.h"

#include <ctime>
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

// What one stored document holds; a null part is left out.
struct DocumentParts
{
    std::uint64_t timestamp = 0;
    std::unique_ptr<vellumcrest_serialized_object> header;
    std::unique_ptr<vellumcrest_serialized_object> metadata;
    // The owner's private data of the document.
    std::unique_ptr<vellumcrest_serialized_object> private_data;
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

    std::string base_;
    vc::test::KeySession session_;
    std::unique_ptr<vellumcrest_user> owner_;
};

// The shell's fakes the controller needs beside the engine.
using ShellFakes = vc::bench::ShellFakes;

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
    OfflineDocumentSession(const OfflineDocumentSession&) = delete;
    OfflineDocumentSession& operator=(const OfflineDocumentSession&) = delete;

    // The controller's ports over this session, with its pane and filter tree.
    DocInterfacePorts Ports(std::function<DocumentPaneView*()> view,
                            std::function<vc::shell::CHostTreeView*()> filter_tree)
    {
        return {client,
                central,
                harness.frame,
                folders,
                harness.prompter,
                harness.waits,
                harness.clock,
                harness.launcher,
                dialogs,
                checker,
                {},
                std::move(view),
                std::move(filter_tree),
                nullptr,
                {}};
    }

    vellumcrest_client engine_client;
    vc::shell::ClientEngine client{engine_client};
    ShellFakes harness;
    ScopedPopupRegistry installed_popups{harness.frame.popups};
    vc::bench::QuietAreaViews views{0};
    vc::shell::NullDocumentSteps steps;
    vc::shell::MainFrameFolderSession session{harness.frame};
    vc::shell::LocalFolders folders{{session, harness.documents, harness.secure_deleter,
                                     harness.secure_delete_dialogs, harness.prompter, harness.waits}};
    vc::shell::CentralInterface central{vc::bench::CentralPortsOver(client, harness, views, steps)};
    UnavailableDocumentDialogs dialogs{harness.prompter};
    vc::bench::NoWorkFileChecker checker;
};

} // namespace vc::bench::local_documents
