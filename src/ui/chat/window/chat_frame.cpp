/*
 * Runs one chat window from loading to deletion and keeps the chat's record. MyLoadFrame must
 * succeed before ShowFirst, because it builds the panes; ShowFirst then applies the stored
 * placement and shows the window. Incoming messages, departures and status changes go to the
 * header and log panes, while outgoing text and typing notices go to the controller. Close asks
 * the user, completes the record in EndChat and hands the frame to the controller; DestroyFrame
 * saves the placement and schedules deletion. The flags first_show_pending_, locked_out_ and
 * destroyed_ decide what these steps may still do.
 */
#include "ui/chat/window/chat_frame.h"

#include "engine/foundation/diagnostics/vellumcrest_trace_log.h"
#include "engine/foundation/utilities/vellumcrest_utilities_format.h"
#include "ui/chat/model/chat_orphan.h"
#include "ui/chat/panes/chat_text_field.h"
#include "ui/chat/panes/compose_pane.h"
#include "ui/chat/panes/header_pane.h"
#include "ui/chat/panes/log_pane.h"
#include "ui/chat/window/chat_exit_dialog.h"
#include "ui/chat/window/chat_frame_services.h"
#include "ui/chat/window/chat_lockout_view.h"
#include "ui/components/commands/edit_commands.h"
#include "ui/components/dialogs/control_ids.h"
#include "ui/components/hyperlink/users_guide.h"
#include "ui/components/menus/menu_resources.h"
#include "ui/components/menus/ow_menu.h"
#include "ui/components/ports/clock.h"
#include "ui/components/ports/prompter.h"
#include "ui/components/profile/profile.h"
#include "ui/components/splitter/flat_splitter.h"
#include "ui/shell/options/user_options.h"
#include "ui/shell/platform/sound_file.h"
#include "ui/shell/ports/sound_player.h"

#include <QApplication>
#include <QCloseEvent>
#include <QMenuBar>
#include <QScreen>
#include <QShortcut>
#include <QStackedWidget>

#include <algorithm>
#include <cmath>
#include <optional>

namespace {

constexpr int kInitialWidth = 300;
constexpr int kInitialHeight = 500;
constexpr int kSmallestSide = 200;
constexpr int kEdgeMargin = 100;

const QString kMessageCaption = QStringLiteral("Vellumcrest - Message");

void RegisterChatMenu()
{
    // The description is shared by all chat windows: the first one registers it, later ones find
    // it under kMenuId and leave it alone.
    if (FindMenuDescription(CChatFrame::kMenuId) != nullptr)
        return;
    RegisterMenu(
        CChatFrame::kMenuId,
        {MenuPopup(QStringLiteral("Chat"),
                   {MenuCommand(QStringLiteral("&Close"), CChatFrame::kCloseCommand)}),
         MenuPopup(QStringLiteral("&Edit"),
                   {MenuCommand(QStringLiteral("&Undo\tCtrl+Z"), CChatFrame::kUndoCommand),
                    MenuCommand(QStringLiteral("Cu&t\tCtrl+X"), CChatFrame::kCutCommand),
                    MenuCommand(QStringLiteral("&Copy\tCtrl+C"), CChatFrame::kCopyCommand),
                    MenuCommand(QStringLiteral("&Paste\tCtrl+V"), CChatFrame::kPasteCommand),
                    MenuCommand(QStringLiteral("Select A&ll\tCtrl+A"), CChatFrame::kSelectAllCommand)}),
         MenuPopup(QStringLiteral("&Help"),
                   {MenuCommand(QStringLiteral("&Help Topics..."), CChatFrame::kHelpTopicsCommand)})});
}

// A stored ratio: a number strictly between 0 and 1, else the default.
double ReadRatio(const Profile& profile, const char* entry, double fallback)
{
    bool ok = false;
    const double value =
        profile
            .GetProfileString(QString::fromLatin1(CChatFrame::kSettingsSection), QString::fromLatin1(entry))
            .trimmed()
            .toDouble(&ok);
    // "0.25" is taken as it is; an empty entry, "abc", "0" and "1" give the fallback, so a stored
    // value cannot ask for a row of no height or of the whole height.
    return ok && value > 0.0 && value < 1.0 ? value : fallback;
}

std::string Utf8(const QString& text)
{
    return text.toStdString();
}

} // namespace

