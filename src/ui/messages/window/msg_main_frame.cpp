/*
 * Runs one message window, for writing or for viewing, from its record to its end. BuildPanes
 * makes the menu, toolbar and client area once, MyLoadFrame fills them from the record, and
 * ShowFirstTime applies the lock and the stored size before showing. Two independent states,
 * locked_ and sending_, both restrict the controls, so each method that enables something checks
 * both or is followed by one that does. GetComposeMsgInfo reads the fields back into a record.
 * Close decides whether the window may go, and DestroyFrame saves its placement and ends it.
 */
#include "ui/messages/window/msg_main_frame.h"

#include "engine/foundation/diagnostics/vellumcrest_fatal_error.h"
#include "engine/foundation/diagnostics/vellumcrest_trace_log.h"
#include "engine/foundation/utilities/vellumcrest_utilities_format.h"
#include "ui/components/edit_panels/kept_panel_style.h"
#include "ui/components/menus/ow_menu.h"
#include "ui/components/menus/steady_tool_bar.h"
#include "ui/components/menus/toolbar_strip.h"
#include "ui/components/ports/prompter.h"
#include "ui/components/profile/profile.h"
#include "ui/components/rich_edit/secure_rich_edit.h"
#include "ui/components/secure_input/no_key_log_edit.h"
#include "ui/components/text/outside_text_views.h"
#include "ui/messages/controller/msg_interface.h"
#include "ui/messages/window/msg_child_view.h"
#include "ui/messages/window/msg_dlg_bar.h"
#include "ui/messages/window/msg_lockout_view.h"
#include "ui/messages/window/msg_window_events.h"
#include "ui/messages/window/msg_window_placement.h"
#include "ui/messages/window/msg_window_resources.h"
#include "ui/messages/window/recipient_edit.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>
#include <QScreen>
#include <QSessionManager>
#include <QToolBar>
#include <QVBoxLayout>

namespace {

using namespace vc::messages;

const QString kMsgFrameCaption = QStringLiteral("Vellumcrest - Message");
const QString kMsgBarsEntry = QStringLiteral("State");
// ShowFirstTime treats these three commands alike. The fourth value is what SavePlacement stores
// for a window that is not maximized.
constexpr int kMsgShowMinimized = 6;
constexpr int kMsgShowMinimizedNoActive = 7;
constexpr int kMsgShowMinimizeCommand = 2;
constexpr int kMsgShowNormalPlacement = 1;

// Two names "ann" and "bob" become "ann; bob"; an empty list gives an empty string.
QString JoinedMsgRecipients(const WipedTextList& recipients)
{
    QStringList names;
    for (const WipedText& name : recipients)
        names.append(QString::fromStdString(name.str()));
    return names.join(QStringLiteral("; "));
}

} // namespace

// No panes exist yet, so bar_, body_ and tool_bar_ are null until BuildPanes runs, and several
// methods test for that. The record is read later without such a test, so a null one is reported
// here.
CMsgMainFrame::CMsgMainFrame(std::unique_ptr<MsgFrameInfo> info, ComposeServices& services)
    : info_(std::move(info)), services_(services)
{
    if (info_ == nullptr)
        FatalErrorWithText(__FILE__, "CMsgMainFrame::CMsgMainFrame", __LINE__, "null pointer");
}

CMsgMainFrame::~CMsgMainFrame()
{
    // The panes go while the window still knows that it is going, so that
    // their last signals update nothing; the program's signals stop first.
    destroyed_ = true;
    // DestroyFrame has already done this when the window ended that way; here it covers a window
    // deleted directly.
    MsgWindowEvents::Unregister(*this);
    disconnect(qApp, nullptr, this, nullptr);
    // Left to the base class, the panes would be deleted only after this class's members were
    // gone, while their signal handlers still use those members.
    delete client_;
}

