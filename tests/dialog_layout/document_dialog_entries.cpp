// The documents' dialogs: properties, notes and tasks, the audit, sharing,
// versions and the create wizard in each of its modes.
#include "dialog_layout/dialog_catalogue.h"
#include "engine/objects/sharing/vellumcrest_object_share_list_change.h"
#include "engine/objects/snapshots/vellumcrest_object_info.h"
#include "support/shell/fake_dialogs.h"
#include "support/shell/fake_engine.h"
#include "support/ui/fake_document_properties_services.h"
#include "ui/components/popups/popup_registry.h"
#include "ui/documents/create_wizard/create_wiz_bench.h"
#include "ui/documents/create_wizard/create_wiz_dlg.h"
#include "ui/documents/model/document_version_metadata.h"
#include "ui/documents/model/vellumcrest_document.h"
#include "ui/documents/ports/document_edit_dialog_params.h"
#include "ui/documents/properties/doc_basic_info_dlg.h"
#include "ui/documents/properties/doc_notes_dlg.h"
#include "ui/documents/properties/doc_tasks_dlg.h"
#include "ui/documents/properties/item_pages_bench.h"
#include "ui/documents/properties/modify_share_list_audit_details_dlg.h"
#include "ui/documents/properties/new_note_dlg.h"
#include "ui/documents/properties/new_task_dlg.h"
#include "ui/documents/properties/object_audit_context.h"
#include "ui/documents/properties/object_audit_dlg.h"
#include "ui/documents/properties/object_audit_texts.h"
#include "ui/documents/sharing/doc_security_dlg.h"
#include "ui/documents/versions/doc_versions_dlg.h"
#include "ui/documents/versions/version_properties_dlg.h"
#include "ui/documents/versions/versions_services_recorder.h"
#include "ui/shell/filter_tree/folder_tree.h"

#include <QLineEdit>

namespace vc::test {

namespace {

using create_wiz_bench::CreateWizBench;

// "Quarterly report for the board 2006.doc" in "Projects\Alpha", of which
// alice is Manager.
struct BasicInfoBench
{
    // The constructor body runs once the members exist, so the addresses it stores in context are
    // good. They point into this very bench: a copied or moved bench would keep pointers to the
    // old one, and the bench must outlive the dialog made from its context. The parent window is
    // not set here; the entry sets it before it makes the dialog.
    BasicInfoBench()
    {
        // The header is filled through the local pointer first, because the move into
        // info.header_object below leaves this pointer null.
        auto header = std::make_unique<VellumcrestDocument>();
        header->SetDocumentName("Quarterly report for the board 2006.doc");
        header->SetPathFolders({"Projects", "Alpha"});
        header->SetStatus("Draft");
        header->SetDescription("The plan for the next quarter");
        info.header_object = std::move(header);
        // These flags name the parts that info carries, apart from the values themselves, so a
        // change to the parts filled here has to be made in both places.
        info.presence_flags =
            vellumcrest_object_info::kCreation | vellumcrest_object_info::kLastModification |
            vellumcrest_object_info::kHeaderObject | vellumcrest_object_info::kCurrentUserPermissions;
        info.object_id = 42;
        info.creator_name = "carol";
        info.create_time = 1'100'000'000;
        info.modify_time = 1'200'000'000;
        // The same two folders, in the same order, as the header's path above, so the document's
        // place and the tree agree.
        folders.AddPath({QStringLiteral("Projects"), QStringLiteral("Alpha")});
        // The header's status, Draft, is the second text here, so a list that merely stood at its
        // first item would show Final and not the document's status.
        services.status_texts = {QStringLiteral("Final"), QStringLiteral("Draft")};
        context.controller = &services;
        context.object_info = &info;
        context.access_level = kDocAccessManager;
        context.folder_tree = &folders;
    }

