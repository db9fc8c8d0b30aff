/*
 * Builds the options sheet from seven pages and tracks whether the user has changed anything. The
 * constructor creates the pages, then looks up OK, then adds the pages in tab order. From then on
 * a page reports a change through MarkChanged, which enables OK and marks the title. OnCancel
 * reads the same flag to decide whether to ask before closing.
 */
#include "ui/users/options/options_tab_dlg.h"

#include "ui/components/dialogs/control_ids.h"
#include "ui/components/hyperlink/users_guide.h"
#include "ui/components/ports/prompter.h"
#include "ui/users/options/options_ids.h"
#include "ui/users/options/options_page_chat.h"
#include "ui/users/options/options_page_documents.h"
#include "ui/users/options/options_page_local.h"
#include "ui/users/options/options_page_messages.h"
#include "ui/users/options/options_page_other.h"
#include "ui/users/options/options_page_security.h"
#include "ui/users/options/options_page_trust_list.h"

namespace vc::users {

// The pages receive a sheet still under construction. policy_ and services_ are declared before
// the page pointers and so are already set, but ok_button_ is null until the body runs: a page
// constructor must not call MarkChanged.
COptionsTabDlg::COptionsTabDlg(COptions& options, const COfficeOptions& policy,
                               const OptionsServices& services, QWidget* parent)
    : PropertySheet(QString(), parent), RegisteredPropertySheet(this), policy_(policy), services_(services),
      local_(new COptionsPageLocal(*this, options)), documents_(new COptionsPageDocuments(*this, options)),
      security_(new COptionsPageSecurity(*this, options)), other_(new COptionsPageOther(*this, options)),
      extensions_(new COptionsPageTrustList(*this, options)),
      messages_(new COptionsPageMessages(*this, options)), chat_(new COptionsPageChat(*this, options))
{
    // Taken before any page exists: dialogs the pages open are descendants
    // of the sheet too, with buttons of the same ids.
    ok_button_ = FindControl(this, kIdOk);
    FindControl(this, kIdApplyNow)->hide();
    ShowHelpButton(true);
    AddPage(documents_);
    AddPage(messages_);
    AddPage(chat_);
    AddPage(security_);
    AddPage(extensions_);
    AddPage(local_);
    AddPage(other_);
    setWindowTitle(QString::fromLatin1(kOptionsTitle));
}

COptionsTabDlg::~COptionsTabDlg() = default;

void COptionsTabDlg::MarkChanged()
{
    changed_ = true;
    ok_button_->setEnabled(true);
    const QString title = windowTitle();
    // The suffix test keeps repeated reports from adding a second star.
    if (!title.endsWith(QStringLiteral(" *")))
        setWindowTitle(title + QStringLiteral(" *"));
}

void COptionsTabDlg::OnInitDialog()
{
    PropertySheet::OnInitDialog();
    // Uses changed_ rather than false, so a change reported before the sheet is initialised keeps
    // OK enabled.
    ok_button_->setEnabled(changed_);
}

void COptionsTabDlg::OnCancel()
{
    if (changed_ &&
        services_.prompter.Prompt(this, QString::fromLatin1(kDiscardChangesText),
                                  QString::fromLatin1(kOptionsMessageCaption), PromptIcon::Question,
                                  PromptButtons::YesNo) != PromptAnswer::Yes)
        return;
    // The end of the session may have killed the sheet while it asked.
    if (IsWindowOpen())
        PropertySheet::OnCancel();
}

void COptionsTabDlg::OnHelp()
{
    OpenHelpTopic(this, ProgramUsersGuide(), HelpTopic::Options, &services_.prompter);
}

} // namespace vc::users
