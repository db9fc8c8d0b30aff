/*
 * Turns numbered window messages into what the user sees and hears: progress bars, status texts,
 * the tray icon, a sound, a dialog or a change of the active area. OnWindowMessage is the common
 * entry and picks the handler, which acts through the objects in ports_. Two things are remembered
 * between messages: m_transferCounters, which thins frequent transfer reports, and tray_, whose
 * presence records that unread items were already announced. The handlers for dismissed balloons
 * also take the command guard before they ask a question and queue changed options.
 */
#include "ui/shell/indicators/main_frame_indicators.h"

#include "engine/foundation/diagnostics/vellumcrest_fatal_error.h"
#include "ui/components/ports/clock.h"
#include "ui/components/tray/system_tray.h"
#include "ui/shell/central/central_interface.h"
#include "ui/shell/commands/access_control.h"
#include "ui/shell/dialogs/balloon_dismiss_dialog.h"
#include "ui/shell/frame/frame_window_port.h"
#include "ui/shell/frame_parts/client_status_bar.h"
#include "ui/shell/platform/sound_file.h"
#include "ui/shell/ports/chat_area.h"
#include "ui/shell/ports/documents_area.h"
#include "ui/shell/ports/main_frame_port.h"
#include "ui/shell/ports/secure_delete_dialogs.h"
#include "ui/shell/ports/secure_deleter.h"
#include "ui/shell/ports/sound_player.h"

#include <QIcon>
#include <QProgressBar>

#include <algorithm>

