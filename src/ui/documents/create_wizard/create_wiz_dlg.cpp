/*
 * Runs the create wizard as a property sheet over the caller's record, which the sheet and its
 * pages share by reference. The constructor checks the record and adds the pages that fit the
 * mode. When the dialog opens, a new document without a file first gets one in the temporary
 * folder, and only then are the pages initialised. If that fails, the wizard closes as cancelled.
 */
#include "ui/documents/create_wizard/create_wiz_dlg.h"

#include "engine/foundation/diagnostics/vellumcrest_fatal_error.h"
#include "engine/foundation/diagnostics/vellumcrest_trace_log.h"
#include "ui/components/dialogs/control_ids.h"
#include "ui/components/hyperlink/users_guide.h"
#include "ui/components/ports/prompter.h"
#include "ui/components/ports/wait_cursor.h"
#include "ui/components/resize/window_placement.h"
#include "ui/documents/create_wizard/create_wiz_checks.h"
#include "ui/documents/create_wizard/create_wiz_info.h"
#include "ui/documents/create_wizard/create_wiz_page_folder.h"
#include "ui/documents/create_wizard/create_wiz_page_names.h"
#include "ui/documents/create_wizard/create_wiz_page_share.h"
#include "ui/documents/create_wizard/create_wiz_services.h"
#include "ui/documents/state/document_create_settings.h"

#include <QFile>
#include <QPushButton>

namespace {

// Loading and saving must use the same entry, or the window's last place is not found again.
constexpr const char* kPlacementEntry = "Create Wizard";

// The log line tells which rule was broken; the fatal error's text is the same for all of them.
void FailCheck(const char* log_text)
{
    LogMessage(log_text);
    VC_FATAL("CCreateWizDlg::CCreateWizDlg");
}

} // namespace

CCreateWizDlg::CCreateWizDlg(CreateWizInfo& info)
    : CResizePropertySheet(QString(), info.parent), RegisteredPropertySheet(this), info_(info)
{
    // The pages and the methods below dereference these pointers without testing them, so a
    // missing one must stop here, before any page is built.
    VC_CHECK(info_.settings != nullptr && info_.services != nullptr && info_.users != nullptr &&
                 info_.share_groups != nullptr,
             "CCreateWizDlg::CCreateWizDlg");
    CheckRecord();
    // Only one of the two first pages is ever made; the other pointer stays null, and the share
    // page follows in every mode.
    if (info_.mode == kCreateWizNewFolder) {
        folder_ = new CCreateWizPageFolder(info_);
        AddPage(folder_);
    } else {
        names_ = new CCreateWizPageNames(info_);
        AddPage(names_);
    }
    share_ = new CCreateWizPageShare(info_);
    AddPage(share_);
    SetWizardMode();
    ShowHelpButton(true);
}

CCreateWizDlg::~CCreateWizDlg() = default;

void CCreateWizDlg::CheckRecord() const
{
    // A missing file list counts as an empty one.
    const qsizetype files = info_.files != nullptr ? info_.files->size() : 0;
    switch (info_.mode) {
    case kCreateWizNewDocument:
        // No file means the wizard makes one when it opens; a single file is taken as the new
        // document's content, and no other is made.
        if (files >= 2)
            FailCheck("CCreateWizDlg::CCreateWizDlg - create mode not initialised properly");
        break;
    case kCreateWizImportFiles:
        if (files == 0)
            FailCheck("CCreateWizDlg::CCreateWizDlg - import mode not initialised properly");
        break;
    case kCreateWizImportDirectory:
        if (info_.directory.isEmpty())
            FailCheck("CCreateWizDlg::CCreateWizDlg - import directory mode not initialised properly");
        break;
    case kCreateWizImportDetected:
        if (files == 0)
            FailCheck("CCreateWizDlg::CCreateWizDlg - check new files import mode not initialised properly");
        break;
    default:
        break;
    }
}

QString CCreateWizDlg::ModeCaption() const
{
    switch (info_.mode) {
    case kCreateWizNewDocument:
        return QStringLiteral("Vellumcrest - New Document");
    case kCreateWizNewFolder:
        return QStringLiteral("Vellumcrest - New Document Folder");
    case kCreateWizImportFiles:
        // The list can be dereferenced here because the constructor refused this mode without
        // files.
        return info_.files->size() == 1 ? QStringLiteral("Vellumcrest - Import Document")
                                        : QStringLiteral("Vellumcrest - Import Documents");
    case kCreateWizImportDirectory:
        return QStringLiteral("Vellumcrest - Import Directory");
    case kCreateWizImportDetected:
        return QStringLiteral("Vellumcrest - Import Detected Documents");
    case kCreateWizInterOfficeCopy:
        return QStringLiteral("Vellumcrest - Inter-office Copy Documents");
    default:
        VC_FATAL("CCreateWizDlg::OnInitDialog");
    }
}