// Can run ahead of MyLoadFrame, which calls it again and then gets true at once. The menu, toolbar
// and field bar are chosen by the record's kind at the first call and are not rebuilt. If the menu
// does not load, it stops before the toolbar and client area are made, with panes_built_ still
// false.
bool CMsgMainFrame::BuildPanes()
{
    if (panes_built_)
        return true;
    RegisterMsgWindowResources();
    const bool compose = IsComposeFrame();
    menu_ = new OwMenu(this);
    if (!menu_->LoadMenu(compose ? kComposeMenu : kViewMenu)) {
        LogMessage("CMsgMainFrame::MyLoadFrame - LoadFrame failed");
        return false;
    }
    menu_->LoadToolbar(compose ? kComposeMenuImages : kViewMenuImages);
    // Every message window draws the same menu bar.
    KeepMenuBarItems(*menuBar());
    menu_->AttachTo(menuBar(), this);
    // Refreshing as each menu opens means its items show the state of that moment.
    for (QAction* top : menuBar()->actions()) {
        if (QMenu* popup = top->menu(); popup != nullptr)
            connect(popup, &QMenu::aboutToShow, this, [this] { UpdateCommandStates(); });
    }
    // The toolbar takes its tips from the menu's texts, so the menu has to be loaded first.
    BuildToolBar();
    BuildClient();
    panes_built_ = true;
    return true;
}

// Swaps the record under a window whose panes may already be built, which is why a view record is
// refused. No field changes here: MyLoadFrame does the filling, and FillCompose hands the
// recipient field a pointer taken from the record, so the record must be adopted before that.
void CMsgMainFrame::AdoptRecord(std::unique_ptr<MsgFrameInfo> info)
{
    if (info == nullptr || info->Kind == ComposeMsgInfo::kView)
        FatalErrorWithText(__FILE__, "CMsgMainFrame::AdoptRecord", __LINE__, "not a compose record");
    info_ = std::move(info);
}