// Needs no controller yet; MyLoadFrame checks for it. The typing timer fires once per pause,
// whereas the flash timer repeats until it is stopped.
CChatFrame::CChatFrame(const ChatFrameInfo& info) : info_(info)
{
    record_.TrustLevel = info.TrustLevel;
    record_.Creator = WipedText(Utf8(info.Creator));
    for (const QString& name : info.Participants)
        record_.Participants.emplace_back(Utf8(name));
    typing_timer_.setSingleShot(true);
    typing_timer_.setInterval(kTypingPauseMs);
    connect(&typing_timer_, &QTimer::timeout, this, [this] { OnTypingTimer(); });
    flash_timer_.setInterval(kFlashIntervalMs);
    connect(&flash_timer_, &QTimer::timeout, this, [this] { OnFlashTimer(); });
}

CChatFrame::~CChatFrame() = default;

QString CChatFrame::CurrentUserName() const
{
    return info_.Controller != nullptr ? info_.Controller->GetCurrentUserName() : QString();
}

std::int64_t CChatFrame::Now() const
{
    return info_.Controller->GetClock().Now();
}

// False is returned before any pane exists, so ShowFirst must not follow it. The controller is
// checked first because the title, OnCreateClient and later methods such as Send use it unchecked.
bool CChatFrame::MyLoadFrame()
{
    if (info_.Controller == nullptr) {
        LogMessage("CChatFrame::MyLoadFrame - LoadFrame failed");
        return false;
    }
    RegisterChatMenu();
    menu_ = new OwMenu(this);
    if (!menu_->LoadMenu(kMenuId)) {
        LogMessage("CChatFrame::MyLoadFrame - LoadFrame failed");
        return false;
    }
    menu_->AttachTo(menuBar(), this);
    setWindowTitle(QStringLiteral("Vellumcrest Chat - %1 - %2")
                       .arg(info_.Controller->GetCurrentUserName(), info_.Controller->GetOfficeName()));
    resize(kInitialWidth, kInitialHeight);
    InstallShortcuts();
    OnCreateClient();
    return true;
}

// Stacks two pages, the three-row splitter and the lockout view, so that locking only swaps the
// page and the panes keep their contents.
void CChatFrame::OnCreateClient()
{
    auto* client = new QStackedWidget(this);
    splitter_ = new CFlatSplitterWnd(Qt::Vertical, client);
    splitter_->setChildrenCollapsible(false);
    header_ = new CHeaderPane(splitter_);
    log_ = new CLogPane(splitter_);
    compose_ = new CComposePane(splitter_);
    for (QWidget* pane :
         {static_cast<QWidget*>(header_), static_cast<QWidget*>(log_), static_cast<QWidget*>(compose_)}) {
        splitter_->addWidget(pane);
        pane->setMinimumHeight(kMinimumRowHeight);
    }
    lockout_ = new CChatLockoutView(client);
    client->addWidget(splitter_);
    client->addWidget(lockout_);
    client->setCurrentWidget(splitter_);
    setCentralWidget(client);
    // The filter lets LayOutRows set the rows whenever the splitter is resized, while
    // splitterMoved reports the user's drags, whose heights later layouts keep.
    splitter_->installEventFilter(this);
    connect(splitter_, &QSplitter::splitterMoved, this, [this] { RecordRowHeights(); });

    // Set before the panes are initialized, because the header and the log are handed this record.
    // The end time equals the start until EndChat.
    record_.StartTime = Now();
    record_.EndTime = record_.StartTime;
    std::vector<ChatParticipantDetails> details;
    // value(i) gives an empty text where a list is shorter than the participants, so each
    // participant still gets an entry.
    for (int i = 0; i < info_.Participants.size(); ++i)
        details.push_back({Utf8(info_.FullNames.value(i)), Utf8(info_.StatusTexts.value(i))});
    header_->Initialize(record_, details, this);
    log_->Initialize(record_, this);
    // Without user options, spell checking is on.
    const COptions* options = info_.Controller->GetUserOptions();
    compose_->Initialize(this, options == nullptr || options->Items().spell_check_chat,
                         info_.Controller->GetSpellChecker());
    compose_->Field()->setFocus();
}

