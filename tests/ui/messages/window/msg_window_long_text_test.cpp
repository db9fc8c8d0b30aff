// A message window given another user's long words: the viewed body, and a
// forward's subject and quoted text, are laid out within the bound for
// outside text, and what is sent keeps them whole.
#include "msg_window_fixture.h"
#include "ui/components/rich_edit/secure_rich_edit.h"
#include "ui/components/text/shown_outside_text.h"
#include "ui/messages/model/message_metadata.h"
#include "ui/messages/model/vellumcrest_message.h"
#include "ui/messages/state/compose_msg_info.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QTest>
#include <QTextDocument>
#include <QTextEdit>

#include <gtest/gtest.h>

#include <string>

namespace vc::test::msg_interface_fixture {
namespace {

std::string Repeated(const std::string& piece, int count)
{
    std::string text;
    for (int i = 0; i < count; ++i)
        text += piece;
    return text;
}

// The create action the send queued, or null.
const Action* QueuedCreate(const vc::shell::ActionQueue& queue)
{
    for (std::size_t index = 0; index < queue.Count(); ++index)
        if (!queue.At(index).create_parameters.empty())
            return &queue.At(index);
    return nullptr;
}

// bob's message 7 with ten thousand short lines, opened in a view window:
// the window lays out the bound's lines and a note, and Select All and Copy
// still take the whole text.
TEST_F(MsgWindowTest, AViewedMessageOfManyLinesIsLaidOutWithinTheBound)
{
    const std::string text = Repeated("x\n", 10'000);
    ASSERT_TRUE(Begin());
    harness.engine.script.object_info = [this, text](std::int64_t id, std::uint32_t flags,
                                                     vellumcrest_object_info& info) {
        const auto found = msgs.find(id);
        if (found == msgs.end())
            return false;
        DescribeMessage(found->second, flags, info);
        if (auto* metadata = dynamic_cast<VellumcrestMessageMetadata*>(info.metadata_object.get()))
            metadata->Text = text;
        return true;
    };
    CMsgMainFrame* view = View();
    ASSERT_NE(view, nullptr);
    ASSERT_FALSE(view->IsComposeFrame());
    CSecureRichEditCtrl* body = view->Body()->Body();
    EXPECT_LE(body->document()->blockCount(), kMostShownLines + 1) << "lines laid out in the view window";
    body->selectAll();
    body->copy();
    EXPECT_EQ(QGuiApplication::clipboard()->text().toStdString(), text);
    QGuiApplication::clipboard()->clear();
    view->DestroyFrame();
}

// A forward of a message whose subject is too long to show whole: the
// subject field shows it cut and read-only, and Send sends the subject as it
// came, not the part shown with its "…".
TEST_F(MsgWindowTest, AForwardsSubjectTooLongToShowIsSentWhole)
{
    const std::string subject = "Fwd: " + std::string(kMaximumShownOutsideTextLength * 2, 's');
    ASSERT_TRUE(Begin());
    ComposeMsgInfo content;
    content.Set(ComposeMsgInfo::kForward, subject, 7, false, {"alice"}, "See below.", {});
    ASSERT_TRUE(msg.CreateNewMessage(content));
    CMsgMainFrame* window = Newest();
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->Bar()->Subject()->isReadOnly());
    window->ValidateAndSend();
    const Action* create = QueuedCreate(central->Pump().Queue());
    ASSERT_NE(create, nullptr) << "the send queued no message";
    const auto* header = dynamic_cast<const VellumcrestMessage*>(create->create_parameters[0].header.get());
    ASSERT_NE(header, nullptr);
    EXPECT_EQ(header->Subject.view().size(), subject.size());
    EXPECT_TRUE(header->Subject.view() == subject) << "the subject sent is not the one forwarded";
}

// A forward whose quoted text is ten thousand short lines: the compose
// window lays out no more lines of it than the bound lets a view of another
// user's text lay out, the person's own text goes above it, and Send sends
// that and the whole quote.
TEST_F(MsgWindowTest, AForwardsQuoteOfManyLinesIsLaidOutWithinTheBoundAndSentWhole)
{
    const std::string quote = "\n\n" + Repeated("> x\n", 10'000);
    ASSERT_TRUE(Begin());
    ComposeMsgInfo content;
    content.Set(ComposeMsgInfo::kForward, "Fwd: Figures", 7, false, {"alice"}, quote, {});
    ASSERT_TRUE(msg.CreateNewMessage(content));
    CMsgMainFrame* window = Newest();
    ASSERT_NE(window, nullptr);
    qsizetype laid_out = 0;
    for (const QTextEdit* edit : window->findChildren<QTextEdit*>())
        laid_out += edit->document()->blockCount();
    EXPECT_LE(laid_out, kMostShownLines + 2) << "lines of the quote laid out in the compose window";
    CSecureRichEditCtrl* body = window->Body()->Body();
    EXPECT_FALSE(body->isReadOnly());
    body->setFocus();
    QTest::keyClicks(body, QStringLiteral("See below."));
    window->ValidateAndSend();
    const Action* create = QueuedCreate(central->Pump().Queue());
    ASSERT_NE(create, nullptr) << "the send queued no message";
    const auto* sent =
        dynamic_cast<const VellumcrestMessageMetadata*>(create->create_parameters[0].metadata.get());
    ASSERT_NE(sent, nullptr);
    EXPECT_TRUE(sent->Text.view() == "See below." + quote) << "the quote sent is not the whole quote";
}

} // namespace
} // namespace vc::test::msg_interface_fixture
