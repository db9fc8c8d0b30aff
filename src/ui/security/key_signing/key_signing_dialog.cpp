/*
 * Runs a modal window where the signed-in user signs other users' keys one after another. The
 * constructor lays out the controls, and OnInitDialog fills the tree and then restores the
 * window's placement. Selection changes arrive through OnListNotify and decide which buttons are
 * enabled. OnSignKey refuses unsuitable users, then leaves the confirmation, the engine's work and
 * the tree refresh to SignSelectedUser, which stores the result straight in the caller's list. The
 * flag changed_ records that at least one signature was stored; it goes with the enabled OK button
 * and the question in OnCancel.
 */
#include "ui/security/key_signing/key_signing_dialog.h"

#include "engine/objects/users/vellumcrest_user_info.h"
#include "ui/components/dialogs/control_ids.h"
#include "ui/components/hyperlink/users_guide.h"
#include "ui/components/ports/prompter.h"
#include "ui/components/treelist/sec_tree_defs.h"
#include "ui/components/users_tree/users_tree_ctrl.h"
#include "ui/security/key_signing/key_signing_flow.h"
#include "ui/security/key_signing/key_signing_ids.h"
#include "ui/security/key_signing/key_signing_window.h"
#include "ui/security/keys/fingerprint_controls.h"
#include "ui/security/office_options.h"
#include "ui/security/security_session.h"
#include "ui/security/users_tree_choice.h"

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>