void CChatFrame::InstallShortcuts()
{
    const struct
    {
        QKeySequence keys;
        std::uint32_t command;
    } shortcuts[] = {
        {QKeySequence(Qt::Key_Escape), kCloseCommand},
        {QKeySequence(Qt::CTRL | Qt::Key_C), kCopyCommand},
        {QKeySequence(Qt::CTRL | Qt::Key_X), kCutCommand},
        {QKeySequence(Qt::CTRL | Qt::Key_V), kPasteCommand},
        {QKeySequence(Qt::CTRL | Qt::Key_A), kSelectAllCommand},
        {QKeySequence(Qt::CTRL | Qt::Key_Z), kUndoCommand},
    };
    for (const auto& shortcut : shortcuts) {
        auto* key = new QShortcut(shortcut.keys, this);
        // Copied for the lambda, since the shortcut table is local and gone once this method
        // returns.
        const std::uint32_t command = shortcut.command;
        connect(key, &QShortcut::activated, this, [this, command] { OnCommand(command); });
    }
}

// Only the first call picks the page and restores the placement; later calls just change how the
// window is shown. A lock set before the first show takes effect here.
void CChatFrame::ShowFirst(int show_command)
{
    if (first_show_pending_) {
        // Cleared before the window is shown, because eventFilter ignores the splitter's resizes
        // while it is set and the stored ratios would not be applied.
        first_show_pending_ = false;
        static_cast<QStackedWidget*>(centralWidget())
            ->setCurrentWidget(locked_out_ ? static_cast<QWidget*>(lockout_) : splitter_);
        RestorePlacement();
    }
    switch (show_command) {
    case kShowMinimized:
        showMinimized();
        break;
    case kShowMaximized:
        showMaximized();
        break;
    default:
        showNormal();
        break;
    }
    // A minimized window is neither raised nor activated, so it does not take the focus from the
    // user's work.
    if (show_command != kShowMinimized) {
        raise();
        activateWindow();
    }
}

// The position entry holds top, left, bottom, right and show state. "50 80 90 400 1" gives top 50
// and left 80; bottom 90 is raised to 250 to keep the smallest side, so the window is 320 wide and
// 200 high.
void CChatFrame::RestorePlacement()
{
    const Profile profile;
    const QString section = QString::fromLatin1(kSettingsSection);
    const QStringList position =
        profile.GetProfileString(section, QString::fromLatin1(kPositionEntry)).split(' ', Qt::SkipEmptyParts);
    std::vector<int> values;
    for (const QString& value : position) {
        bool ok = false;
        const int number = value.toInt(&ok);
        // Reading stops at the first text that is no number. Fewer or more than five values leave
        // the window at its initial size.
        if (!ok)
            break;
        values.push_back(number);
    }
    if (values.size() == 5 && values[4] != kShowMaximized) {
        int top = std::max(0, values[0]);
        int left = std::max(0, values[1]);
        const int bottom = std::max(values[2], top + kSmallestSide);
        const int right = std::max(values[3], left + kSmallestSide);
        const int height = bottom - top;
        const int width = right - left;
        if (const QScreen* screen = QApplication::primaryScreen(); screen != nullptr) {
            const QRect work = screen->availableGeometry();
            // Pulls a window back that starts too near the screen's end. With a work area ending
            // at 1039, a top of 1000 is beyond 939 and becomes 900; the size, already computed,
            // stays.
            if (top > work.bottom() - kEdgeMargin)
                top = std::max(0, top - kEdgeMargin);
            if (left > work.right() - kEdgeMargin)
                left = std::max(0, left - kEdgeMargin);
        }
        setGeometry(left, top, width, height);
    }
    ratio0_ = ReadRatio(profile, kRatio0Entry, kDefaultRatio0);
    ratio1_ = ReadRatio(profile, kRatio1Entry, kDefaultRatio1);
    // Asks the next LayOutRows to use the ratios. If the splitter is not visible yet, its first
    // resize does that through eventFilter.
    ratios_pending_ = true;
    if (splitter_->isVisible())
        LayOutRows();
}

