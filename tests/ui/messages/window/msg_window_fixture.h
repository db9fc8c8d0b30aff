/*
 * Opens, finds and drives message windows for tests built on MsgWindowTest. Begin comes first and
 * starts the messages, then the central; Compose and View ask the controller for a window and get
 * it back through Newest, which waits until it is active. The windows work through services, whose
 * references and callbacks lead back to the fixture's own members, so a test steers a window by
 * setting a member and reads what it did from balloons or area.
 */
#pragma once
// Message windows offscreen over the controller on the shell harness, with
// the real window factory, the small office's users and a messages area
// that records the replies of view windows.
#include "../compose/compose_office.h"
#include "../controller/msg_interface_fixture.h"
#include "engine/objects/keys/vellumcrest_share_groups.h"
#include "support/shell/fake_dialogs.h"
#include "ui/messages/window/msg_child_view.h"
#include "ui/messages/window/msg_dlg_bar.h"
#include "ui/messages/window/msg_main_frame.h"
#include "ui/messages/window/recipient_edit.h"
#include "ui/shell/ports/null_areas.h"

#include <QCoreApplication>
#include <QStringList>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace vc::test::msg_interface_fixture {

inline const QString kOffice = QStringLiteral("Riverside");
// Where the size of the last message window closed is remembered.
inline const QString kSection = QString::fromLatin1(CMsgMainFrame::kSettingsSection);
inline const QString kEntry = QString::fromLatin1(CMsgMainFrame::kPositionEntry);

// The messages area a view window's replies go to: what it was asked, and
// whether the view window was still there when it was.
class MsgWindowReplyArea final : public vc::shell::NullMessagesArea
{
public:
    void ReplyMessage(std::int64_t id, bool to_all) override
    {
        Note(QStringLiteral("reply %1 %2").arg(id).arg(to_all ? "all" : "sender"));
    }
    void ForwardMessage(std::int64_t id) override { Note(QStringLiteral("forward %1").arg(id)); }

    // Left empty, it makes Note record false, the same as for a window that is gone, so a test
    // that checks open_at_call must set it before the reply.
    std::function<bool()> window_still_open;
    QStringList calls;
    // One entry for each entry of calls, at the same index.
    std::vector<bool> open_at_call;

private:
    void Note(const QString& call)
    {
        calls.append(call);
        open_at_call.push_back(window_still_open && window_still_open());
    }
};

class MsgWindowTest : public ::testing::Test, public MsgInterfaceFixture
{
public:
    MsgWindowTest()
    {
        harness.engine.script.local_users_info = [] { return compose_office::OfficeUsers(); };
        harness.engine.script.local_share_groups = [] {
            return std::make_unique<vellumcrest_share_groups>();
        };
        // Members are built before the constructor body runs, so services is complete here
        // although it is declared last.
        msg.SetComposeFrameFactory(MakeMsgMainFrameFactory(services));
    }
    ~MsgWindowTest() override
    {
        if (msg.HasStateObject())
            msg.Stop();
        // Objects released with deleteLater wait for this event. It is sent here because area,
        // spell_check and the rest that services refers to still exist; members are destroyed
        // after this body.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    MsgWindowTest(const MsgWindowTest&) = delete;
    MsgWindowTest& operator=(const MsgWindowTest&) = delete;

    bool Begin(const std::map<std::int64_t, MsgSpec>& messages = {{7, MsgSpec{}}})
    {
        // The central is not started when StartWith fails. The default message has id 7, which is
        // also View's default.
        return StartWith(messages) && central->Start({});
    }
    std::vector<CMsgMainFrame*> Windows()
    {
        std::vector<CMsgMainFrame*> windows;
        msg.GetStateObject().ForEachFrame([&windows](MsgFrameWindow* frame) {
            if (auto* window = dynamic_cast<CMsgMainFrame*>(frame); window != nullptr)
                windows.push_back(window);
        });
        return windows;
    }
    // The newest window, shown and active.
    CMsgMainFrame* Newest()
    {
        const std::vector<CMsgMainFrame*> windows = Windows();
        CMsgMainFrame* newest = nullptr;
        for (CMsgMainFrame* window : windows) {
            // Picked by frame number, not by place in the list: numbers 1, 3, 2 give 3. With no
            // message window the result stays null.
            if (newest == nullptr || window->GetFrameNumber() > newest->GetFrameNumber())
                newest = window;
        }
        if (newest != nullptr) {
            newest->activateWindow();
            // Googletest's ASSERT macros need a void function, so a window that does not become
            // active is reported and still returned.
            EXPECT_TRUE(QTest::qWaitForWindowActive(newest));
        }
        return newest;
    }
    CMsgMainFrame* Compose(const QString& recipients, const QString& subject, const QString& text = {})
    {
        ComposeMsgInfo content;
        content.Set(ComposeMsgInfo::kNew, {}, 0, false, {}, {}, {});
        msg.CreateNewMessage(content);
        CMsgMainFrame* window = Newest();
        if (window != nullptr) {
            window->Bar()->Recipients()->setText(recipients);
            window->Bar()->Subject()->setText(subject);
            window->Body()->SetText(text);
        }
        return window;
    }
    CMsgMainFrame* View(std::int64_t id = 7)
    {
        msg.ViewMessage(id);
        return Newest();
    }
    void Key(QWidget* field, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        field->setFocus();
        QTest::keyClick(field, static_cast<Qt::Key>(key), modifiers);
    }

    FakeSecurityDialogs security;
    FakeAccountDialogs accounts;
    MsgWindowReplyArea area;
    std::vector<QString> balloons;
    // The user's spelling choice for message windows.
    bool spell_check = false;
    // Must stay below security, accounts and area, which it is built from. spell_check is read
    // when the callback runs, so a change made after construction counts.
    ComposeServices services{
        harness.prompter,
        security,
        [] { return compose_office::kKeyExpiryMonths; },
        [] { return false; },
        [this] { return spell_check; },
        [this](QWidget*, const QString& title, const QString&) { balloons.push_back(title); },
        &accounts,
        &area,
        [] { return kOffice; }};
};

} // namespace vc::test::msg_interface_fixture