namespace vc::shell {
namespace {

// Indexes into m_transferCounters. The sent and received slots are each followed by one for the
// value; the background slot is the last of the five, so it must be used with with_value_slot
// false, or the write would go past the array.
enum TransferSlot : std::size_t {
    kSentTick = 0,
    kReceivedTick = 2,
    kBackgroundTick = 4,
};

enum ProgressBarIndex { kSentBar = 0, kReceivedBar = 1, kBackgroundBar = 2 };

constexpr std::uint32_t kAlwaysShownAbove = 975;
constexpr std::uint32_t kThinnedFrom = 50;
constexpr int kAnswerStopBalloons = 1;
constexpr int kAnswerKeepBalloons = 2;

// The minimum is taken while the value is still unsigned, so a huge report becomes the maximum and
// cannot turn negative in the cast.
int Clamped(std::uint32_t value)
{
    return static_cast<int>(std::min<std::uint32_t>(value, CClientStatusBar::kProgressMaximum));
}

// The icon of the notification area (the program's icon resource 3).
QIcon TrayPicture()
{
    return QIcon(DrawStatusIcon(StatusIcon::Online));
}

} // namespace

// The ports are copied, but the references and pointers in them are not owned: what they refer to
// must outlive this object.
CMainFrameIndicators::CMainFrameIndicators(const MainFrameIndicatorsPorts& ports) : ports_(ports) {}

// Defined here because the header only declares CSystemTray, and the unique_ptr needs the complete
// type to delete it.
CMainFrameIndicators::~CMainFrameIndicators() = default;

// Decides whether a transfer report is shown and, if so, records it. Suppose the last accepted
// report came at tick 5000: 300 is refused at 5100 and accepted at 5101, while 0 and 980 pass at
// once. With a value slot, reports from 1 to 50 are refused however long the wait; without one,
// only the time counts for them.
bool CMainFrameIndicators::AcceptTransfer(std::size_t tick_slot, std::uint32_t value, bool with_value_slot)
{
    const std::uint32_t now = ports_.clock.TickCount();
    // Unsigned subtraction stays right when the tick count wraps: from 0xFFFFFFF0 to 0x00000060 it
    // gives 112.
    const bool long_enough = now - m_transferCounters[tick_slot] > kThinningMilliseconds;
    const bool accepted = value == 0 || value > kAlwaysShownAbove ||
                          (with_value_slot ? value > kThinnedFrom && long_enough : long_enough);
    if (!accepted)
        return false;
    // Only accepted reports move the tick. If refused ones did too, a steady stream of reports
    // would keep postponing the next repaint.
    m_transferCounters[tick_slot] = now;
    if (with_value_slot)
        m_transferCounters[tick_slot + 1] = value;
    return true;
}

// The first word packs two things: the low 15 bits are the progress and the top bit selects
// kilobytes for the text. 0x800001F4 means progress 500 with the count in kilobytes. A refused
// report changes neither text nor bar, so the two stay in step.
void CMainFrameIndicators::OnBytesSent(std::uint32_t first, std::uint32_t second)
{
    const std::uint32_t value = first & kProgressMask;
    if (!AcceptTransfer(kSentTick, value, true))
        return;
    ports_.status_bar.SetSentText((first & kKilobyteFlag) != 0, second);
    ports_.status_bar.ProgressBar(kSentBar).setValue(Clamped(value));
}

void CMainFrameIndicators::OnBytesReceived(std::uint32_t first, std::uint32_t second)
{
    const std::uint32_t value = first & kProgressMask;
    if (!AcceptTransfer(kReceivedTick, value, true))
        return;
    ports_.status_bar.SetReceivedText((first & kKilobyteFlag) != 0, second);
    ports_.status_bar.ProgressBar(kReceivedBar).setValue(Clamped(value));
}

// Shares its bar with the secure-delete handlers, which set it directly and leave the thinning
// tick alone.
void CMainFrameIndicators::OnBackgroundProgress(std::uint32_t first)
{
    const std::uint32_t value = first & kProgressMask;
    if (!AcceptTransfer(kBackgroundTick, value, false))
        return;
    ports_.status_bar.ProgressBar(kBackgroundBar).setValue(Clamped(value));
}

void CMainFrameIndicators::SetSecureDeletePane(StatusIcon icon, const QString& text, const QString& tip)
{
    ports_.status_bar.SetPaneIcon(CClientStatusBar::kSecureDeletePane, icon);
    ports_.status_bar.SetPaneText(CClientStatusBar::kSecureDeletePane, text);
    ports_.status_bar.SetPaneTip(CClientStatusBar::kSecureDeletePane, tip);
}

void CMainFrameIndicators::OnSecureDeleteIdle()
{
    SetSecureDeletePane(StatusIcon::SecureDeleteIdle, QString(), QStringLiteral("Secure Delete Idle"));
    ports_.status_bar.StopSecureDeleteAnimation();
}

void CMainFrameIndicators::OnSecureDeleteWorking()
{
    auto& bar = ports_.status_bar;
    // Phase -1 means that no animation runs. A repeated working message must not set the first
    // picture again or restart the animation, so only text and tip are refreshed then.
    const bool running = bar.SecureDeleteAnimationPhase() != -1;
    if (!running)
        bar.SetPaneIcon(CClientStatusBar::kSecureDeletePane, StatusIcon::SecureDeleteWorkingFirst);
    bar.SetPaneText(CClientStatusBar::kSecureDeletePane, QStringLiteral("Deleting"));
    bar.SetPaneTip(CClientStatusBar::kSecureDeletePane, QStringLiteral("Secure Delete Working"));
    if (!running)
        bar.StartSecureDeleteAnimation();
}

void CMainFrameIndicators::OnSecureDeleteError()
{
    SetSecureDeletePane(StatusIcon::SecureDeleteError, QStringLiteral("Error"),
                        QStringLiteral("Secure Delete Error"));
    ports_.status_bar.StopSecureDeleteAnimation();
    // Clears progress left on the bar by the deletion that failed.
    ports_.status_bar.ProgressBar(kBackgroundBar).setValue(0);
}

void CMainFrameIndicators::OnSecureDeleteNoPrivileges()
{
    ports_.frame.ShowStatusMessage(
        QStringLiteral(
            "Insufficient privileges to securely delete EFS-encrypted or NTFS-compressed file(s)."),
        {});
}

void CMainFrameIndicators::OnSecureDeleteProgress(std::uint32_t per_mille)
{
    // The provider itself may be empty, and calling an empty std::function throws, so it is tested
    // before the dialog it returns.
    SecureDeleteFlushDialog* dialog = ports_.flush_dialog ? ports_.flush_dialog() : nullptr;
    if (dialog == nullptr)
        return;
    // One more than the queue's count, so an empty queue is still reported as 1 remaining.
    const int remaining = static_cast<int>(ports_.secure_deleter.GetQueueCount()) + 1;
    // The dialog gets the raw per-mille value and its answer decides whether the bar follows; only
    // the bar's value is clamped.
    if (dialog->UpdateProgress(remaining, static_cast<int>(per_mille)))
        ports_.status_bar.ProgressBar(kBackgroundBar).setValue(Clamped(per_mille));
}

void CMainFrameIndicators::OnSecureDeleteFlushed()
{
    SecureDeleteFlushDialog* dialog = ports_.flush_dialog ? ports_.flush_dialog() : nullptr;
    if (dialog == nullptr)
        return;
    // The dialog is told even when it is not open; only an open one is then ended.
    dialog->SetFinished();
    if (dialog->IsOpen())
        dialog->End(kFlushDialogEnded);
}

// Plays at most one sound, documents first. With 3 documents and 2 messages the document sound
// plays, or the message sound if the document sound is switched off. An empty path selects the
// built-in sound; a path that is not playable gives silence, with no fallback.
void CMainFrameIndicators::PlayArrivalSound(std::int32_t documents, std::size_t messages)
{
    if (!ports_.frame.HasUserData())
        return;
    const auto& local = ports_.frame.GetUserOptions().Local();
    const auto play = [this](const std::string& path, ShellSound built_in) {
        if (path.empty()) {
            ports_.sounds.Play(built_in);
            return;
        }
        const QString file = QString::fromStdString(path);
        if (IsPlayableSoundFile(file))
            ports_.sounds.PlayFile(file);
    };
    if (documents > 0 && local.document_sound)
        play(local.document_sound_path, ShellSound::NewDocument);
    else if (messages > 0 && local.message_sound)
        play(local.message_sound_path, ShellSound::NewMessage);
}

void CMainFrameIndicators::UpdateUnreadIndicator()
{
    // A negative count is treated as no unread documents.
    const std::int32_t documents = std::max(ports_.documents.GetNumDocumentsInFilter(), 0);
    const std::size_t messages = ports_.unread_messages ? ports_.unread_messages() : 0;
    if (documents == 0 && messages == 0) {
        // Dropping the icon also rearms the sound: the next unread item finds no icon and is
        // announced again.
        tray_.reset();
        return;
    }
    const QString tip = QStringLiteral("Vellumcrest (%1 unread documents, %2 unread messages)")
                            .arg(documents)
                            .arg(static_cast<qulonglong>(messages));
    // While the icon exists, changed counts only update its tip, without a sound.
    if (tray_) {
        tray_->SetTooltipText(tip);
        return;
    }
    PlayArrivalSound(documents, messages);
    tray_ = std::make_unique<CSystemTray>(ports_.main_window, tip, TrayPicture(), 0, nullptr,
                                          ports_.tray_available);
    if (ports_.tray_callback != nullptr)
        tray_->SetCallbackMessage(ports_.tray_callback, kTrayCallbackMessage);
    tray_->SetIcon(TrayPicture());
}

// Restores a minimized window only after the request for the foreground succeeded; otherwise the
// window stays as it is.
void CMainFrameIndicators::BringToFront()
{
    if (ports_.window.BringToForeground() && ports_.window.IsMinimized())
        ports_.window.RestoreWindow();
}

void CMainFrameIndicators::OnTrayNotification(std::uint32_t second)
{
    // Only the low 16 bits hold the mouse message; the upper half is ignored, and so is anything
    // but a left double click.
    if ((second & 0xFFFF) != kLeftDoubleClick)
        return;
    // The counts are read afresh, since they may have changed since the icon was drawn. Unread
    // messages win over documents; when neither is left, the update removes the icon.
    const std::size_t messages = ports_.unread_messages ? ports_.unread_messages() : 0;
    if (messages > 0)
        ports_.central.SetActiveType(AreaType::Messages, 201);
    else if (ports_.documents.GetNumDocumentsInFilter() > 0)
        ports_.central.SetActiveType(AreaType::Documents, 107);
    else
        UpdateUnreadIndicator();
    BringToFront();
}

void CMainFrameIndicators::OnBalloonClicked(std::uint32_t message)
{
    switch (message) {
    case 2026:
        ports_.central.SetActiveType(AreaType::Users, 401);
        break;
    case 2028:
        ports_.central.SetActiveType(AreaType::Documents, 101);
        break;
    case 2030:
        ports_.central.SetActiveType(AreaType::Messages, 201);
        break;
    default:
        VC_FATAL("CMainFrameIndicators::OnBalloonClicked");
    }
    BringToFront();
}

void CMainFrameIndicators::OnChatBalloonNotification(std::uint32_t first, std::uint32_t second)
{
    // Each half is widened before the shift, because shifting a 32-bit value by 32 is undefined.
    // Halves 1 and 2 give 4294967298.
    const std::int64_t chat_id = static_cast<std::int64_t>((static_cast<std::uint64_t>(first) << 32) |
                                                           static_cast<std::uint64_t>(second));
    if (chat_id == 0)
        VC_FATAL("CMainFrame::OnChatBalloonNotification");
    ports_.chat.ActivateChatFrame(chat_id);
}

// The member pointer lets one routine serve all five balloon settings. When the user is locked
// out, not online or in a transaction, the dismissal is dropped without a question and the setting
// stays as it was.
void CMainFrameIndicators::DismissBalloon(std::uint32_t COptions::StoredItems::*setting, const QString& text)
{
    if (ports_.frame.IsLockedOut() || !ports_.central.IsOnline(false) || ports_.frame.IsTransactionRunning())
        return;
    if (ports_.frame.GetUserOptions().Items().*setting != 1)
        return;
    BalloonDismissDialog dialog(ports_.main_window, text);
    const int answer = dialog.DoModal();
    // Any other result leaves the setting at 1, so the next dismissal asks again.
    if (answer != kAnswerStopBalloons && answer != kAnswerKeepBalloons)
        return;
    // The edit goes into a copy, and the options in use are not touched here. The stored 0 or 2
    // both differ from 1, which ends the asking once the update has taken effect.
    auto copy = std::make_unique<COptions>(ports_.frame.GetUserOptions());
    copy->SetChanged(false);
    copy->SetItem(setting, answer == kAnswerStopBalloons ? 0u : 2u);
    // Ownership of the copy passes to the pump here, so it must not be used afterwards.
    ports_.central.Pump().UpdateUserOptions(std::move(copy), 0);
    ports_.central.Pump().PostPumpActions();
}

void CMainFrameIndicators::OnBalloonDismissed(std::uint32_t message)
{
    // Held until the function returns, and so for as long as the modal question is open. A
    // dismissal that cannot get the guard is dropped, not kept for later.
    AccessControl guard(ports_.command_guard);
    if (!guard.Acquired())
        return;
    using Items = COptions::StoredItems;
    switch (message) {
    case 2027:
        DismissBalloon(&Items::user_online_balloons, QStringLiteral("a user has newly connected online"));
        break;
    case 2031:
        DismissBalloon(&Items::new_message_balloons, QStringLiteral("a new message has been received"));
        break;
    case 2033:
        DismissBalloon(&Items::new_chat_balloons, QStringLiteral("a new chat has been created"));
        break;
    default:
        VC_FATAL("CMainFrameIndicators::OnBalloonDismissed");
    }
}

void CMainFrameIndicators::OnDocBalloonDismissNotification(std::uint32_t first)
{
    AccessControl guard(ports_.command_guard);
    if (!guard.Acquired())
        return;
    using Items = COptions::StoredItems;
    if (first == 0)
        DismissBalloon(&Items::new_document_balloons, QStringLiteral("a new document has been created"));
    else if (first == 1)
        DismissBalloon(&Items::modified_document_balloons,
                       QStringLiteral("a document has been newly modified"));
    else
        VC_FATAL("CMainFrame::OnDocBalloonDismissNotification");
}

void CMainFrameIndicators::OnPumpActions()
{
    const FrameSessionState state = ports_.frame.GetSessionState();
    if (state == FrameSessionState::Online || state == FrameSessionState::Offline)
        ports_.central.Pump().PumpActionsMessageHandler();
}

// True means that the number belongs here, even if the handler then ignored the message, for
// example as a thinned report. A number added to one of the grouped cases also needs a case in its
// handler, whose default is fatal.
bool CMainFrameIndicators::OnWindowMessage(std::uint32_t message, std::uint32_t first, std::uint32_t second)
{
    switch (message) {
    case 3071:
        OnBytesSent(first, second);
        return true;
    case 3072:
        OnBytesReceived(first, second);
        return true;
    case 3073:
        OnBackgroundProgress(first);
        return true;
    case 4025:
        OnSecureDeleteIdle();
        return true;
    case 4026:
        OnSecureDeleteWorking();
        return true;
    case 4027:
        OnSecureDeleteError();
        return true;
    case 4028:
        OnSecureDeleteNoPrivileges();
        return true;
    case 4029:
        OnSecureDeleteProgress(first);
        return true;
    case 4030:
        OnSecureDeleteFlushed();
        return true;
    case 2025:
        OnTrayNotification(second);
        return true;
    case 2026:
    case 2028:
    case 2030:
        OnBalloonClicked(message);
        return true;
    case 2032:
        OnChatBalloonNotification(first, second);
        return true;
    case 2027:
    case 2031:
    case 2033:
        OnBalloonDismissed(message);
        return true;
    case 2029:
        OnDocBalloonDismissNotification(first);
        return true;
    case 2034:
        OnPumpActions();
        return true;
    default:
        return false;
    }
}

} // namespace vc::shell
