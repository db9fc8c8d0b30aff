/*
 * Lets the user resolve a share list that contains untrusted users by signing their keys, removing
 * them or accepting the risk. The work is done on a cloned share list, a second user snapshot and
 * a private signature list, while the tree shows only the users found untrusted at the start.
 * Signing and removing each test the working list again and enable OK once it is no longer
 * untrusted. OK and Ignore both end in HandOver, which passes signatures and share list to the
 * caller; Cancel passes on neither.
 */
#include "ui/security/key_signing/key_signing_on_demand_dialog.h"

#include "engine/foundation/diagnostics/vellumcrest_fatal_error.h"
#include "engine/foundation/diagnostics/vellumcrest_trace_log.h"
#include "engine/objects/sharing/vellumcrest_object_share_list.h"
#include "engine/objects/users/vellumcrest_user_info.h"
#include "engine/objects/users/vellumcrest_user_key_signature.h"
#include "ui/components/dialogs/control_ids.h"
#include "ui/components/hyperlink/users_guide.h"
#include "ui/components/ports/prompter.h"
#include "ui/components/treelist/sec_tree_defs.h"
#include "ui/components/users_tree/users_tree_ctrl.h"
#include "ui/security/key_signing/key_signing_flow.h"
#include "ui/security/key_signing/key_signing_ids.h"
#include "ui/security/key_signing/key_signing_window.h"
#include "ui/security/keys/fingerprint_controls.h"
#include "ui/security/security_session.h"
#include "ui/security/users_tree_choice.h"

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>

#include <algorithm>
#include <iterator>