    PopupRegistry registry;
    // Declared after the registry it refers to. Members are destroyed in reverse order, so the
    // installation ends before the registry goes.
    ScopedPopupRegistry installed{registry};
    FakeDocumentPropertiesServices services;
    vellumcrest_object_info info;
    CFolderTree folders;
    DocPropertiesContext context;
};

// Fills in the record of a signature: that it is set, who signed and when. Nothing is computed
// from any content, so the result serves for display and not as proof of a signed text.
vellumcrest_digital_signature SignatureBy(const std::string& signer, std::int64_t time)
{
    vellumcrest_digital_signature signature;
    signature.is_set = true;
    signature.signer_user_name = signer;
    signature.key_index = 0;
    signature.time = time;
    return signature;
}

// A document created by alice, locked by bob and shared anew by alice, with
// two versions.
struct AuditBench
{
    // The kind only ends up in info.object_type; users, audits, signatures and versions are the
    // same for each kind. That is how one bench serves both the document audit and the message
    // audit.
    explicit AuditBench(std::uint32_t kind = kDocumentObjectKind)
    {
        engine.open(0, "", 0, "", "", "", 0, 30, "data", false, "alice", "office", ObfuscatedString("pass"));
        engine.start_offline();
        // These three are all the names that sign or act below. The full name differs from the
        // user name, "bob" becoming "bob full", so one can tell on screen which of the two is
        // shown.
        for (const char* name : {"alice", "bob", "carol"}) {
            auto user = std::make_unique<vellumcrest_user>();
            user->set_username(name);
            user->set_full_name(std::string(name) + " full");
            users.add(std::move(user));
        }
        // The engine keeps this function and may call it later, and it reaches the users through
        // the captured this, so the bench must stay where it was built. A known name gives the
        // caller a public copy of its own; a name that is not among the users, such as "dave",
        // gives null.
        engine.script.local_user = [this](const std::string& name) -> std::unique_ptr<vellumcrest_user> {
            const vellumcrest_user* user = users.lookup(name);
            return user != nullptr ? user->clone_public() : nullptr;
        };
        info.presence_flags = vellumcrest_object_info::kShareList |
                              vellumcrest_object_info::kShareListSignature |
                              vellumcrest_object_info::kHeaderSignature | vellumcrest_object_info::kAudits |
                              vellumcrest_object_info::kAuditSignatures | vellumcrest_object_info::kVersions |
                              vellumcrest_object_info::kVersionSignatures;
        info.object_id = 0x1234;
        info.object_type = kind;
        // The header and the share list are signed by different people at different times, so one
        // mistaken for the other would be noticed.
        info.header_signature = SignatureBy("alice", 1000);
        info.share_list_signature = SignatureBy("carol", 1001);
        const struct
        {
            std::uint32_t action;
            const char* name;
            const char* user;
        } entries[] = {{1, "Create", "alice"}, {2, "Lock", "bob"}, {7, "Modify Share List", "alice"}};
        // One clock runs through both loops, so no two of these events share a time. The audits
        // take 2000, 2001 and 2002; version 1 is then signed at 2003 and 2004, version 2 at 2005
        // and 2006.
        std::int64_t time = 2000;
        for (const auto& entry : entries) {
            auto audit = std::make_unique<vellumcrest_object_audit_info>();
            audit->action = entry.action;
            audit->action_name = entry.name;
            audit->user_name = entry.user;
            audit->time = time;
            // The clock moves on only here, after audit->time was read, so an audit and its
            // signature carry the same time.
            audit->signature = SignatureBy(entry.user, time++);
            // release() gives up the local ownership, so from here on the list holds the only
            // pointer to the audit.
            info.audits.Add(audit.release());
        }
        // Version ids begin at 1, not 0.
        for (std::uint32_t id = 1; id <= 2; ++id) {
            auto version = std::make_unique<vellumcrest_object_version_info>();
            version->version_id = id;
            version->complete = true;
            // Metadata and data stream are signed by different users, bob and carol, so each
            // version has two signatures that can be told apart.
            version->metadata_signature = SignatureBy("bob", time++);
            version->datastream_signature = SignatureBy("carol", time++);
            info.versions.Add(version.release());
        }
    }

    // Gathers the addresses of the bench's own members and of the parent. The info, engine,
    // dialogs and users are not copied, so the bench has to outlive a dialog that was given this
    // context.
    ObjectAuditContext Context(QWidget& parent) { return {&info, &engine, &dialogs, &users, &parent}; }