void CCreateWizDlg::OnInitDialog()
{
    WaitCursor wait(info_.services->GetWaitIndicator());
    setWindowTitle(info_.title.isEmpty() ? ModeCaption() : info_.title);
    // The new file is made before the names page shows the name it got.
    const bool needs_file =
        info_.mode == kCreateWizNewDocument && (info_.files == nullptr || info_.files->isEmpty());
    if (needs_file && !PrepareNewFile()) {
        // The sheet's own initialisation is skipped, so no page is shown for a document without a
        // file.
        EndDialog(kIdCancel);
        return;
    }
    CResizePropertySheet::OnInitDialog();
    if (auto* help = qobject_cast<QPushButton*>(FindControl(this, kIdHelp)))
        help->setEnabled(ProgramUsersGuide().IsAvailable());
    // Without a parent window the placement is worked out relative to the wizard itself.
    LoadPlacement(parentWidget() != nullptr ? parentWidget() : this, kDialogSettingsSection,
                  QString::fromLatin1(kPlacementEntry));
}

// False after a failure, which has then been logged and shown to the user. On success the path
// replaces the contents of the caller's file list, if there is one.
bool CCreateWizDlg::PrepareNewFile()
{
    DocumentCreateSettings& settings = *info_.settings;
    // The default goes into the shared settings, so the pages see the same name the file was made
    // from.
    if (settings.name.empty())
        settings.name = "New File Name";
    const QString name = QString::fromStdString(settings.name);
    const auto fail = [this](const char* log_text) {
        LogMessage(log_text);
        info_.services->GetPrompter().Prompt(this, QStringLiteral("Unable to create new file."),
                                             QStringLiteral("Vellumcrest"), PromptIcon::Error,
                                             PromptButtons::Ok);
        return false;
    };
    QString path;
    {
        // The block ends the wait cursor before an error prompt can open.
        WaitCursor wait(info_.services->GetWaitIndicator());
        path = info_.services->CreateTempFileName(name);
    }
    if (path.isEmpty())
        return fail("CCreateWizDlg::PrepareNewFile - failed to create new file");

    std::optional<QString> template_file;
    // The extension is that of the created path: "report.odt" looks for a template matching
    // "*.odt" unless the caller gave a key. A path without an extension gets no template, even
    // with a key.
    const QString extension = ExtensionOf(path);
    if (!extension.isEmpty())
        template_file =
            FindDefFile(info_.template_key.isEmpty() ? QStringLiteral("*.") + extension : info_.template_key);
    if (template_file) {
        // QFile::copy does not overwrite, so the path must not exist yet. The same holds for the
        // empty file below, opened with NewOnly.
        if (!QFile::copy(*template_file, path))
            return fail("CCreateWizDlg::PrepareNewFile - failed to copy template file");
        // The copy takes over the template's permissions, which may be read-only or open to
        // others; the owner must be able to edit the document.
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
    } else {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly))
            return fail("CCreateWizDlg::PrepareNewFile - failed to create new file");
        file.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    }
    if (info_.files != nullptr)
        *info_.files = QStringList{path};
    return true;
}

void CCreateWizDlg::StorePlacement() const
{
    SavePlacement(kDialogSettingsSection, QString::fromLatin1(kPlacementEntry));
}

// Anything but Yes keeps the wizard open. The placement is saved only once the user has confirmed,
// while the window still has its size and position.
void CCreateWizDlg::OnCancel()
{
    const PromptAnswer answer = info_.services->GetPrompter().Prompt(
        this, QStringLiteral("Are you sure you want to discard your changes?"), QStringLiteral("Vellumcrest"),
        PromptIcon::Question, PromptButtons::YesNo);
    if (answer != PromptAnswer::Yes)
        return;
    StorePlacement();
    EndDialog(kIdCancel);
}

void CCreateWizDlg::OnHelp()
{
    OpenHelpTopic(this, ProgramUsersGuide(), HelpTopic::Documents, &info_.services->GetPrompter());
}