namespace vc::security {

namespace {

constexpr const char* kOnDemandFunction = "CKeySigningOnDemandDialog::CKeySigningOnDemandDialog";

// Null gives false, so the result of UserOf can be passed in directly even when the current item
// is a folder.
bool IsUntrustedUser(const vellumcrest_user* user)
{
    return user != nullptr && user->trust_path.level == kTrustUntrusted;
}

} // namespace

// Prepares the working copies and collects the untrusted users before any control exists, because
// the tree is built over untrusted_users_. The caller must make sure that the share list is
// untrusted at this point: anything else is fatal.
CKeySigningOnDemandDialog::CKeySigningOnDemandDialog(SecuritySession& session,
                                                     const vellumcrest_user_info& users, bool removal_allowed,
                                                     vellumcrest_object_share_list& share_list,
                                                     vc::shell::KeySignatures& signatures, QWidget* parent,
                                                     std::vector<std::string>* removed_names)
    : CResizeDialog(parent), RegisteredDialog(this, false), session_(session), users_(users),
      removal_allowed_(removal_allowed), share_list_(share_list), working_share_list_(share_list.clone()),
      working_users_(vellumcrest_user_info::create_from_users(users.get_users())),
      untrusted_users_(std::make_unique<vellumcrest_user_info>()), signatures_(signatures),
      removed_names_(removed_names)
{
    // Callers raise the dialog only over an untrusted share list.
    if (working_users_->get_share_list_trust_level(*working_share_list_) != kTrustUntrusted)
        VC_FATAL_TEXT(kOnDemandFunction, "the share list holds no untrusted user");
    std::string name;
    std::int32_t word = 0;
    // get_next_share delivers the entry and moves index on, until -1 ends the loop. As that
    // happens first in the body, the continue below cannot repeat an entry.
    for (int index = working_share_list_->get_first_share(); index != -1;) {
        working_share_list_->get_next_share(index, name, word);
        vellumcrest_user* user = working_users_->lookup(name);
        if (user == nullptr) {
            // Written by others before the user was synchronised here: it
            // counts as untrusted, but there is nothing to show of it.
            LogMessage(std::string(kOnDemandFunction) + ": " + name + " is not a user of the snapshot");
            continue;
        }
        // The record still belongs to working_users_; the unique_ptr is only the form that add
        // requires, and the destructor gives the records up again. The lookup keeps a name from
        // being added twice. Sharing the record is also what lets a recalculation of trust in
        // working_users_ show in the tree.
        if (IsUntrustedUser(user) && untrusted_users_->lookup(name) == nullptr)
            untrusted_users_->add(std::unique_ptr<vellumcrest_user>(user));
    }
    // The list reports the removals of this run only, so names from an earlier one are dropped.
    if (removed_names_ != nullptr)
        removed_names_->clear();
    BuildControls();
}

CKeySigningOnDemandDialog::~CKeySigningOnDemandDialog()
{
    // The tree's items point into the snapshots: it goes first, and the
    // untrusted snapshot only borrowed its records.
    delete tree_;
    tree_ = nullptr;
    // Without this both snapshots would delete the same records when the members are destroyed. It
    // must come after the tree has gone, whose items still refer to them.
    untrusted_users_->forget_all();
}

void CKeySigningOnDemandDialog::BuildControls()
{
    constexpr int kLeftWidth = 335;
    constexpr int kButtonLeft = 348;
    constexpr int kButtonWidth = 105;

    setWindowTitle(QStringLiteral("Vellumcrest - Untrusted Users"));
    constexpr QRect kPromptPlace(7, 7, kLeftWidth, 64);
    prompt_ =
        AddPrompt(*this,
                  QStringLiteral("The share list contains untrusted users.  If you share data with untrusted "
                                 "users, there is a risk that your data may be intercepted.  You may perform "
                                 "key signing at this time, cancel your sharing action,  ignore the risk, or "
                                 "remove the untrusted users."),
                  kPromptPlace);
    // What the text needs beyond its designed lines moves the tree and the
    // box below it; the buttons beside it stay at the top.
    const int grown = prompt_->height() - kPromptPlace.height();
    // If the prompt needs 80 pixels instead of 64, grown is 16: the tree starts at 92, the flat
    // list box at 368, and the height passed to FitAroundControls becomes 396. The button column
    // runs from 7 to 291 in either case.
    tree_ = AddChoiceUsersTree(*this, *untrusted_users_, session_, ChoiceMarks::kNone,
                               QRect(7, 76 + grown, kLeftWidth, 270));
    flat_list_ = AddFlatListBox(*this, QRect(7, 352 + grown, kLeftWidth, 20));

    ok_ = AddButton(this, kIdOk, QStringLiteral("OK"), QRect(kButtonLeft, 7, kButtonWidth, 24));
    ok_->setDefault(true);
    auto* cancel =
        AddButton(this, kIdCancel, QStringLiteral("Cancel"), QRect(kButtonLeft, 37, kButtonWidth, 24));
    auto* ignore = AddButton(this, kIdIgnoreUntrusted, QStringLiteral("&Ignore"),
                             QRect(kButtonLeft, 67, kButtonWidth, 24));
    auto* help = AddButton(this, kIdHelp, QStringLiteral("Help"), QRect(kButtonLeft, 97, kButtonWidth, 24));
    remove_ = AddButton(this, kIdRemoveUntrusted, QStringLiteral("&Remove"),
                        QRect(kButtonLeft, 137, kButtonWidth, 24));
    remove_all_ = AddButton(this, kIdRemoveAllUntrusted, QStringLiteral("Remove &All"),
                            QRect(kButtonLeft, 167, kButtonWidth, 24));
    details_ = AddButton(this, kIdKeySigningDetails, QStringLiteral("&Details..."),
                         QRect(kButtonLeft, 207, kButtonWidth, 24));
    fingerprint_ = AddButton(this, kIdKeySigningFingerprint, QStringLiteral("&Fingerprint..."),
                             QRect(kButtonLeft, 237, kButtonWidth, 24));
    sign_key_ = AddButton(this, kIdSignKey, QStringLiteral("&Sign Key..."),
                          QRect(kButtonLeft, 267, kButtonWidth, 24));
    FitAroundControls(*this, QSize(460, 380 + grown), 7);
    help->setEnabled(ProgramUsersGuide().IsAvailable());

    connect(ok_, &QPushButton::clicked, this, [this] { OnOK(); });
    connect(cancel, &QPushButton::clicked, this, [this] { OnCancel(); });
    connect(ignore, &QPushButton::clicked, this, [this] { OnIgnore(); });
    connect(remove_, &QPushButton::clicked, this, [this] { OnRemove(); });
    connect(remove_all_, &QPushButton::clicked, this, [this] { OnRemoveAll(); });
    ConnectTreeButtons(*this, session_, *tree_, *help, *details_, *fingerprint_);
    connect(sign_key_, &QPushButton::clicked, this, [this] { OnSignKey(); });
    connect(flat_list_, &QCheckBox::toggled, this, [this] { OnFlatList(); });
}

void CKeySigningOnDemandDialog::OnInitDialog()
{
    CResizeDialog::OnInitDialog();
    SetKeySigningIcon(*this);
    {
        // The window starts with the flat list. The signal is blocked because OnFlatList must not
        // run before the tree is filled; it is called directly below.
        const QSignalBlocker blocker(flat_list_);
        flat_list_->setChecked(true);
    }
    tree_->Initialize(false, false);
    tree_->FillTree(session_.GetCurrentUserName());
    flat_list_->setEnabled(tree_->IsShowingTree());
    OnFlatList();

    // OK starts disabled since the constructor accepts only an untrusted list. From here on it is
    // only ever enabled, by OnSignKey, OnRemove or OnRemoveAll.
    ok_->setEnabled(false);
    remove_all_->setEnabled(removal_allowed_);
    // Comes after the flip to the flat list, which may replace the items. The buttons are then
    // updated explicitly, because an empty tree gets no selection and so need not report one.
    SelectFirstUser();
    UpdateUserButtons();

    AnchorKeySigningControls(*this, *prompt_, *tree_, *flat_list_,
                             {kIdOk, kIdCancel, kIdIgnoreUntrusted, kIdRemoveUntrusted, kIdRemoveAllUntrusted,
                              kIdHelp, kIdKeySigningDetails, kIdKeySigningFingerprint, kIdSignKey});
    LoadPlacement(parentWidget() != nullptr ? parentWidget() : this,
                  QString::fromLatin1(kKeySigningSettingsSection),
                  QString::fromLatin1(kKeySigningOnDemandPlacementEntry));
    // Shown last, when the window behind it is filled, laid out and at its restored place.
    session_.DoWarning(kKeySigningWarning, this);
}

// Follows the first child from the top item down to an item without children. With a folder that
// holds a subfolder that holds a user, the user is selected; in the flat list the first item is
// taken as it is. An empty tree, possible when no listed user is in the snapshot, is left without
// a selection.
void CKeySigningOnDemandDialog::SelectFirstUser()
{
    HTREEITEM item = tree_->GetChildItem(nullptr);
    if (item == nullptr)
        return;
    for (HTREEITEM child = tree_->GetChildItem(item); child != nullptr; child = tree_->GetChildItem(item))
        item = child;
    tree_->SetCurrentItem(item);
}

std::intptr_t CKeySigningOnDemandDialog::OnListNotify(int /*control_id*/, NMHDR& record)
{
    if (record.code == TVN_SELCHANGED)
        UpdateUserButtons();
    return 0;
}

void CKeySigningOnDemandDialog::UpdateUserButtons()
{
    // sign_key_ is the last button BuildControls creates, so when it exists, the others used here
    // exist too.
    if (sign_key_ == nullptr || tree_ == nullptr)
        return; // the tree reports its first selection while it is being created
    const vellumcrest_user* user = tree_->UserOf(tree_->GetCurrentItem());
    details_->setEnabled(user != nullptr);
    fingerprint_->setEnabled(user != nullptr);
    sign_key_->setEnabled(user != nullptr);
    // A user whose key was just signed stays in the tree but may no longer be untrusted. Details
    // and the fingerprint remain available then, while Remove is disabled.
    remove_->setEnabled(removal_allowed_ && IsUntrustedUser(user));
}

void CKeySigningOnDemandDialog::OnFlatList()
{
    // The removed users are still in untrusted_users_, from which the tree is refilled, so their
    // items are taken out again after each switch. When nothing was switched, the items are
    // already gone and the loop is skipped.
    if (FlipUsersTree(*tree_, flat_list_->isChecked(), session_)) {
        // The refill brings the removed users back.
        for (const std::string& name : own_removed_names_)
            if (HTREEITEM item = tree_->FindUserItem(name))
                tree_->RemoveUserTreeItem(item, false);
    }
    UpdateUserButtons();
}

bool CKeySigningOnDemandDialog::StillUntrusted() const
{
    // Calculated afresh on each call from the working copies, so it reflects signatures and
    // removals alike.
    return working_users_->get_share_list_trust_level(*working_share_list_) == kTrustUntrusted;
}

void CKeySigningOnDemandDialog::OnSignKey()
{
    vellumcrest_user* selected = tree_->UserOf(tree_->GetCurrentItem());
    if (selected == nullptr)
        return;
    // No wait cursor over the questions: the signing flow shows it only
    // while the engine signs.
    if (QString::fromStdString(selected->get_username()) == session_.GetCurrentUserName()) {
        session_.GetPrompter().Prompt(this, QString::fromLatin1(kOwnKeySelfSignedText),
                                      QString::fromLatin1(kKeySigningMessageCaption), PromptIcon::Information,
                                      PromptButtons::Ok);
        return;
    }
    // The signing user is looked up in the caller's full snapshot, while the selected record
    // belongs to the working one. The new signature goes into own_signatures_, so that Cancel can
    // still drop it.
    const vellumcrest_user& current =
        CurrentUserOf(users_, session_.GetCurrentUserName(), "CKeySigningOnDemandDialog::OnSignKey");
    if (!SignSelectedUser(session_, this, current, *selected, *working_users_, *tree_, own_signatures_))
        return;
    // With A and B untrusted, a signature that makes A trusted leaves OK disabled because of B.
    // Signing or removing B then enables it.
    if (!StillUntrusted())
        ok_->setEnabled(true);
    UpdateUserButtons();
}

// Keeps a second list because the caller may pass no list of its own, and OnFlatList needs the
// names in any case.
void CKeySigningOnDemandDialog::NoteRemoved(const std::string& name)
{
    if (removed_names_ != nullptr)
        removed_names_->push_back(name);
    own_removed_names_.push_back(name);
}

void CKeySigningOnDemandDialog::OnRemove()
{
    if (!removal_allowed_)
        return;
    if (session_.GetPrompter().Prompt(
            this, QStringLiteral("Are you sure you want to remove the selected untrusted user?"),
            QString::fromLatin1(kKeySigningMessageCaption), PromptIcon::Question,
            PromptButtons::YesNo) != PromptAnswer::Yes)
        return;
    // The selection and the trust are read after the question is answered, so the removal acts on
    // the state at that moment. A folder, or a user who is trusted by now, is left alone.
    HTREEITEM item = tree_->GetCurrentItem();
    const vellumcrest_user* user = tree_->UserOf(item);
    if (!IsUntrustedUser(user))
        return;
    // A copy, because the name is still needed after the tree item has gone.
    const std::string name = user->get_username();
    tree_->RemoveUserTreeItem(item, false);
    working_share_list_->remove(name);
    NoteRemoved(name);
    if (!StillUntrusted())
        ok_->setEnabled(true);
    UpdateUserButtons();
}

void CKeySigningOnDemandDialog::OnRemoveAll()
{
    if (!removal_allowed_)
        return;
    if (session_.GetPrompter().Prompt(this,
                                      QStringLiteral("Are you sure you want to remove untrusted users?"),
                                      QString::fromLatin1(kKeySigningMessageCaption), PromptIcon::Question,
                                      PromptButtons::YesNo) != PromptAnswer::Yes)
        return;
    std::vector<std::string> names;
    // The names are gathered first, so the share list is not changed while it is being searched.
    // They come from the working list and not from the tree.
    working_users_->get_untrusted_users(*working_share_list_, names);
    for (const std::string& name : names) {
        // A name without an item in the tree skips this step but is still removed from the share
        // list and noted.
        if (HTREEITEM item = tree_->FindUserItem(name))
            tree_->RemoveUserTreeItem(item, false);
        working_share_list_->remove(name);
        NoteRemoved(name);
    }
    ok_->setEnabled(true);
    UpdateUserButtons();
}

// Works while OK is disabled, as it is the way to go on with users who are still untrusted.
// Signatures and removals made before it are handed over as well.
void CKeySigningOnDemandDialog::OnIgnore()
{
    if (session_.GetPrompter().Prompt(this,
                                      QStringLiteral("Are you sure you want to share with untrusted users?"),
                                      QString::fromLatin1(kKeySigningMessageCaption), PromptIcon::Warning,
                                      PromptButtons::YesNo) == PromptAnswer::Yes)
        HandOver();
}

void CKeySigningOnDemandDialog::OnOK()
{
    // Enter while OK is still disabled does nothing.
    if (ok_->isEnabled())
        HandOver();
}

// The one place where the caller's signature list and share list are changed. The signatures are
// appended behind what the caller already holds; clear then drops the emptied pointers that the
// move leaves behind. Both lists are complete before EndDialog, so the caller can use them as soon
// as the run returns.
void CKeySigningOnDemandDialog::HandOver()
{
    std::move(own_signatures_.begin(), own_signatures_.end(), std::back_inserter(signatures_));
    own_signatures_.clear();
    working_share_list_->copy(share_list_);
    SavePlacement();
    EndDialog(kIdOk);
}

void CKeySigningOnDemandDialog::OnCancel()
{
    // Deletes the signatures made here. The caller's share list needs no undoing, as removals
    // touched only the clone.
    own_signatures_.clear();
    SavePlacement();
    EndDialog(kIdCancel);
}

void CKeySigningOnDemandDialog::SavePlacement()
{
    // Uses an entry of its own, so this window and the Key Signing dialog remember their places
    // separately.
    CResize::SavePlacement(QString::fromLatin1(kKeySigningSettingsSection),
                           QString::fromLatin1(kKeySigningOnDemandPlacementEntry));
}

} // namespace vc::security