    FakeEngine engine;
    FakeSecurityDialogs dialogs;
    PopupRegistry registry;
    ScopedPopupRegistry installed{registry};
    vellumcrest_user_info users;
    vellumcrest_object_info info;
};

// "Quarterly report for the board 2006.doc" with three downloaded versions.
struct VersionsBench
{
    // Builds the three versions first and then derives the totals and the current version from
    // what the loop left behind, so adding a row to the table needs no other change here.
    VersionsBench()
    {
        auto document = std::make_unique<VellumcrestDocument>();
        document->SetDocumentName("Quarterly report for the board 2006.doc");
        info.header_object = std::move(document);
        info.presence_flags = vellumcrest_object_info::kHeaderObject | vellumcrest_object_info::kVersions |
                              vellumcrest_object_info::kVersionSummary |
                              vellumcrest_object_info::kVersionMetadata |
                              vellumcrest_object_info::kCurrentUserPermissions;
        info.object_id = 77;
        // 4095 is 2^12 - 1, the lowest twelve bits all set.
        info.current_user_permissions = 4095;
        const struct
        {
            // The sizes lie far apart: 1023 is one short of 1024, 2048 is twice 1024, and the last
            // has eight digits, so the size texts differ in length and form.
            const char* creator;
            std::uint64_t size;
            const char* description;
        } specs[] = {{"alice", 1023, "The first draft"},
                     {"bob", 2048, "Bob's figures for the second quarter"},
                     {"alice", 10'000'000, "Final"}};
        std::uint32_t number = 0;
        for (const auto& spec : specs) {
            auto version = std::make_unique<vellumcrest_object_version_info>();
            // The number is raised before the next line reads it, so the versions form one chain:
            // version 1 has parent 0, version 2 has parent 1 and version 3 has parent 2.
            version->version_id = ++number;
            version->parent_version_id = number - 1;
            version->creator_name = spec.creator;
            version->datastream_size = spec.size;
            version->complete = true;
            auto metadata = std::make_unique<VellumcrestDocumentVersionMetadata>();
            metadata->Description = spec.description;
            // Twice the data stream's size, so the two sizes of a version never agree: 1023 gives
            // 2046, and 2048 gives 4096.
            metadata->Size = spec.size * 2;
            version->metadata_object = std::move(metadata);
            info.versions.Add(version.release());
            // Summed along with the versions so that the total matches the rows; the three add
            // 1023 + 2048 + 10,000,000 = 10,003,071.
            info.versions_size += spec.size;
        }
        // After the loop the number is 3, the newest version. The current, last complete and last
        // synchronized versions are all that one, which agrees with each version being complete
        // and with the transfer fraction of 1.0 below.
        info.current_version_id = number;
        info.last_complete_version_id = number;
        info.last_synchronized_version_id = number;
        info.transfer_fraction = 1.0;
        // The parameters hold addresses of the bench's members, so they are of use only as long as
        // this bench lives, and a copy of the bench would still point here.
        params.controller = &services;
        params.info = &info;
    }