bool CMsgMainFrame::MyLoadFrame()
{
    if (!BuildPanes())
        return false;
    const bool compose = IsComposeFrame();
    // restoreState matches toolbars by object name, so BuildToolBar must have run. With nothing
    // stored, the default arrangement stands.
    if (const std::optional<QByteArray> bars =
            Profile().GetProfileBinary(QString::fromLatin1(kBarsSection), kMsgBarsEntry))
        restoreState(*bars);
    // Spell checking is turned on only in a compose window, and only if the service is set and
    // answers true.
    body_->SetSpelling(info_->Spelling,
                       compose && services_.spell_check_messages && services_.spell_check_messages());
    if (compose)
        FillCompose();
    else
        FillView();
    body_->SetReadOnly(!compose);
    // A starting size only; RestoreSize may replace it at the first show.
    resize(kInitialWidth, kInitialHeight);

    // The window's keys come first, as the keyboard promises (see the header).
    MsgWindowEvents::Register(*this);
    if (auto* application = qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        connect(application, &QGuiApplication::commitDataRequest, this, &CMsgMainFrame::DesktopSessionEnd);
    UpdateCommandStates();
    return true;
}

void CMsgMainFrame::BuildToolBar()
{
    tool_bar_ = new CSteadyToolBar(QStringLiteral("Toolbar"), this);
    // The saved bar state refers to the toolbar by this name; with another name, stored states
    // would no longer match it.
    tool_bar_->setObjectName(QStringLiteral("MessageToolBar"));
    tool_bar_->setMovable(false);
    tool_bar_->setFloatable(false);
    tool_bar_->setIconSize(kToolbarButtonSize);
    tool_bar_->setToolButtonStyle(Qt::ToolButtonIconOnly);
    // Keeps a right click here from reaching the main window's own menu, which offers to hide
    // toolbars.
    tool_bar_->setContextMenuPolicy(Qt::PreventContextMenu);
    addToolBar(Qt::TopToolBarArea, tool_bar_);
    const std::optional<ToolbarStrip> strip =
        ToolbarStrip::Load(IsComposeFrame() ? kComposeToolbar : kViewToolbar);
    // Without a strip the toolbar stays empty but still exists, so code that tests tool_bar_
    // treats the window as built.
    if (!strip)
        return;
    for (const std::uint32_t command : strip->Buttons()) {
        if (command == 0) {
            tool_bar_->addSeparator();
            continue;
        }
        QString tip;
        menu_->GetMenuText(command, &tip);
        // A menu text such as "&Find...\tCtrl+F" becomes "Find": the shortcut after the tab goes
        // first, then the ampersand and the dots.
        tip = tip.section(QLatin1Char('\t'), 0, 0).remove(QLatin1Char('&')).remove(QStringLiteral("..."));
        QAction* action = tool_bar_->addAction(strip->ImageOf(command), tip);
        action->setData(command);
        connect(action, &QAction::triggered, this, [this, command] { OnCommand(command); });
    }
}

void CMsgMainFrame::BuildClient()
{
    const bool compose = IsComposeFrame();
    client_ = new QWidget(this);
    auto* layout = new QVBoxLayout(client_);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    bar_ = new CMsgDlgBar(compose, client_);
    body_ = new CMsgChildView(client_);
    // The spelling comes with the message: the user may change it before.
    body_->Create(nullptr, false, compose ? CMsgChildView::Use::Compose : CMsgChildView::Use::View);
    layout->addWidget(bar_);
    // The bar's height is fixed below, so the body takes all the remaining height.
    layout->addWidget(body_, 1);
    bar_->setFixedHeight(bar_->sizeHint().height());
    // Left out of the layout, so that it can lie over the bar and the body; Relayout gives it the
    // whole client area.
    lockout_ = new CMsgLockoutView(client_);
    lockout_->hide();
    client_->installEventFilter(this);
    setCentralWidget(client_);

    if (CSecureRichEditCtrl* edit = body_->Body(); edit != nullptr) {
        connect(edit, &QTextEdit::selectionChanged, this, [this] { UpdateCommandStates(); });
        connect(edit, &QTextEdit::undoAvailable, this, [this] { UpdateCommandStates(); });
    }
    if (CSecureRichEditCtrl* held = body_->HeldText(); held != nullptr)
        connect(held, &QTextEdit::selectionChanged, this, [this] { UpdateCommandStates(); });
}

void CMsgMainFrame::FillCompose()
{
    CRecipientEdit* const recipients = bar_->Recipients();
    recipients->SetCompletion(
        {info_->Users.get(), services_.complete_recipient_names, services_.key_expiry_months});
    recipients->setText(JoinedMsgRecipients(info_->Recipients));
    // Set after the names are filled in; the first trust level comes from the direct call further
    // down.
    recipients->SetChangeHandler([this] { UpdateTrustLevel(); });
    // A reply's or forward's subject is another user's: too long to show
    // whole, it is sent as it came, not edited in part.
    ShowOutsideText(*bar_->Subject(), subject_kept_, QString::fromStdString(info_->Subject.str()));
    bar_->Receipt()->setChecked(info_->ReceiptRequested);
    for (QLineEdit* field : {static_cast<QLineEdit*>(recipients), static_cast<QLineEdit*>(bar_->Subject())})
        connect(field, &QLineEdit::selectionChanged, this, [this] { UpdateCommandStates(); });
    // Leaving the subject names the window after it.
    connect(bar_->Subject(), &QLineEdit::editingFinished, this, [this] {
        // A field also reports the end of editing when it loses focus, which disabling it can
        // cause. Without this test the compose title could replace the one SetSending has just
        // set.
        if (!sending_ && !destroyed_)
            SetComposeTitle();
    });
    connect(bar_->ToButton(), &QPushButton::clicked, this, [this] { OnCommand(kToCommand); });
    // The title is read from the subject field, so the subject must be filled in by now.
    SetComposeTitle();
    body_->SetText(QString::fromStdString(info_->Text.str()));
    UpdateTrustLevel();
    // Focus goes to the first thing still to be written: a blank message starts at the recipients,
    // a reply that has both recipients and a subject starts in the body.
    if (recipients->text().isEmpty())
        recipients->setFocus();
    else if (bar_->Subject()->text().isEmpty())
        bar_->Subject()->setFocus();
    else
        body_->setFocus();
}

// Needs the view layout, since ViewField returns null in the compose one and the results are used
// unchecked.
void CMsgMainFrame::FillView()
{
    bar_->ViewField(CMsgDlgBar::kViewTo)->setText(ShownOutsideText(JoinedMsgRecipients(info_->Recipients)));
    bar_->ViewField(CMsgDlgBar::kViewFrom)
        ->setText(ShownOutsideTextFromUtf8(info_->ViewedMessageSender.view()));
    bar_->ViewField(CMsgDlgBar::kViewDate)
        ->setText(QString::fromStdString(LongDateTimeFormat(info_->ViewedMessageCreationTime)));
    bar_->ViewField(CMsgDlgBar::kViewSubject)->setText(ShownOutsideTextFromUtf8(info_->Subject.view()));
    for (const int id :
         {CMsgDlgBar::kViewTo, CMsgDlgBar::kViewFrom, CMsgDlgBar::kViewDate, CMsgDlgBar::kViewSubject})
        connect(bar_->ViewField(id), &QLineEdit::selectionChanged, this, [this] { UpdateCommandStates(); });
    SetViewTitle();
    body_->SetText(QString::fromStdString(info_->Text.str()));
    body_->setFocus();
}

// Without a controller the name is empty, and the titles keep their separators around the gap.
QString CMsgMainFrame::UserName() const
{
    return info_->Controller != nullptr ? info_->Controller->GetCurrentUserName() : QString();
}

QString CMsgMainFrame::OfficeName() const
{
    return services_.office_name ? services_.office_name() : QString();
}

void CMsgMainFrame::SetComposeTitle()
{
    const QString subject =
        bar_ != nullptr && bar_->Subject() != nullptr ? bar_->Subject()->text() : QString();
    // Passing all the values to one arg call fills the places in a single pass, so a subject that
    // itself contains "%1" is left as typed. Subject "Lunch", user "ann" and office "Main" give
    // "Lunch - Vellumcrest Message - ann - Main".
    const QString title =
        subject.isEmpty()
            ? QStringLiteral("Vellumcrest - New Message - %1 - %2").arg(UserName(), OfficeName())
            : QStringLiteral("%1 - Vellumcrest Message - %2 - %3").arg(subject, UserName(), OfficeName());
    // A locked window gets it back when the lock ends.
    if (locked_)
        title_before_lock_ = title;
    else
        setWindowTitle(title);
}

void CMsgMainFrame::SetViewTitle()
{
    const QString subject = ShownOutsideTextFromUtf8(info_->Subject.view());
    setWindowTitle(
        subject.isEmpty()
            ? QStringLiteral("Vellumcrest - View Message - %1 - %2").arg(UserName(), OfficeName())
            : QStringLiteral("%1 - Vellumcrest Message - %2 - %3").arg(subject, UserName(), OfficeName()));
}

// Leaves out the subject, so the title shows nothing of the message while the session is locked.
void CMsgMainFrame::SetLockedTitle()
{
    setWindowTitle(QStringLiteral("Vellumcrest Message - %1 - %2").arg(UserName(), OfficeName()));
}

void CMsgMainFrame::ShowFirstTime()
{
    ShowFirstTime(kMsgShowNormal);
}

void CMsgMainFrame::ShowFirstTime(int show_command)
{
    // The stored placement counts only at the first show; later calls use their command as given.
    // Clearing the flag also lets SavePlacement store this window from now on.
    if (first_show_pending_) {
        first_show_pending_ = false;
        // The state does not change here, so the titles stay; the call applies visibility,
        // enabling and layout to panes that may have been built after the lock was set.
        SetLockout(locked_);
        RestoreSize(show_command);
    }
    switch (show_command) {
    case kMsgShowMaximized:
        showMaximized();
        break;
    case kMsgShowMinimizeCommand:
    case kMsgShowMinimized:
    case kMsgShowMinimizedNoActive:
        showMinimized();
        break;
    default:
        showNormal();
        break;
    }
    // A minimized window is left in the background instead of being brought forward.
    if (!isMinimized()) {
        raise();
        activateWindow();
    }
    repaint();
}

// Changes the caller's command as well as the size: a normal show becomes maximized if that is
// what was stored. Only the size is restored, not the position. A missing or unreadable entry
// leaves both as they were.
void CMsgMainFrame::RestoreSize(int& show_command)
{
    const QString stored = Profile().GetProfileString(QString::fromLatin1(kSettingsSection),
                                                      QString::fromLatin1(kPositionEntry));
    const std::optional<MsgWindowPlacement> placement = ParseMsgWindowPosition(stored);
    if (!placement)
        return;
    // When the window is to open maximized, the initial size is kept as the one it returns to.
    if (placement->show_command != kMsgShowMaximized) {
        const QScreen* screen = QGuiApplication::primaryScreen();
        resize(RestoredMsgWindowSize(*placement, screen != nullptr ? screen->availableGeometry() : QRect()));
    }
    show_command = placement->show_command;
}

void CMsgMainFrame::SavePlacement()
{
    // A window never shown has no size of the user's.
    if (first_show_pending_ || tool_bar_ == nullptr)
        return;
    // The bars are kept as the user left them, not as the lock hid them.
    if (locked_)
        tool_bar_->setVisible(toolbar_visible_before_lock_);
    std::vector<Profile::Value> values{{QString::fromLatin1(kBarsSection), kMsgBarsEntry, saveState()}};
    // A minimized window writes no position, so the entry stored earlier survives.
    if (!isMinimized()) {
        // A maximized window stores the geometry it would return to, along with the maximized
        // command.
        const QRect area = isMaximized() ? normalGeometry() : geometry();
        // Written as top, left, bottom, right. Bottom and right are computed because QRect's own
        // are one less: top 100 and height 400 store 500, not 499.
        values.push_back(
            {QString::fromLatin1(kSettingsSection), QString::fromLatin1(kPositionEntry),
             FormatMsgWindowPosition({area.top(), area.left(), area.top() + area.height(),
                                      area.left() + area.width(),
                                      isMaximized() ? kMsgShowMaximized : kMsgShowNormalPlacement})});
    }
    // One write of the settings file, none when the window leaves what the
    // last one left.
    Profile().WriteProfileValues(values);
}

// The opposite of IsEmpty for a compose window with panes. For a view window, or before the panes
// exist, this is false and IsEmpty is true. Recipients alone do not count as content.
bool CMsgMainFrame::HasContent() const
{
    if (!IsComposeFrame() || bar_ == nullptr)
        return false;
    return !bar_->Subject()->text().isEmpty() || !body_->GetText().isEmpty();
}

bool CMsgMainFrame::IsEmpty() const
{
    if (!IsComposeFrame() || bar_ == nullptr)
        return true;
    return bar_->Subject()->text().isEmpty() && body_->GetText().isEmpty();
}

// Once the panes exist, the subject, receipt and text come from the fields, and before that from
// the record. Kind, source message and reference chain are always the record's. The subject goes
// through subject_kept_, which FillCompose set up, so one shown shortened is returned whole.
void CMsgMainFrame::GetComposeMsgInfo(ComposeMsgInfo& info) const
{
    if (!IsComposeFrame())
        FatalErrorWithText(__FILE__, "CMsgMainFrame::GetComposeMsgInfo", __LINE__, "not a compose frame");
    std::vector<std::string> names;
    if (bar_ != nullptr)
        ResolveRecipients(names, false);
    info.Set(
        info_->Kind,
        bar_ != nullptr ? OutsideText(*bar_->Subject(), subject_kept_).toStdString() : info_->Subject.str(),
        info_->SourceMessageId, bar_ != nullptr ? bar_->Receipt()->isChecked() : info_->ReceiptRequested,
        names, body_ != nullptr ? body_->GetText().toStdString() : info_->Text.str(), info_->ReferenceChain);
    // The office may hold it already: reopened, it says so above its text.
    if (sending_)
        info.MarkPossiblySent();
}

// Handles three cases: a lock beginning, which saves the title and the toolbar's visibility; a
// lock ending, which puts them back; and a repeat of the current state, which only applies it
// again.
void CMsgMainFrame::SetLockout(bool locked_out)
{
    // Asks whether the toolbar itself was hidden. isVisible would also be false merely because the
    // window has not been shown yet.
    const bool toolbar_visible = tool_bar_ != nullptr && !tool_bar_->isHidden();
    const bool was_locked = locked_;
    locked_ = locked_out;
    bool toolbar_wanted = toolbar_visible;
    if (was_locked != locked_out) {
        if (locked_out) {
            title_before_lock_ = windowTitle();
            SetLockedTitle();
            toolbar_visible_before_lock_ = toolbar_visible;
        } else {
            setWindowTitle(title_before_lock_);
            toolbar_wanted = toolbar_visible_before_lock_;
        }
    } else if (locked_out) {
        // The lock has already hidden the toolbar, so its present visibility says nothing about
        // the user's choice; the saved value does.
        toolbar_wanted = toolbar_visible_before_lock_;
    }
    // Before the panes exist only the flag and the title change. ShowFirstTime calls this again
    // for the rest.
    if (bar_ == nullptr)
        return;
    lockout_->setVisible(locked_out);
    tool_bar_->setVisible(!locked_out && toolbar_wanted);
    tool_bar_->setEnabled(!locked_out && !sending_);
    ApplyLockToControls();
    // Has to follow the visibility change above, because Relayout raises the lockout view only if
    // it is showing.
    Relayout();
    UpdateCommandStates();
}

void CMsgMainFrame::ApplyLockToControls()
{
    const bool shown = !locked_;
    std::vector<QWidget*> controls{bar_, body_};
    if (body_->Body() != nullptr)
        controls.push_back(body_->Body());
    if (IsComposeFrame()) {
        controls.insert(controls.end(), {bar_->TrustIcon(), bar_->TrustText(), bar_->Recipients(),
                                         bar_->Subject(), bar_->Receipt()});
    } else {
        for (const int id :
             {CMsgDlgBar::kViewTo, CMsgDlgBar::kViewFrom, CMsgDlgBar::kViewDate, CMsgDlgBar::kViewSubject})
            controls.push_back(bar_->ViewField(id));
    }
    // When the lock ends this enables every control, even during a send. The calls after the loop
    // take that back where needed, so they must stay after it.
    for (QWidget* control : controls) {
        if (control == nullptr)
            continue;
        control->setVisible(shown);
        control->setEnabled(shown);
    }
    // Sending keeps the fields and the body disabled after the lock ends.
    UpdateBarLock();
    body_->setEnabled(shown && !sending_);
    if (body_->Body() != nullptr)
        body_->Body()->setEnabled(shown && !sending_);
}

void CMsgMainFrame::Relayout()
{
    if (client_ == nullptr)
        return;
    // Applies pending layout changes now rather than at the next event.
    if (client_->layout() != nullptr)
        client_->layout()->activate();
    lockout_->setGeometry(client_->rect());
    if (lockout_->isVisibleTo(client_)) {
        lockout_->raise();
        lockout_->update();
    }
}

void CMsgMainFrame::UpdateBarLock()
{
    // Either state is enough: if the lock ends during a send, false or true keeps the bar locked
    // until the send is over.
    if (bar_ != nullptr)
        bar_->SetLocked(locked_ || sending_);
}

void CMsgMainFrame::SetSending(bool sending)
{
    // Set before the controls are disabled, since UpdateBarLock and the subject's handler read it.
    sending_ = sending;
    if (sending) {
        const QString title =
            QStringLiteral("Sending Vellumcrest Message...  %1 - %2").arg(UserName(), OfficeName());
        // A locked window keeps its locked title; this one appears when the lock ends.
        if (locked_)
            title_before_lock_ = title;
        else
            setWindowTitle(title);
    } else if (IsComposeFrame()) {
        SetComposeTitle();
    }
    UpdateBarLock();
    if (tool_bar_ != nullptr)
        tool_bar_->setEnabled(!sending && !locked_);
    if (body_ != nullptr) {
        // A view window's body stays read-only when sending is false.
        body_->SetReadOnly(sending || !IsComposeFrame());
        body_->setEnabled(!sending && !locked_);
        if (body_->Body() != nullptr)
            body_->Body()->setEnabled(!sending && !locked_);
    }
    UpdateCommandStates();
}

// Setting destroyed_ first makes a second call return at once. The window is still used after
// ForgetFrame, so that call must leave it alive. deleteLater puts off the deletion until control
// is back in the event loop, so callers such as Close can still return through this object.
void CMsgMainFrame::DestroyFrame()
{
    if (destroyed_)
        return;
    destroyed_ = true;
    SavePlacement();
    MsgWindowEvents::Unregister(*this);
    if (info_->Controller != nullptr)
        info_->Controller->ForgetFrame(info_->FrameNumber);
    hide();
    deleteLater();
}

// A send in progress refuses silently, a lock refuses with a warning, and written content needs a
// Yes. View windows count as empty and close without a question.
void CMsgMainFrame::Close()
{
    if (destroyed_ || sending_)
        return;
    if (locked_) {
        services_.prompter.Prompt(
            this, QStringLiteral("This message cannot be closed while the session is locked."),
            kMsgFrameCaption, PromptIcon::Warning, PromptButtons::Ok);
        return;
    }
    if (!IsEmpty()) {
        // Becomes null if the window is deleted during the prompt. It is tested first below
        // because destroyed_ is then gone too.
        const QPointer<CMsgMainFrame> self(this);
        const PromptAnswer answer =
            services_.prompter.Prompt(this, QStringLiteral("Do you wish to abort this message?"),
                                      kMsgFrameCaption, PromptIcon::Question, PromptButtons::YesNo);
        // The session may have ended the window while the question was open.
        if (self == nullptr || destroyed_ || answer != PromptAnswer::Yes)
            return;
    }
    DestroyFrame();
}

void CMsgMainFrame::closeEvent(QCloseEvent* event)
{
    // Only DestroyFrame ends the window.
    event->ignore();
    Close();
}

// Any window not yet destroyed asks for the shutdown to be cancelled, whether or not it holds
// text. If interaction is not allowed, it does nothing. The release gives back the interaction
// that allowsInteraction granted.
void CMsgMainFrame::DesktopSessionEnd(QSessionManager& manager)
{
    if (destroyed_ || !manager.allowsInteraction())
        return;
    manager.release();
    manager.cancel();
}

ComposeFrameFactory MakeMsgMainFrameFactory(ComposeServices& services)
{
    // The services are captured by reference, so they must outlive the returned factory. The
    // windows it makes have no panes until they are loaded.
    return [&services](std::unique_ptr<MsgFrameInfo> info) -> std::unique_ptr<MsgComposeFrame> {
        return std::make_unique<CMsgMainFrame>(std::move(info), services);
    };
}