// Shares the height left after the two handles among the header, log and compose rows. With no
// height yet it returns early, so pending ratios wait for a real size.
void CChatFrame::LayOutRows()
{
    const int height = splitter_->height() - 2 * splitter_->handleWidth();
    if (height <= 0)
        return;
    resizing_ = true;
    int row0 = 0;
    int row2 = 0;
    // Ratios count once and become fixed heights. At height 400, ratios 0.25 and 0.5 give rows of
    // 100, 200 and 100, if the minimum allows; at 600 later, header and compose stay 100 and the
    // log gets 400.
    if (ratios_pending_) {
        ratios_pending_ = false;
        row0 = std::max(kMinimumRowHeight, static_cast<int>(height * ratio0_));
        const int row1 = std::max(kMinimumRowHeight, static_cast<int>(height * ratio1_));
        row2 = std::max(kMinimumRowHeight, height - row1 - row0);
        header_height_ = row0;
        compose_height_ = row2;
    } else {
        row0 = std::max(kMinimumRowHeight, header_height_);
        row2 = std::max(kMinimumRowHeight, compose_height_);
    }
    const int row1 = std::max(kMinimumRowHeight, height - row0 - row2);
    splitter_->setSizes({row0, row1, row2});
    resizing_ = false;
}

bool CChatFrame::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == splitter_ && event->type() == QEvent::Resize && !first_show_pending_)
        LayOutRows();
    return VellumcrestFrameWnd::eventFilter(watched, event);
}

// Remembers the outer rows after a drag; the log's height is always the remainder. Sizes that
// LayOutRows is applying, or that precede the stored ratios, are not the user's choice and are
// skipped.
void CChatFrame::RecordRowHeights()
{
    if (first_show_pending_ || resizing_ || ratios_pending_ || splitter_ == nullptr)
        return;
    const QList<int> sizes = splitter_->sizes();
    if (sizes.size() != 3)
        return;
    header_height_ = sizes[0];
    compose_height_ = sizes[2];
}

// Before the first show the stored placement has not been applied, so saving then would overwrite
// it with initial values.
void CChatFrame::SavePlacement()
{
    if (splitter_ == nullptr || first_show_pending_)
        return;
    Profile profile;
    const QString section = QString::fromLatin1(kSettingsSection);
    const QList<int> sizes = splitter_->sizes();
    const int height = splitter_->height();
    if (sizes.size() == 3 && height > 0) {
        profile.WriteProfileString(section, QString::fromLatin1(kRatio0Entry),
                                   QString::asprintf("%.4f", static_cast<double>(sizes[0]) / height));
        profile.WriteProfileString(section, QString::fromLatin1(kRatio1Entry),
                                   QString::asprintf("%.4f", static_cast<double>(sizes[1]) / height));
    }
    // The row ratios are saved even when minimized, but the position is not, so the one stored
    // earlier remains.
    if (isMinimized())
        return;
    const QRect area = isMaximized() ? normalGeometry() : geometry();
    // Written in the order RestorePlacement reads. The last number marks a maximized window, for
    // which RestorePlacement does not apply the position.
    profile.WriteProfileString(section, QString::fromLatin1(kPositionEntry),
                               QString::asprintf("%d %d %d %d %d", area.top(), area.left(),
                                                 area.top() + area.height(), area.left() + area.width(),
                                                 isMaximized() ? kShowMaximized : 1));
}

// May be called repeatedly; only the first call acts. The timers stop first so that no typing
// notice goes out for a closed chat, and the placement is saved while the window is still shown.
void CChatFrame::DestroyFrame()
{
    if (destroyed_)
        return;
    destroyed_ = true;
    typing_timer_.stop();
    flash_timer_.stop();
    SavePlacement();
    hide();
    deleteLater();
}

// False means that nothing was sent because the session is locked; the user has been told.
bool CChatFrame::Send(const QString& text)
{
    if (locked_out_) {
        info_.Controller->GetPrompter().Prompt(
            this, QStringLiteral("This message cannot be sent while the session is locked."), kMessageCaption,
            PromptIcon::Warning, PromptButtons::Ok);
        return false;
    }
    info_.Controller->SendChatMessage(info_.OwnerId, info_.ChatId,
                                      std::make_unique<VellumcrestChat>(WipedText(Utf8(CurrentUserName())),
                                                                        WipedText(Utf8(text)),
                                                                        VellumcrestChat::kMessage));
    // The message itself ends the typing state. Were the timer left running, OnTypingTimer would
    // send an empty message after it.
    typing_timer_.stop();
    typing_notice_sent_ = false;
    return true;
}