namespace vc::security {

CKeySigningDialog::CKeySigningDialog(vellumcrest_user_info& users, SecuritySession& session,
                                     const QString& user_name, const QString& office_name,
                                     vc::shell::KeySignatures& signatures, QWidget* parent)
    : CResizeDialog(parent), RegisteredDialog(this, false), users_(users), session_(session),
      user_name_(user_name), office_name_(office_name), signatures_(signatures)
{
    BuildControls();
}

CKeySigningDialog::~CKeySigningDialog()
{
    // The tree reports to this dialog while its items go.
    delete tree_;
    // A child widget left to the Qt base class would be deleted only after this class's own
    // members had gone, too late for the tree's reports.
    tree_ = nullptr;
}

void CKeySigningDialog::BuildControls()
{
    constexpr int kLeftWidth = 335;
    constexpr int kButtonLeft = 348;
    constexpr int kButtonWidth = 105;

    setWindowTitle(QStringLiteral("Vellumcrest - Key Signing"));
    constexpr QRect kPromptPlace(7, 7, kLeftWidth, 32);
    prompt_ = AddPrompt(
        *this,
        QStringLiteral("To establish trust with a user, examine the user's fingerprint and then sign the "
                       "user's key."),
        kPromptPlace);
    // What the text needs beyond its designed lines moves everything below it.
    const int grown = prompt_->height() - kPromptPlace.height();
    // Every top below the prompt carries the same offset. If the text needs 48 pixels instead of
    // 32, grown is 16: the tree starts at 60 instead of 44, the flat list box at 338 instead of
    // 322, and the height passed to FitAroundControls is 366 instead of 350.
    tree_ = AddChoiceUsersTree(*this, users_, session_, ChoiceMarks::kNone,
                               QRect(7, 44 + grown, kLeftWidth, 272));
    flat_list_ = AddFlatListBox(*this, QRect(7, 322 + grown, kLeftWidth, 20));

    ok_ = AddButton(this, kIdOk, QStringLiteral("OK"), QRect(kButtonLeft, 44 + grown, kButtonWidth, 24));
    ok_->setDefault(true);
    auto* cancel = AddButton(this, kIdCancel, QStringLiteral("Cancel"),
                             QRect(kButtonLeft, 74 + grown, kButtonWidth, 24));
    auto* help =
        AddButton(this, kIdHelp, QStringLiteral("Help"), QRect(kButtonLeft, 104 + grown, kButtonWidth, 24));
    details_ = AddButton(this, kIdKeySigningDetails, QStringLiteral("&Details..."),
                         QRect(kButtonLeft, 144 + grown, kButtonWidth, 24));
    fingerprint_ = AddButton(this, kIdKeySigningFingerprint, QStringLiteral("&Fingerprint..."),
                             QRect(kButtonLeft, 174 + grown, kButtonWidth, 24));
    sign_key_ = AddButton(this, kIdSignKey, QStringLiteral("&Sign Key..."),
                          QRect(kButtonLeft, 204 + grown, kButtonWidth, 24));
    FitAroundControls(*this, QSize(460, 350 + grown), 7);
    help->setEnabled(ProgramUsersGuide().IsAvailable());

    connect(ok_, &QPushButton::clicked, this, [this] { OnOK(); });
    connect(cancel, &QPushButton::clicked, this, [this] { OnCancel(); });
    ConnectTreeButtons(*this, session_, *tree_, *help, *details_, *fingerprint_);
    connect(sign_key_, &QPushButton::clicked, this, [this] { OnSignKey(); });
    connect(flat_list_, &QCheckBox::toggled, this, [this] { OnFlatList(); });
}

void CKeySigningDialog::OnInitDialog()
{
    CResizeDialog::OnInitDialog();
    SetKeySigningIcon(*this);
    {
        // Without the blocker a change of the check mark would run OnFlatList before the tree is
        // initialised and filled. The explicit call further down does that work once the users are
        // there.
        const QSignalBlocker blocker(flat_list_);
        flat_list_->setChecked(false);
    }
    tree_->Initialize(false, false);
    tree_->FillTree(user_name_);
    // Asked only after FillTree, because the answer depends on what the tree shows once it is
    // filled.
    flat_list_->setEnabled(tree_->IsShowingTree());
    OnFlatList();
    UpdateUserButtons();
    ok_->setEnabled(false);

    // The controls are anchored while they still stand at their designed places; loading the
    // placement comes after, since it may resize the window.
    AnchorKeySigningControls(
        *this, *prompt_, *tree_, *flat_list_,
        {kIdOk, kIdCancel, kIdHelp, kIdKeySigningDetails, kIdKeySigningFingerprint, kIdSignKey});
    LoadPlacement(parentWidget() != nullptr ? parentWidget() : this,
                  QString::fromLatin1(kKeySigningSettingsSection),
                  QString::fromLatin1(kKeySigningPlacementEntry));
}

std::intptr_t CKeySigningDialog::OnListNotify(int /*control_id*/, NMHDR& record)
{
    if (record.code == TVN_SELCHANGED)
        UpdateUserButtons();
    return 0;
}

void CKeySigningDialog::UpdateUserButtons()
{
    // sign_key_ is created after details_ and fingerprint_, so testing it covers all three
    // buttons. An early report from the tree finds it still null and is dropped; OnInitDialog
    // calls this method again when everything exists.
    if (sign_key_ == nullptr || tree_ == nullptr)
        return; // the tree reports its first selection while it is being created
    const bool user = tree_->IsUserItem(tree_->GetCurrentItem());
    details_->setEnabled(user);
    fingerprint_->setEnabled(user);
    sign_key_->setEnabled(user);
}

void CKeySigningDialog::OnFlatList()
{
    // FlipUsersTree does nothing when the tree already shows the wanted form, so OnInitDialog can
    // call this without a needless refill.
    FlipUsersTree(*tree_, flat_list_->isChecked(), session_);
    UpdateUserButtons();
}

void CKeySigningDialog::OnSignKey()
{
    vellumcrest_user* selected = tree_->UserOf(tree_->GetCurrentItem());
    if (selected == nullptr)
        return;
    // No wait cursor over the questions: the signing flow shows it only
    // while the engine signs.
    const QString caption = QString::fromLatin1(kKeySigningMessageCaption);
    Prompter& prompter = session_.GetPrompter();
    // The checks run from the most specific answer to the most general, and the first that applies
    // ends the attempt. A disabled user whose key has also expired therefore gets only the message
    // about not being enabled.
    if (QString::fromStdString(selected->get_username()) == user_name_) {
        prompter.Prompt(this, QString::fromLatin1(kOwnKeySelfSignedText), caption, PromptIcon::Information,
                        PromptButtons::Ok);
        return;
    }
    if (!selected->is_enabled()) {
        prompter.Prompt(this, QString::fromLatin1(kUserNotEnabledText), caption, PromptIcon::Warning,
                        PromptButtons::Ok);
        return;
    }
    // Stricter than the check in SignSelectedUser, which asks only whether a key set exists: here
    // the key must also be valid under the policy's expiry in months. Both cases give the same
    // text.
    if (!selected->has_valid_key(session_.GetOfficeOptions().KeyExpiryMonths)) {
        prompter.Prompt(this, QString::fromLatin1(kNoKeyText), caption, PromptIcon::Warning,
                        PromptButtons::Ok);
        return;
    }
    const vellumcrest_user& current = CurrentUserOf(users_, user_name_, "CKeySigningDialog::OnSignKey");
    if (!SignSelectedUser(session_, this, current, *selected, users_, *tree_, signatures_))
        return;
    // Only the first stored signature changes the window. After three signatures the title still
    // ends in a single asterisk, and OK is never disabled again.
    if (!changed_) {
        setWindowTitle(windowTitle() + QStringLiteral("*"));
        ok_->setEnabled(true);
        changed_ = true;
    }
}

void CKeySigningDialog::OnOK()
{
    // Enter before the first signature does nothing.
    if (!ok_->isEnabled())
        return;
    SavePlacement();
    EndDialog(kIdOk);
}

void CKeySigningDialog::OnCancel()
{
    // With no signature stored, the left side is false and the window closes without a question.
    // Otherwise any answer but Yes keeps it open with the signatures still in the caller's list.
    if (changed_ &&
        session_.GetPrompter().Prompt(this, QStringLiteral("Are you sure you want to discard your changes?"),
                                      QString::fromLatin1(kKeySigningMessageCaption), PromptIcon::Question,
                                      PromptButtons::YesNo) != PromptAnswer::Yes)
        return;
    SavePlacement();
    EndDialog(kIdCancel);
}

void CKeySigningDialog::SavePlacement()
{
    // The qualification is needed: this class's own SavePlacement without arguments hides the
    // inherited one that takes the section and entry.
    CResize::SavePlacement(QString::fromLatin1(kKeySigningSettingsSection),
                           QString::fromLatin1(kKeySigningPlacementEntry));
}

} // namespace vc::security
