/*
 * Edits the mail transport and three notification sounds in the local part of the options. The
 * sounds share one set of methods: a row number picks both an entry of kSoundRows, which tells
 * where the setting lives, and an entry of sounds_, which holds its controls. The options keep a
 * sound as a flag and a path, while the page shows one choice of three; FillControls translates
 * one way and OnOK the other. OnTest works on the controls as they stand, before anything is
 * stored. OnOK checks nothing itself and relies on Validate having returned true.
 */
#include "ui/users/options/options_page_local.h"

#include "ui/components/ports/prompter.h"
#include "ui/components/shell/file_chooser.h"
#include "ui/security/keys/fingerprint_controls.h"
#include "ui/security/policy_editor/policy_editor_controls.h"
#include "ui/shell/options/user_options.h"
#include "ui/shell/platform/sound_file.h"
#include "ui/shell/ports/sound_player.h"
#include "ui/users/options/options_ids.h"
#include "ui/users/options/options_tab_dlg.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include <string>

namespace vc::users {

namespace {

// What sets one sound apart from the others: its label, its ids and pointers to members of the
// options. Through these pointers the loops read and write the right setting without a branch per
// sound.
struct SoundRow
{
    const char* label;
    int choice_id;
    int path_id;
    int test_id;
    int browse_id;
    bool COptions::LocalItems::*use;
    std::string COptions::LocalItems::*path;
    void (COptions::*set_path)(const std::string&);
    vc::shell::ShellSound sound;
};

// The position is the row number and has to match the index into sounds_; a fourth entry would
// also need a larger array and new bounds in each loop over the rows.
const SoundRow kSoundRows[3] = {
    {"New Document:", kIdDocumentSoundChoice, kIdDocumentSoundPath, kIdDocumentSoundTest,
     kIdDocumentSoundBrowse, &COptions::LocalItems::document_sound,
     &COptions::LocalItems::document_sound_path, &COptions::SetDocumentSoundPath,
     vc::shell::ShellSound::NewDocument},
    {"New Message:", kIdMessageSoundChoice, kIdMessageSoundPath, kIdMessageSoundTest, kIdMessageSoundBrowse,
     &COptions::LocalItems::message_sound, &COptions::LocalItems::message_sound_path,
     &COptions::SetMessageSoundPath, vc::shell::ShellSound::NewMessage},
    {"New Chat:", kIdChatSoundChoice, kIdChatSoundPath, kIdChatSoundTest, kIdChatSoundBrowse,
     &COptions::LocalItems::chat_sound, &COptions::LocalItems::chat_sound_path, &COptions::SetChatSoundPath,
     vc::shell::ShellSound::ChatMessage},
};

const QString kInvalidFilename = QStringLiteral("Invalid Filename");

} // namespace

COptionsPageLocal::COptionsPageLocal(COptionsTabDlg& sheet, COptions& options)
    : COptionsPropertyPage(QString::fromLatin1(kLocalTab), sheet, options)
{
    BuildControls();
}

COptionsPageLocal::~COptionsPageLocal() = default;

void COptionsPageLocal::BuildControls()
{
    using namespace vc::security;
    auto* note =
        AddCaption(this,
                   QStringLiteral("The settings on this page apply only to the local computer and the "
                                  "current Windows user and do not roam."),
                   QRect(10, 6, 405, 32));
    note->setWordWrap(true);

    AddGroup(this, QStringLiteral("Email Settings"), QRect(10, 42, 405, 78));
    mapi_ = AddRadioButton(this, kIdMapi, QStringLiteral("MAPI"), QRect(20, 62, 120, 22));
    smtp_ = AddRadioButton(this, kIdSmtp, QStringLiteral("SMTP"), QRect(150, 62, 120, 22));
    AddCaption(this, QStringLiteral("Outgoing mail server:"), QRect(20, 90, 140, 22));
    smtp_server_ = new QLineEdit(this);
    smtp_server_->setGeometry(165, 90, 240, 22);
    SetControlIdAndName(smtp_server_, kIdSmtpServer);
    ReportOnCommand(smtp_server_);
    // Qt does not emit clicked for setChecked, so filling the page reports no change here; that is
    // also why FillControls calls EnableSmtpServer itself.
    for (QRadioButton* button : {mapi_, smtp_}) {
        connect(button, &QRadioButton::clicked, this, [this] {
            EnableSmtpServer();
            ReportChange();
        });
    }

    AddGroup(this, QStringLiteral("Sounds"), QRect(10, 126, 405, 222));
    for (int row = 0; row < 3; ++row) {
        const SoundRow& sound_row = kSoundRows[row];
        SoundControls& controls = sounds_[static_cast<std::size_t>(row)];
        // Rows start at 146, 212 and 278. The path line sits 30 lower, so the last Browse button
        // ends at 278 + 30 + 24 = 332, inside the group that ends at 348.
        const int top = 146 + row * 66;
        AddCaption(this, QString::fromLatin1(sound_row.label), QRect(20, top, 100, 22));
        controls.choice = AddDropList(this, sound_row.choice_id, QRect(125, top, 180, 22));
        controls.choice->addItem(QStringLiteral("no sound"), kNoSound);
        controls.choice->addItem(QStringLiteral("play default sound"), kDefaultSound);
        controls.choice->addItem(QStringLiteral("play custom sound"), kCustomSound);
        controls.test = AddButton(this, sound_row.test_id, QStringLiteral("Test"), QRect(315, top, 90, 24));
        AddCaption(this, QStringLiteral("WAV file:"), QRect(20, top + 30, 100, 22));
        controls.path = new QLineEdit(this);
        controls.path->setGeometry(125, top + 30, 180, 22);
        SetControlIdAndName(controls.path, sound_row.path_id);
        controls.browse =
            AddButton(this, sound_row.browse_id, QStringLiteral("Browse..."), QRect(315, top + 30, 90, 24));

        // The row is captured by value, as the loop variable is gone when the signal arrives.
        // activated is emitted when the user picks an entry, not when code sets the index.
        connect(controls.choice, &QComboBox::activated, this, [this, row] {
            EnableSoundRow(row);
            ReportChange();
        });
        ReportOnCommand(controls.path);
        connect(controls.test, &QPushButton::clicked, this, [this, row] { OnTest(row); });
        connect(controls.browse, &QPushButton::clicked, this, [this, row] { OnBrowse(row); });
    }
    resize(425, 356);
}

void COptionsPageLocal::FillControls()
{
    const COptions::LocalItems& local = Options().Local();
    // Zero means MAPI and every other value shows as SMTP, for which OnOK then stores 1.
    mapi_->setChecked(local.email_transport == 0);
    smtp_->setChecked(local.email_transport != 0);
    smtp_server_->setText(QString::fromStdString(local.smtp_server));
    EnableSmtpServer();
    for (int row = 0; row < 3; ++row) {
        const SoundRow& sound_row = kSoundRows[row];
        SoundControls& controls = sounds_[static_cast<std::size_t>(row)];
        const std::string& path = local.*sound_row.path;
        // The flag wins over the path: off gives no sound even with a path stored. On with an
        // empty path is the default sound, on with a path such as ding.wav the custom one.
        const int choice = !(local.*sound_row.use) ? kNoSound : path.empty() ? kDefaultSound : kCustomSound;
        SelectItemData(*controls.choice, static_cast<std::uint32_t>(choice));
        if (choice == kCustomSound)
            controls.path->setText(QString::fromStdString(path));
        // Runs after the choice is set, because it reads the drop list to decide which controls
        // are usable.
        EnableSoundRow(row);
    }
}

void COptionsPageLocal::EnableSmtpServer()
{
    smtp_server_->setEnabled(!mapi_->isChecked());
}

// No sound disables everything in the row but the choice, the default sound leaves Test usable,
// and a custom sound enables all three.
void COptionsPageLocal::EnableSoundRow(int row)
{
    SoundControls& controls = sounds_[static_cast<std::size_t>(row)];
    const int choice = ChoiceOf(row);
    controls.test->setEnabled(choice == kDefaultSound || choice == kCustomSound);
    controls.path->setEnabled(choice == kCustomSound);
    controls.browse->setEnabled(choice == kCustomSound);
}

int COptionsPageLocal::ChoiceOf(int row) const
{
    return static_cast<int>(SelectedItemData(*sounds_[static_cast<std::size_t>(row)].choice, kNoSound));
}

void COptionsPageLocal::OnTest(int row)
{
    const SoundRow& sound_row = kSoundRows[row];
    const SoundControls& controls = sounds_[static_cast<std::size_t>(row)];
    const OptionsServices& services = OwnerSheet().Services();
    const int choice = ChoiceOf(row);
    QString path;
    if (choice == kCustomSound) {
        path = controls.path->text().trimmed();
        // Blanks count as no name. This check comes before the audio check, so a missing file name
        // gets its own message and not the general one.
        if (path.isEmpty()) {
            WarnAtControl(controls.path, kInvalidFilename,
                          QStringLiteral("You must specify a filename for the sound in order to play it"));
            return;
        }
    } else if (choice != kDefaultSound) {
        return;
    }
    // Evaluated from left to right: has_audio is called only if it is set, and the file is
    // examined only for a custom sound, since path is still empty for the default one.
    const bool playable = services.has_audio && services.has_audio() &&
                          (choice == kDefaultSound || vc::shell::IsPlayableSoundFile(path));
    if (!playable) {
        services.prompter.Prompt(this, QString::fromLatin1(kUnableToPlaySoundText),
                                 QString::fromLatin1(kOptionsMessageCaption), PromptIcon::Warning,
                                 PromptButtons::Ok);
        return;
    }
    if (choice == kDefaultSound)
        services.sounds.Play(sound_row.sound);
    else
        services.sounds.PlayFile(path);
}

void COptionsPageLocal::OnBrowse(int row)
{
    QLineEdit* edit = sounds_[static_cast<std::size_t>(row)].path;
    QString path = edit->text();
    if (GetOpenPathFilename(path, QStringLiteral("Please select a WAV file"), QStringLiteral("wav"), this))
        edit->setText(path);
}

bool COptionsPageLocal::Validate()
{
    if (smtp_->isChecked() && smtp_server_->text().trimmed().isEmpty()) {
        WarnAtControl(smtp_server_, QStringLiteral("Invalid SMTP Server"),
                      QStringLiteral("You must enter a SMTP server name"));
        return false;
    }
    // Rows are checked from the top, and the first one without a file ends the check, so a single
    // warning appears at a time.
    for (int row = 0; row < 3; ++row) {
        QLineEdit* path = sounds_[static_cast<std::size_t>(row)].path;
        if (ChoiceOf(row) == kCustomSound && path->text().trimmed().isEmpty()) {
            WarnAtControl(path, kInvalidFilename,
                          QStringLiteral("If you choose to use a custom sound, you must specify a file for "
                                         "that sound"));
            return false;
        }
    }
    return true;
}

void COptionsPageLocal::OnOK()
{
    COptions& options = Options();
    options.SetLocalItem(&COptions::LocalItems::email_transport, mapi_->isChecked() ? 0 : 1);
    options.SetLocalItem(&COptions::LocalItems::smtp_server, smtp_server_->text().toStdString());
    for (int row = 0; row < 3; ++row) {
        const SoundRow& sound_row = kSoundRows[row];
        const int choice = ChoiceOf(row);
        options.SetLocalItem(sound_row.use, choice != kNoSound);
        // The reverse of the reading in FillControls: an empty path stands for the default sound.
        // With no sound the path is not touched, so switching off a sound that had ding.wav stores
        // a false flag and leaves ding.wav in the options.
        if (choice == kDefaultSound)
            (options.*sound_row.set_path)(std::string());
        else if (choice == kCustomSound)
            (options.*
             sound_row.set_path)(sounds_[static_cast<std::size_t>(row)].path->text().trimmed().toStdString());
    }
}

} // namespace vc::users
