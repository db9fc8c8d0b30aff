// The compose window built ahead after a send: New fills and shows it as it
// would a window made then, with the settings of the moment New runs, and
// until then nothing counts, finds, registers or stores it; the session's
// end takes it.
#include "msg_window_fixture.h"
#include "support/log_capture.h"
#include "ui/components/profile/profile.h"
#include "ui/components/rich_edit/secure_rich_edit.h"
#include "ui/messages/window/msg_window_events.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QGuiApplication>
#include <QImage>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QToolBar>

#include <optional>

namespace vc::test::msg_interface_fixture {
namespace {

// Section and entry of the saved tool bar state. The toolbar case writes a
// QMainWindow::saveState() here, and KeptSettings puts the earlier bytes back.
const QString kBarsSection = QString::fromLatin1(CMsgMainFrame::kBarsSection);
const QString kBarsEntry = QStringLiteral("State");

// What the user sees of a shown compose window and can do there.
struct Look
{
    // LookOf fills these fields by position, so a field added, removed or moved here needs the
    // same change in its initialiser. The list of commands starts empty there and is appended to
    // afterwards.
    QString title;
    QString recipients;
    QString subject;
    QString body;
    bool receipt = false;
    QString focus;
    // Every menu item and toolbar button: its text, enabled, checked.
    QStringList commands;
    bool toolbar_shown = false;
    QByteArray bars;
    QRect geometry;
    QImage picture;
};

// Walks the actions depth first and appends one line for each that is not a separator, so two
// windows compare equal only with the same items in the same order and state. An enabled,
// unchecked item "Copy" gives "Copy on -".
void AddCommands(const QList<QAction*>& actions, QStringList& commands)
{
    for (const QAction* action : actions) {
        if (action->isSeparator())
            continue;
        commands.append(QStringLiteral("%1 %2 %3")
                            .arg(action->text())
                            .arg(action->isEnabled() ? "on" : "off")
                            .arg(action->isChecked() ? "checked" : "-"));
        // The entry that opens a submenu has its own line already; the items inside follow it
        // directly.
        if (action->menu() != nullptr)
            AddCommands(action->menu()->actions(), commands);
    }
}

// Asks the window for its own focus widget, which Qt keeps even while the window is not the active
// one, so the answer does not depend on activation. A widget other than the three known fields is
// named by its class, which makes a failed comparison readable.
QString FocusOf(const CMsgMainFrame& window)
{
    const QWidget* focused = window.focusWidget();
    if (focused == nullptr)
        return QStringLiteral("none");
    if (focused == window.Bar()->Recipients())
        return QStringLiteral("recipients");
    if (focused == window.Bar()->Subject())
        return QStringLiteral("subject");
    if (focused == window.Body()->Body())
        return QStringLiteral("body");
    return QString::fromLatin1(focused->metaObject()->className());
}

Look LookOf(CMsgMainFrame& window)
{
    // The toolbar is tested with isHidden(), its own explicit state, and the picture is rendered
    // by grab(), so neither depends on what else is on the screen.
    Look look{window.windowTitle(),
              window.Bar()->Recipients()->text(),
              window.Bar()->Subject()->text(),
              window.Body()->GetText(),
              window.Bar()->Receipt()->isChecked(),
              FocusOf(window),
              {},
              !window.ToolBar()->isHidden(),
              window.saveState(),
              window.geometry(),
              window.grab().toImage()};
    AddCommands(window.menuBar()->actions(), look.commands);
    AddCommands(window.ToolBar()->actions(), look.commands);
    return look;
}

// The message windows anything looking for them finds: the shown ones.
int FoundMessageWindows()
{
    // A spare is a top-level widget of the same class, so visibility is what keeps it out of this
    // count.
    int found = 0;
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (dynamic_cast<CMsgMainFrame*>(widget) != nullptr && widget->isVisible())
            ++found;
    return found;
}

// The message window that waits hidden (the windows that went are deleted).
CMsgMainFrame* HiddenMessageWindow()
{
    // A destroyed window stays among the top-level widgets, hidden, until its deferred deletion
    // runs, and would be mistaken for the spare. Naming the event type makes Qt deliver these
    // deletions even with no event loop running.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (auto* window = dynamic_cast<CMsgMainFrame*>(widget); window != nullptr && !window->isVisible())
            return window;
    return nullptr;
}

// The settings a case changes, written back when it ends.
class KeptSettings
{
public:
    // Reads both values at construction, so an instance has to exist before the first write it is
    // meant to undo. The destructor also runs when a failed ASSERT leaves the test early.
    KeptSettings()
        : bars_(Profile().GetProfileBinary(kBarsSection, kBarsEntry)),
          position_(Profile().GetProfileString(kSection, kEntry))
    {}
    ~KeptSettings()
    {
        // If there was no stored state to read, an empty byte array is written in its place.
        Profile().WriteProfileBinary(kBarsSection, kBarsEntry, bars_.value_or(QByteArray()));
        Profile().WriteProfileString(kSection, kEntry, position_);
    }
    // A copy would write the settings back a second time, at the end of its own life.
    KeptSettings(const KeptSettings&) = delete;
    KeptSettings& operator=(const KeptSettings&) = delete;

private:
    std::optional<QByteArray> bars_;
    QString position_;
};

// Splits the making of a spare into steps the tests can come between: SendOne leaves the request
// pending, Turn lets it run, and HiddenMessageWindow finds the result. MakeSpare does all three.
class MsgSpareWindowTest : public MsgWindowTest
{
public:
    // A message sent from a new window that then goes (the office's answer
    // is not needed: its actions leave the queue).
    void SendOne()
    {
        CMsgMainFrame* window =
            Compose(QStringLiteral("bob"), QStringLiteral("Figures"), QStringLiteral("Totals."));
        ASSERT_NE(window, nullptr);
        window->ValidateAndSend();
        ASSERT_TRUE(window->IsSending());
        vc::shell::ActionQueue& queue = central->Pump().Queue();
        while (!queue.IsEmpty())
            queue.RemoveHead();
        window->DestroyFrame();
    }
    // The event loop's next turn.
    static void Turn() { QCoreApplication::sendPostedEvents(); }
    // The window built ahead after a send.
    CMsgMainFrame* MakeSpare()
    {
        // A failed ASSERT inside SendOne returns only from SendOne, so callers have to check the
        // pointer they get from here for null.
        SendOne();
        Turn();
        return HiddenMessageWindow();
    }
    // Returns the newest window whether it was built now or taken from the spare; tests tell the
    // two apart by comparing the pointer with the one MakeSpare gave. Null means that
    // CreateNewMessage refused.
    CMsgMainFrame* New(std::int32_t kind, const std::vector<std::string>& recipients,
                       const std::string& subject, const std::string& text, bool receipt)
    {
        ComposeMsgInfo content;
        content.Set(kind, subject, kind == ComposeMsgInfo::kNew ? 0 : 7, receipt, recipients, text, {});
        if (!msg.CreateNewMessage(content))
            return nullptr;
        return Newest();
    }
    // Deletes the window at once instead of at some later turn, so the next case starts without
    // it.
    static void Close(CMsgMainFrame* window)
    {
        window->DestroyFrame();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
};

TEST_F(MsgSpareWindowTest, ANewWindowFromTheSpareLooksAndActsAsOneMadeThen)
{
    struct Case
    {
        const char* what;
        std::int32_t kind;
        std::vector<std::string> recipients;
        std::string subject;
        std::string text;
        bool receipt;
        const char* focus;
    };
    const Case cases[] = {
        {"an empty new message", ComposeMsgInfo::kNew, {}, "", "", false, "recipients"},
        {"a new message to bob", ComposeMsgInfo::kNew, {"bob"}, "", "", false, "subject"},
        {"a reply with a receipt",
         ComposeMsgInfo::kReply,
         {"bob", "carol"},
         "Re: Figures",
         "> The totals.",
         true,
         "body"},
    };
    ASSERT_TRUE(Begin());
    const KeptSettings kept;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // With a spare already waiting, New would take it for the reference window, and the test
        // would compare one spare with another.
        ASSERT_EQ(HiddenMessageWindow(), nullptr) << "no spare yet";
        // No remembered size: each window keeps the size it was given.
        Profile().WriteProfileString(kSection, kEntry, QString());
        CMsgMainFrame* fresh_window = New(c.kind, c.recipients, c.subject, c.text, c.receipt);
        ASSERT_NE(fresh_window, nullptr);
        const Look fresh = LookOf(*fresh_window);
        Close(fresh_window);

        CMsgMainFrame* const spare = MakeSpare();
        ASSERT_NE(spare, nullptr);
        // Emptied again because a window has been sent from and closed since the first time; both
        // windows must start from the same remembered position, none.
        Profile().WriteProfileString(kSection, kEntry, QString());
        CMsgMainFrame* window = New(c.kind, c.recipients, c.subject, c.text, c.receipt);
        // Without this check, a window newly built by New would pass all the comparisons below.
        ASSERT_EQ(window, spare) << "New took the spare";
        const Look taken = LookOf(*window);
        // Checked against the literal as well as against the fresh window, so a wrong focus shared
        // by both still fails: no recipients gives "recipients", bob alone "subject", the reply
        // "body".
        EXPECT_EQ(taken.focus, c.focus);
        EXPECT_EQ(taken.title, fresh.title);
        EXPECT_EQ(taken.recipients, fresh.recipients);
        EXPECT_EQ(taken.subject, fresh.subject);
        EXPECT_EQ(taken.body, fresh.body);
        EXPECT_EQ(taken.receipt, fresh.receipt);
        EXPECT_EQ(taken.focus, fresh.focus);
        EXPECT_EQ(taken.commands, fresh.commands);
        EXPECT_EQ(taken.toolbar_shown, fresh.toolbar_shown);
        EXPECT_EQ(taken.bars, fresh.bars);
        EXPECT_EQ(taken.geometry, fresh.geometry);
        EXPECT_TRUE(taken.picture == fresh.picture) << "the same pixels";
        EXPECT_EQ(msg.GetStateObject().GetFrameCount(), 1);
        // Its keys reach it: Tab in the subject goes to the body.
        window->Bar()->Subject()->setFocus();
        QTest::keyClick(window->Bar()->Subject(), Qt::Key_Tab);
        EXPECT_EQ(FocusOf(*window), "body");
        Close(window);
    }
}

TEST_F(MsgSpareWindowTest, SettingsChangedAfterTheSpareWasMadeHoldInTheWindowNewShows)
{
    // The change runs after the spare is built and before New, so a setting read only while
    // building the spare would fail the honoured check.
    struct Case
    {
        const char* what;
        std::function<void(MsgSpareWindowTest&)> change;
        std::function<bool(const CMsgMainFrame&)> honoured;
    };
    // In the last case the stored text "0 0 300 400 1" carries the height before the width: it
    // must give a window 400 wide and 300 high.
    const Case cases[] = {
        {"the toolbar hidden",
         [](MsgSpareWindowTest&) {
             // The state a window with its toolbar hidden leaves.
             QMainWindow window;
             auto* bar = new QToolBar(QStringLiteral("Toolbar"), &window);
             // Qt matches toolbars in a saved state by object name, so this must be the name the
             // message window gives its own toolbar.
             bar->setObjectName(QStringLiteral("MessageToolBar"));
             window.addToolBar(Qt::TopToolBarArea, bar);
             bar->hide();
             Profile().WriteProfileBinary(kBarsSection, kBarsEntry, window.saveState());
         },
         [](const CMsgMainFrame& window) { return window.ToolBar()->isHidden(); }},
        {"the spelling checked", [](MsgSpareWindowTest& test) { test.spell_check = true; },
         [](const CMsgMainFrame& window) { return window.Body()->Body()->SpellCheckOn(); }},
        {"another remembered size",
         [](MsgSpareWindowTest&) { Profile().WriteProfileString(kSection, kEntry, "0 0 300 400 1"); },
         [](const CMsgMainFrame& window) { return window.size() == QSize(400, 300); }},
    };
    ASSERT_TRUE(Begin());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Made anew for each case, so its destructor undoes one change before the next case builds
        // its spare.
        const KeptSettings kept;
        // KeptSettings does not cover this flag. It must be off while the spare is built, or
        // turning it on afterwards would prove nothing.
        spell_check = false;
        CMsgMainFrame* const spare = MakeSpare();
        ASSERT_NE(spare, nullptr);
        c.change(*this);
        CMsgMainFrame* window = New(ComposeMsgInfo::kNew, {"bob"}, "", "", false);
        ASSERT_EQ(window, spare) << "New took the spare";
        EXPECT_TRUE(c.honoured(*window));
        // The toolbar shown again, so that the window leaves the settings as
        // they were.
        window->ToolBar()->show();
        Close(window);
    }
    spell_check = false;
}

TEST_F(MsgSpareWindowTest, TheSpareIsUnknownToAllHoldsNothingAndGoesWithTheSession)
{
    ASSERT_TRUE(Begin());
    SendOne();
    // The sent window is deleted before the capture starts, so nothing logged by its going is
    // blamed on the spare.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    std::optional<LogCapture> log;
    log.emplace();
    Turn();
    const std::vector<std::string> lines = log->messages();
    // The capture ends before the checks; the lines were copied out first.
    log.reset();
    EXPECT_TRUE(lines.empty()) << "making the spare says nothing";
    // QPointer turns null when the window is deleted, so the last check never touches a dead
    // object.
    const QPointer<CMsgMainFrame> spare(HiddenMessageWindow());
    ASSERT_FALSE(spare.isNull());

    EXPECT_EQ(msg.GetStateObject().GetFrameCount(), 0);
    EXPECT_EQ(FoundMessageWindows(), 0);
    EXPECT_FALSE(messages::MsgWindowEvents::IsInstalled());
    // disconnect() returns true only if it broke a connection, so false shows that none led from
    // this signal to the spare.
    EXPECT_FALSE(QObject::disconnect(qApp, &QGuiApplication::commitDataRequest, spare.data(), nullptr))
        << "the end of the desktop session does not ask the spare";
    EXPECT_EQ(spare->FrameInfo().Users, nullptr);
    EXPECT_EQ(spare->FrameInfo().FrameNumber, -1);
    EXPECT_EQ(spare->FrameInfo().Controller, nullptr);
    EXPECT_TRUE(spare->windowTitle().isEmpty());
    EXPECT_TRUE(spare->Bar()->Recipients()->text().isEmpty());
    EXPECT_TRUE(spare->Body()->GetText().isEmpty());

    msg.Stop();
    // No events are processed after Stop, so the deletion has to be immediate, not deferred.
    EXPECT_TRUE(spare.isNull()) << "the session's end deletes the spare";
}

TEST_F(MsgSpareWindowTest, NoSpareIsMadeWhileADialogIsOpenOrAfterTheSessionEnded)
{
    ASSERT_TRUE(Begin());
    SendOne();
    {
        QDialog dialog;
        dialog.setModal(true);
        dialog.show();
        // The dialog is already open when the pending request gets its turn. The block then closes
        // it, so it cannot be the reason for the second result.
        Turn();
        EXPECT_EQ(HiddenMessageWindow(), nullptr) << "not while a dialog is open";
    }

    // A new send leaves a new request pending, and Stop comes before the turn that would have
    // served it.
    SendOne();
    msg.Stop();
    Turn();
    EXPECT_EQ(HiddenMessageWindow(), nullptr) << "not after the session ended";
}

} // namespace
} // namespace vc::test::msg_interface_fixture