    PopupRegistry registry;
    ScopedPopupRegistry installed{registry};
    VersionsServicesRecorder services;
    vellumcrest_object_info info;
    DocVersionsDlgParams params;
};

// The create wizard's names page given a name, where it asks for one.
void NameTheDocument(QWidget& window)
{
    // The search goes through all levels below the window, so it also finds the fields of pages
    // not shown now; the visibility test leaves those out. Only empty fields that a person could
    // type in are filled. Names that are already there stay as they are, and a second call on the
    // same page changes nothing.
    for (QLineEdit* field : window.findChildren<QLineEdit*>()) {
        if (field->isVisible() && field->isEnabled() && !field->isReadOnly() && field->text().isEmpty())
            field->setText(QStringLiteral("Quarterly report"));
    }
}

// Makes one entry for a wizard mode. The mode and the number of files are captured by value,
// because the function stored in the entry runs long after this call has returned.
DialogEntry CreateWizard(const char* name, std::int32_t mode, int files, std::vector<std::string> classes)
{
    return {name,
            std::move(classes),
            [mode, files](QWidget&) {
                CreateWizBench bench(mode);
                // arg() applies to the literal alone, before the root is put in front, so a
                // percent sign in the root's path is not touched. Two files give "Quarterly report
                // 0.txt" and "Quarterly report 1.txt"; with 0 the list stays empty.
                for (int index = 0; index < files; ++index)
                    bench.files.append(bench.Root() + QStringLiteral("/Quarterly report %1.txt").arg(index));
                // Set in every mode, and before the wizard is constructed from the info.
                bench.info.directory = bench.Root();
                CCreateWizDlg wizard(bench.info);
                wizard.DoModal();
            },
            {},
            &NameTheDocument};
}

} // namespace

// Building the list opens nothing. Each entry holds a function that makes its bench and dialog as
// locals when it is called, and the dialog, declared last, is destroyed before the data it points
// to. Since each call starts from new data, an entry can be opened again, as it is for each font
// size, without traces of the last run.
std::vector<DialogEntry> DocumentDialogEntries()
{
    return {
        {"Basic Info",
         {"CDocBasicInfoDlg"},
         [](QWidget& main_window) {
             BasicInfoBench b;
             // Set before the dialog is constructed from this context, as the bench itself knows
             // no window.
             b.context.parent = &main_window;
             CDocBasicInfoDlg dialog(b.context);
             dialog.DoModal();
         }},
        {"Notes",
         {"CDocNotesDlg"},
         [](QWidget& main_window) {
             ItemPagesBench b;
             b.context.parent = &main_window;
             CDocNotesDlg dialog(b.context);
             dialog.DoModal();
         }},
        {"New Note",
         {"CNewNoteDlg"},
         [](QWidget& main_window) {
             ItemPagesBench b;
             b.context.parent = &main_window;
             // The new note's dialog needs the notes dialog it belongs to. That one is only
             // constructed and never run, so the entry lists the note's class alone.
             CDocNotesDlg notes(b.context);
             CNote note;
             CNewNoteDlg dialog(notes, note, false);
             dialog.DoModal();
         }},
        {"Tasks",
         {"CDocTasksDlg"},
         [](QWidget& main_window) {
             ItemPagesBench b;
             b.context.parent = &main_window;
             CDocTasksDlg dialog(b.context);
             dialog.DoModal();
         }},
        {"New Task",
         {"CNewTaskDlg"},
         [](QWidget& main_window) {
             ItemPagesBench b;
             b.context.parent = &main_window;
             // As with the notes, the tasks dialog stands behind the new task without being run.
             CDocTasksDlg tasks(b.context);
             CTask task;
             CNewTaskDlg dialog(tasks, b.context, task, false);
             dialog.DoModal();
         }},
        {"Document Audit",
         {"CObjectAuditDlg"},
         [](QWidget& main_window) {
             AuditBench b;
             CObjectAuditDlg dialog(b.Context(main_window));
             dialog.DoModal();
         }},
        {"Message Audit",
         {"CObjectAuditDlg"},
         [](QWidget& main_window) {
             // The same data as for the document audit; only the object's kind differs.
             AuditBench b(kMessageObjectKind);
             CObjectAuditDlg dialog(b.Context(main_window));
             dialog.DoModal();
         }},
        {"Share list change details",
         {"CModifyShareListAuditDetailsDlg"},
         [](QWidget& main_window) {
             // Only the users, and the popup registry the bench installs, matter here; the change
             // shown is made below. Both people in it, bob and carol, are among the bench's users.
             AuditBench b;
             vellumcrest_object_share_list_change change;
             change.add(499, "bob");
             change.add(4095, "carol");
             CModifyShareListAuditDetailsDlg dialog(change, b.users, &main_window);
             dialog.DoModal();
         }},
        {"Sharing",
         {"CDocSecurityDlg"},
         [](QWidget&) {
             // No wizard is run from this bench; it lends its office's users and groups and its
             // services.
             CreateWizBench bench;
             vellumcrest_object_share_list share_list;
             share_list.set_full_share("alice");
             share_list.set_share("bob", 499);
             DocSecurityDlgParams params;
             params.users = vellumcrest_user_info::create_from_users(bench.office.users.get_users());
             // copy() fills an object that is already there, so an empty one is made first. The
             // dialog thus works on its own set of groups and not on the office's.
             params.share_groups = std::make_unique<vellumcrest_share_groups>();
             bench.office.groups.copy(*params.share_groups);
             // Only the address is passed, so the share list is declared before the dialog and
             // outlives it.
             params.share_list = &share_list;
             params.folder_path = {QStringLiteral("Projects"), QStringLiteral("Alpha")};
             CDocSecurityDlg dialog(params, bench.services);
             dialog.DoModal();
         }},
        {"Versions",
         {"CDocVersionsDlg"},
         [](QWidget&) {
             VersionsBench b;
             CDocVersionsDlg dialog(b.params, b.services);
             dialog.DoModal();
         }},
        {"Version details",
         {"CVersionPropertiesDlg"},
         [](QWidget&) {
             VersionsBench b;
             CDocVersionsDlg versions(b.params, b.services);
             // The versions window is never run here, so its list is filled by hand before the
             // details dialog is made on top of it.
             versions.FillList();
             CVersionPropertiesDlg dialog(versions, 1, false);
             dialog.DoModal();
         }},
        CreateWizard("New Document", kCreateWizNewDocument, 0,
                     {"CCreateWizDlg", "CCreateWizPageNames", "CCreateWizPageShare"}),
        // The folder's share page waits for a new folder made in the tree.
        CreateWizard("New Document Folder", kCreateWizNewFolder, 0,
                     {"CCreateWizDlg", "CCreateWizPageFolder"}),
        CreateWizard("Import Documents", kCreateWizImportFiles, 2,
                     {"CCreateWizDlg", "CCreateWizPageNames", "CCreateWizPageShare"}),
        CreateWizard("Import Directory", kCreateWizImportDirectory, 0,
                     {"CCreateWizDlg", "CCreateWizPageNames", "CCreateWizPageShare"}),
    };
}

} // namespace vc::test
