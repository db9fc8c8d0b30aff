/*
 * Asks for a final Yes or No before one key is signed, showing the key's owner, key set and
 * fingerprint. The constructor builds the whole fixed layout with empty fields, and OnInitDialog
 * fills them and sets the transitive trust box by the other user's role. OnOK and OnCancel turn
 * the answer into transitive_ before they end the dialog. SignSelectedUser reads it through
 * Transitive() only after a Yes, and derives the kind of signature from it.
 */
#include "ui/security/key_signing/key_signing_fingerprint_dialog.h"

#include "engine/foundation/utilities/vellumcrest_utilities_format.h"
#include "engine/objects/users/vellumcrest_user.h"
#include "ui/components/dialogs/control_ids.h"
#include "ui/components/hyperlink/users_guide.h"
#include "ui/security/key_signing/key_signing_ids.h"
#include "ui/security/keys/fingerprint_controls.h"
#include "ui/security/keys/fingerprint_dialog.h"
#include "ui/security/keys/fingerprint_ids.h"
#include "ui/security/keys/key_set_fields.h"
#include "ui/security/office_options.h"
#include "ui/security/security_session.h"
#include "ui/shell/ports/engine_port.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStyle>

namespace vc::security {

namespace {

// Horizontal layout in pixels: captions run from 17 to 107 and values from 110 to 420, inside the
// width of 440. Rows are 22 high and start 25 apart, which leaves 3 between them.
constexpr int kSignKeyWidth = 440;
constexpr int kSignKeyCaptionLeft = 17;
constexpr int kSignKeyCaptionWidth = 90;
constexpr int kSignKeyValueLeft = 110;
constexpr int kSignKeyValueWidth = 310;
constexpr int kSignKeyRowHeight = 22;
constexpr int kSignKeyRowStep = 25;

} // namespace

CKeySigningFingerprintDialog::CKeySigningFingerprintDialog(SecuritySession& session,
                                                           const vellumcrest_user& current_user,
                                                           const vellumcrest_user& other_user,
                                                           QWidget* parent)
    : Dialog(parent), RegisteredDialog(this, false), session_(session), current_user_(current_user),
      other_user_(other_user)
{
    setWindowTitle(QStringLiteral("Vellumcrest - Sign Key"));
    // 440 - 2 * 17 + 10 gives 416, so texts and frames that start at 7 end at 423.
    const int full_width = kSignKeyWidth - 2 * kSignKeyCaptionLeft + 10;
    // top is the running vertical position: each block is placed at it and then moves it on by its
    // own height plus a gap. A block inserted or resized needs only its own step changed, and
    // everything after it follows.
    int top = 8;
    AddWrappedText(this,
                   QStringLiteral("Key signing establishes your trust of another user's public key.  This "
                                  "trust is used to detect man-in-the-middle attacks which attempt to "
                                  "substitute fake public keys and intercept your shared documents or "
                                  "messages. "),
                   QRect(7, top, full_width, 48));
    top += 54;
    // The helper returns the position below its last row, so the layout here does not depend on
    // how many rows it adds.
    top = AddKeySetRows(this,
                        {kSignKeyCaptionLeft, kSignKeyCaptionWidth, kSignKeyValueLeft, kSignKeyValueWidth,
                         kSignKeyRowHeight, kSignKeyRowStep},
                        top);
    AddCaption(this, QStringLiteral("Fingerprint:"),
               QRect(kSignKeyCaptionLeft, top, kSignKeyCaptionWidth, kSignKeyRowHeight));
    AddValueField(this, kIdFingerprintHex,
                  QRect(kSignKeyValueLeft, top, kSignKeyValueWidth, kSignKeyRowHeight));
    top += kSignKeyRowStep;
    // The words get two row heights, 44 pixels, and no caption, as they are the same fingerprint
    // in another form. The step after them is 44 + 8 = 52.
    AddMultiLineValueField(this, kIdFingerprintWords,
                           QRect(kSignKeyValueLeft, top, kSignKeyValueWidth, 2 * kSignKeyRowHeight));
    top += 2 * kSignKeyRowHeight + 8;

    AddWrappedText(this,
                   QStringLiteral("You should only sign a key that you have verified by reading the key "
                                  "fingerprint to the key's owner over the phone, or in person, to ensure a "
                                  "match."),
                   QRect(7, top, full_width, 32));
    top += 36;
    // The text is narrowed to 416 - 130 = 286 and ends at 293, which leaves room for the button
    // that starts at 310 on the same line.
    AddWrappedText(this, QStringLiteral("At the same time, the owner of this key should sign your key."),
                   QRect(7, top, full_width - 130, 32));
    AddButton(this, kIdMyFingerprint, QStringLiteral("My &Fingerprint..."),
              QRect(kSignKeyWidth - 130, top, 120, 24));
    top += 38;

    AddGroup(this, QString(), QRect(7, top, full_width, 78));
    // Created after its frame on purpose: Qt stacks later siblings on top, so a frame added
    // afterwards would lie over the box and could take its clicks. The id and the object name are
    // set by hand because no Add helper makes this control.
    transitive_box_ = new QCheckBox(QStringLiteral("Allow transitive trust through this user's key"), this);
    SetControlId(transitive_box_, kIdAllowTransitiveTrust);
    transitive_box_->setObjectName(QString::number(kIdAllowTransitiveTrust));
    transitive_box_->setGeometry(17, top + 8, full_width - 20, 20);
    AddWrappedText(this,
                   QStringLiteral("If you choose to allow transitive trust through this user's key, then any "
                                  "keys signed by this user's key are indirectly trusted by you."),
                   QRect(17, top + 32, full_width - 20, 40));
    top += 86;

    AddGroup(this, QString(), QRect(7, top, full_width, 84));
    auto* icon = new QLabel(this);
    icon->setPixmap(QApplication::style()->standardIcon(QStyle::SP_MessageBoxWarning).pixmap(32, 32));
    icon->setGeometry(17, top + 10, 32, 32);
    AddWrappedText(this,
                   QStringLiteral("Are you sure you want to sign this user's key?  Your signature will be "
                                  "shared with all other users, indicating that you trust this key."),
                   QRect(57, top + 8, full_width - 60, 40));
    auto* yes = AddButton(this, kIdOk, QStringLiteral("Yes"), QRect(kSignKeyWidth - 290, top + 52, 85, 24));
    yes->setDefault(true);
    auto* no = AddButton(this, kIdCancel, QStringLiteral("No"), QRect(kSignKeyWidth - 195, top + 52, 85, 24));
    auto* help =
        AddButton(this, kIdHelp, QStringLiteral("Help"), QRect(kSignKeyWidth - 100, top + 52, 85, 24));
    help->setEnabled(ProgramUsersGuide().IsAvailable());
    top += 92;
    // Set last, because the height is known only when all blocks are placed. Below the key set
    // rows the steps add up to 25 + 52 + 36 + 38 + 86 + 92 = 329 pixels.
    setFixedSize(kSignKeyWidth, top);

    connect(yes, &QPushButton::clicked, this, [this] { OnOK(); });
    connect(no, &QPushButton::clicked, this, [this] { OnCancel(); });
    connect(help, &QPushButton::clicked, this, [this] {
        OpenHelpTopic(this, ProgramUsersGuide(), HelpTopic::Connecting, &session_.GetPrompter());
    });
    // The button was not kept in a variable, so it is looked up by its id. The -1 asks for the
    // newest key set, here of the signing user, and the result of that dialog has no effect on
    // this one.
    connect(qobject_cast<QPushButton*>(FindControl(this, kIdMyFingerprint)), &QPushButton::clicked, this,
            [this] { static_cast<void>(DoHeldSignerFingerprintDialog(session_, this, current_user_, -1)); });
}

CKeySigningFingerprintDialog::~CKeySigningFingerprintDialog() = default;

void CKeySigningFingerprintDialog::OnInitDialog()
{
    ShowKeySetOwner(this, other_user_);
    // The signing flow asks only about users with a key set; without one
    // there is nothing to show.
    if (!HoldsKeySet(other_user_, -1))
        return;

    // A false result means that no fingerprint was available; returning here leaves the transitive
    // box as the constructor made it.
    if (!ShowKeySet(this, KeySetShown(other_user_, -1, "CKeySigningFingerprintDialog::OnInitDialog"),
                    session_))
        return;

    // For a security officer the box starts checked and can be cleared, so Yes gives 1 or 0. For
    // anyone else it is unchecked and disabled, so Yes gives 0 and SignSelectedUser picks the
    // plain kind.
    const bool officer = other_user_.is_security_officer();
    transitive_box_->setChecked(officer);
    transitive_box_->setEnabled(officer);
}

void CKeySigningFingerprintDialog::OnOK()
{
    // Stored before the dialog ends, since the caller reads it as soon as DoModal returns.
    transitive_ = transitive_box_->isChecked() ? 1 : 0;
    EndDialog(kIdOk);
}

void CKeySigningFingerprintDialog::OnCancel()
{
    transitive_ = 0;
    EndDialog(kIdCancel);
}

} // namespace vc::security