void CChatFrame::SendNotice(std::uint32_t kind)
{
    info_.Controller->SendChatMessage(
        info_.OwnerId, info_.ChatId,
        std::make_unique<VellumcrestChat>(WipedText(Utf8(CurrentUserName())), WipedText(), kind));
}

// Sends one notice per burst of typing and restarts the pause at each call. Five calls, each
// within kTypingPauseMs of the one before, send one notice, followed by one empty message when the
// pause runs out.
void CChatFrame::Typing()
{
    if (locked_out_)
        return;
    if (!typing_notice_sent_) {
        SendNotice(VellumcrestChat::kTypingNotice);
        typing_notice_sent_ = true;
    }
    typing_timer_.start(kTypingPauseMs);
}

void CChatFrame::OnTypingTimer()
{
    typing_timer_.stop();
    if (!typing_notice_sent_)
        return;
    // An empty message ends the typing notice; ShowChatMessage raises no alert for it.
    SendNotice(VellumcrestChat::kMessage);
    typing_notice_sent_ = false;
}

// The log is given each message, the header only those of others. Typing notices carry no text and
// therefore do not alert.
void CChatFrame::ShowChatMessage(const VellumcrestChat& message)
{
    const bool other = QString::fromStdString(message.Sender.str()) != CurrentUserName();
    if (other && !message.Text.empty())
        Alert();
    if (other)
        header_->NewChatMessage(message);
    log_->ShowMessage(message, Now());
}

void CChatFrame::UserLeft(const QString& user_name)
{
    if (!info_.Participants.contains(user_name)) {
        LogMessageFormat("CChatFrame::UserLeft: %s is no participant of chat %lld; the departure is dropped",
                         Utf8(user_name).c_str(), static_cast<long long>(info_.ChatId));
        return;
    }
    if (user_name != CurrentUserName())
        Alert();
    // The name leaves the list, so a repeated departure is dropped above unless the name was
    // listed twice.
    const int index = static_cast<int>(info_.Participants.indexOf(user_name));
    info_.Participants.removeAt(index);
    header_->UserLeftChat(Utf8(user_name));
    log_->ShowLeft(Utf8(user_name), Now());
}

void CChatFrame::UserStatus(const QString& user_name, const QString& status_text)
{
    const qsizetype index = info_.Participants.indexOf(user_name);
    if (index < 0)
        return;
    if (index < info_.StatusTexts.size())
        info_.StatusTexts[index] = status_text;
    header_->UpdateUserStatus(Utf8(user_name), Utf8(status_text));
    log_->ShowStatus(Utf8(user_name), Utf8(status_text));
}

// Both panes read the same orphans; the const list keeps ownership with the caller.
void CChatFrame::SetOrphans(const std::vector<std::unique_ptr<ChatOrphan>>& orphans)
{
    header_->SetOrphans(orphans);
    log_->SetOrphans(orphans);
}

// The order matters: the end line shows the end time, and the log text is taken last so that it
// includes that line. Call it once per chat, as each call appends another end line.
void CChatFrame::EndChat()
{
    record_.EndTime = Now();
    log_->AppendLine(
        QStringLiteral("End time: %1").arg(QString::fromStdString(LongDateTimeFormat(record_.EndTime))),
        true);
    record_.Log = WipedText(log_->GetRtfText());
}

void CChatFrame::Close()
{
    if (destroyed_)
        return;
    if (locked_out_) {
        info_.Controller->GetPrompter().Prompt(
            this, QStringLiteral("This chat cannot be closed while the session is locked."), kMessageCaption,
            PromptIcon::Warning, PromptButtons::Ok);
        return;
    }
    ChatExitDialog dialog(this, &info_.Controller->GetPrompter());
    const int result = dialog.DoModal();
    // Any other result, such as Cancel or a dialog closed by the session's end, leaves the chat
    // open.
    if (result != kIdOk && result != ChatExitDialog::kExitWithoutSaving)
        return;
    // Events are handled while the dialog is up, so the frame may have been destroyed meanwhile;
    // the chat must not be ended again.
    if (destroyed_)
        return;
    EndChat();
    info_.Controller->CloseChat(*this, result == kIdOk);
}

