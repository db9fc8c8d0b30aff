#pragma once
// The creation commands on the shell harness: an online session with users
// and share groups, a scripted create wizard that completes the settings
// (and, for a new document, makes the file from which the document is
// created), and the secure deleter taking files away as the real one does.
#include "../commands/commands_fixture.h"
#include "engine/objects/keys/vellumcrest_share_groups.h"
#include "engine/objects/users/vellumcrest_user_info.h"
#include "engine/objects/users/vellumcrest_user_key_signature.h"
#include "ui/components/dialogs/control_ids.h"
#include "ui/documents/create_wizard/create_wiz_info.h"
#include "ui/documents/state/document_create_settings.h"

#include <QDir>

namespace vc::test::create_fixture {

class CreateFixture : public commands_fixture::CommandsFixture
{
public:
    CreateFixture()
    {
        harness.secure_deleter.moves_files = true;
        harness.engine.script.local_users_info = [] {
            auto users = std::make_unique<vellumcrest_user_info>();
            for (const auto& [name, stamp] : {std::pair{"alice", 40}, std::pair{"bob", 75}}) {
                auto user = std::make_unique<vellumcrest_user>();
                user->set_username(name);
                user->set_timestamp(stamp);
                users->add(std::move(user));
            }
            return users;
        };
        // No document has the name unless a test says so.
        harness.engine.script.matching_object = [](const std::vector<std::string>&, std::int64_t& id) {
            id = 0;
            return true;
        };
        harness.engine.script.local_share_groups = [] {
            return std::make_unique<vellumcrest_share_groups>();
        };
        dialogs.create_wizard = [this](CreateWizInfo& info) {
            seen_mode = info.mode;
            seen_snapshots =
                info.users != nullptr && info.share_groups != nullptr && info.folder_tree != nullptr;
            seen_settings = *info.settings;
            wait_depth_in_wizard = harness.waits.depth;
            if (complete)
                complete(info);
            return wizard_result;
        };
    }
    QString WizardFile() const { return harness.data_folder.path() + "/wizard-new.txt"; }
    // The wizard of a new document: folders and texts chosen, the file made.
    void NewDocumentWizard(const std::string& name, const QByteArray& content)
    {
        complete = [this, name, content](CreateWizInfo& info) {
            info.settings->name = name;
            info.settings->folders = {"Projects"};
            info.settings->description = "About the plan";
            info.settings->status = "Draft";
            info.settings->first_version_description = "First";
            info.settings->request_read_receipt = true;
            info.settings->keep_locked_after_upload = true;
            // The wizard's names page ticks this for every new document.
            info.settings->secure_delete_source_files = true;
            doc_session_fixture::WriteBytes(WizardFile(), content);
            info.files->append(WizardFile());
            if (signatures >= 0) {
                info.key_signatures = std::make_unique<vc::shell::KeySignatures>();
                for (int i = 0; i < signatures; ++i)
                    info.key_signatures->push_back(std::make_unique<vellumcrest_user_key_signature>());
            }
        };
    }
    QString ProjectsPath(const QString& name) { return WorkFolder() + "Projects/" + name; }
    std::vector<int> QueuedTypes()
    {
        std::vector<int> types;
        for (std::size_t i = 0; i < Queue().Count(); ++i)
            types.push_back(Queue().At(i).type);
        return types;
    }

    std::function<void(CreateWizInfo&)> complete;
    int wizard_result = kIdWizFinish;
    // Key signatures the wizard hands back: -1 none, else that many.
    int signatures = -1;
    std::int32_t seen_mode = -1;
    bool seen_snapshots = false;
    DocumentCreateSettings seen_settings;
    int wait_depth_in_wizard = -1;
};

} // namespace vc::test::create_fixture