void CChatFrame::closeEvent(QCloseEvent* event)
{
    // Qt must not close the window by itself, since the user may cancel. Close is queued so that
    // its modal dialog runs after this event has been handled.
    event->ignore();
    if (!destroyed_)
        QTimer::singleShot(0, this, [this] { Close(); });
}

// Before the first show only the flag is kept, and ShowFirst picks the page from it.
void CChatFrame::SetLockedOut(bool locked_out)
{
    locked_out_ = locked_out;
    if (!first_show_pending_ && centralWidget() != nullptr)
        static_cast<QStackedWidget*>(centralWidget())
            ->setCurrentWidget(locked_out ? static_cast<QWidget*>(lockout_) : splitter_);
    EnableCommands();
}

// Help Topics is left out, so help stays available during a lock.
void CChatFrame::EnableCommands()
{
    if (menu_ == nullptr)
        return;
    for (const std::uint32_t command :
         {kCloseCommand, kUndoCommand, kCutCommand, kCopyCommand, kPasteCommand, kSelectAllCommand})
        if (QAction* action = menu_->FindCommand(command); action != nullptr)
            action->setEnabled(!locked_out_);
}

// True means the command was handled, even if a lock made it do nothing; false leaves an unknown
// command to the caller.
bool CChatFrame::OnCommand(std::uint32_t command_id)
{
    switch (command_id) {
    case kCloseCommand:
        // Locked out, Close tells the user why the window stays.
        Close();
        return true;
    case kUndoCommand:
    case kCutCommand:
    case kCopyCommand:
    case kPasteCommand:
    case kSelectAllCommand:
        // Shortcuts come here without passing the disabled menu items, so the lock is checked
        // again.
        if (!locked_out_)
            EditCommand(command_id);
        return true;
    case kHelpTopicsCommand:
        OpenHelpTopic(this, ProgramUsersGuide(), HelpTopic::Chat, &info_.Controller->GetPrompter());
        return true;
    default:
        return false;
    }
}

void CChatFrame::EditCommand(std::uint32_t command_id)
{
    // The focus is application-wide; a widget in another window must not be edited from this one.
    QWidget* focused = QApplication::focusWidget();
    if (focused != nullptr && focused->window() == this)
        RunEditCommand(focused, command_id, EditCommandWindow::Editing);
}

// Does nothing while the user is in this window. Otherwise it asks for attention, repeats that
// through the flash timer and plays a sound if the options turn it on.
void CChatFrame::Alert()
{
    if (isActiveWindow() && !isMinimized())
        return;
    QApplication::alert(this);
    flash_timer_.start(kFlashIntervalMs);
    const COptions* options = info_.Controller->GetUserOptions();
    if (options == nullptr || !options->Local().chat_sound)
        return;
    // A missing or unplayable file falls back to the standard chat sound.
    const QString path = QString::fromStdString(options->Local().chat_sound_path);
    if (!path.isEmpty() && vc::shell::IsPlayableSoundFile(path))
        info_.Controller->GetSounds().PlayFile(path);
    else
        info_.Controller->GetSounds().Play(vc::shell::ShellSound::ChatMessage);
}

void CChatFrame::OnFlashTimer()
{
    // Repeats the alert while this window is minimized or no window of the program is active;
    // activating another of its windows also ends the flashing, unless this one is minimized.
    if (isMinimized() || QApplication::activeWindow() == nullptr)
        QApplication::alert(this);
    else
        flash_timer_.stop();
}

void CChatFrame::changeEvent(QEvent* event)
{
    VellumcrestFrameWnd::changeEvent(event);
    // Stops the flashing as soon as the user comes to the window, without waiting for the next
    // timer tick.
    if ((event->type() == QEvent::ActivationChange || event->type() == QEvent::WindowStateChange) &&
        isActiveWindow() && !isMinimized())
        flash_timer_.stop();
}
