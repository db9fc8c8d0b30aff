// The compose window's panes, offscreen: name completion in the recipient
// field, the trust indicator, the body's limit, a text held aside, a viewed
// body's bound and the header bar's layout.
#include "../compose/compose_office.h"
#include "support/shell/fake_dialogs.h"
#include "support/ui/scripted_prompter.h"
#include "support/ui/wrap_look_ahead.h"
#include "ui/components/images/image_strips.h"
#include "ui/components/rich_edit/combining_marks.h"
#include "ui/components/rich_edit/fixed_pitch_font.h"
#include "ui/components/rich_edit/secure_rich_edit.h"
#include "ui/components/text/shown_outside_text.h"
#include "ui/messages/state/compose_msg_info.h"
#include "ui/messages/window/msg_child_view.h"
#include "ui/messages/window/msg_dlg_bar.h"
#include "ui/messages/window/msg_main_frame.h"
#include "ui/messages/window/recipient_edit.h"
#include "ui/users/share_lists/share_list_controls.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include <cstring>

#include <gtest/gtest.h>

namespace vc::test {
namespace {

using compose_office::kKeyExpiryMonths;

TEST(RecipientEditTest, CompletesAUniqueEligibleNameAsTheUserTypes)
{
    struct Case
    {
        const char* typed;
        const char* text;
        const char* selected;
        bool completion_on = true;
        bool one_user_office = false;
    };
    const Case cases[] = {
        {"ca", "carol", "rol"},
        {"b", "b", ""}, // bob and bill
        {"bo", "bob", "b"},
        {"da", "da", ""}, // disabled
        {"fr", "fr", ""}, // expired key
        {"er", "er", ""}, // no key
        {"Ca", "Ca", ""}, // the prefix is case-sensitive
        {"bob; ca", "bob; carol", "rol"},
        {"ca;", "carol;", ""},
        {"car", "carol", "ol"},
        {"ca", "ca", "", false},
        {"zed; ", "zed; alice", "alice", true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        std::unique_ptr<vellumcrest_user_info> users = compose_office::OfficeUsers();
        if (c.one_user_office) {
            users = std::make_unique<vellumcrest_user_info>();
            compose_office::AddKeyedUser(*users, "alice", kTrustFull);
            compose_office::AddKeyedUser(*users, "dave", kTrustFull).set_enabled(false);
        }
        CRecipientEdit field;
        const bool on = c.completion_on;
        field.SetCompletion({users.get(), [on] { return on; }, [] { return kKeyExpiryMonths; }});
        int changes = 0;
        field.SetChangeHandler([&changes] { ++changes; });
        QTest::keyClicks(&field, QString::fromLatin1(c.typed));
        EXPECT_EQ(field.text(), c.text);
        EXPECT_EQ(field.selectedText(), c.selected);
        EXPECT_GE(changes, static_cast<int>(std::strlen(c.typed)));
    }
}

class PanesBench
{
public:
    std::unique_ptr<CMsgMainFrame> Window()
    {
        auto info = std::make_unique<MsgFrameInfo>();
        info->FrameNumber = 0;
        info->Kind = ComposeMsgInfo::kNew;
        info->Users = compose_office::OfficeUsers();
        auto window = std::make_unique<CMsgMainFrame>(std::move(info), services);
        EXPECT_TRUE(window->MyLoadFrame());
        return window;
    }

    ScriptedPrompter prompter;
    FakeSecurityDialogs security;
    ComposeServices services{
        prompter, security, [] { return kKeyExpiryMonths; }, [] { return true; }, [] { return false; }, {}};
};

TEST(TrustIndicatorTest, ShowsTheWeakestTrustOfTheNamedUsersOrUnknown)
{
    struct Case
    {
        const char* recipients;
        const char* text;
        int image;
    };
    const Case cases[] = {
        {"", "Unknown", kTrustImageUntrusted},
        {"bob; zed", "Unknown", kTrustImageUntrusted},
        {"bob; dave", "Unknown", kTrustImageUntrusted},
        {"bob; carol", "Untrusted", kTrustImageUntrusted},
        {"bob; bill", "Indirectly trusted", kTrustImageIndirect},
        {"bob", "Fully trusted", kTrustImageFull},
    };
    // The pictures are shared between windows: each level keeps its own.
    const QImage untrusted = vc::users::TrustPixmap(kTrustImageUntrusted).toImage();
    const QImage indirect = vc::users::TrustPixmap(kTrustImageIndirect).toImage();
    const QImage full = vc::users::TrustPixmap(kTrustImageFull).toImage();
    EXPECT_NE(untrusted, indirect);
    EXPECT_NE(indirect, full);
    EXPECT_NE(untrusted, full);
    PanesBench bench;
    const std::unique_ptr<CMsgMainFrame> window = bench.Window();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.recipients);
        window->Bar()->Recipients()->setText(QString::fromLatin1(c.recipients));
        EXPECT_EQ(window->Bar()->TrustText()->text(), c.text);
        EXPECT_EQ(window->Bar()->TrustIcon()->pixmap().toImage(), vc::users::TrustPixmap(c.image).toImage());
    }
    // Typing refreshes it too: an unknown name becomes a known untrusted one.
    window->Bar()->Recipients()->clear();
    QTest::keyClicks(window->Bar()->Recipients(), QStringLiteral("carl"));
    EXPECT_EQ(window->Bar()->TrustText()->text(), "Unknown");
    window->Bar()->Recipients()->setText(QStringLiteral("carol"));
    EXPECT_EQ(window->Bar()->TrustText()->text(), "Untrusted");
}

TEST(MsgChildViewTest, ALongerTextIsCutToTheLimit)
{
    CMsgChildView view;
    view.Create(nullptr, false);
    const QString longest(CMsgChildView::kTextLimit, QLatin1Char('a'));
    view.SetText(longest + QStringLiteral("b"));
    EXPECT_EQ(view.GetText(), longest);
    view.SetText(QStringLiteral("short"));
    EXPECT_EQ(view.GetText(), "short");
    EXPECT_EQ(view.Body()->objectName(), "1001");
    EXPECT_EQ(view.Body()->font(), FixedPitchFont());
    EXPECT_EQ(view.Body()->document()->defaultFont(), FixedPitchFont());
    view.SetReadOnly(true);
    EXPECT_TRUE(view.Body()->isReadOnly());
}

// A message still being sent when the session ended reopens with a line of
// ours above the person's text; at the limit, that line gives way, never the
// end of what the person wrote.
TEST(MsgChildViewTest, AMessageAtTheLimitReopenedAsPossiblySentKeepsItsWholeText)
{
    CMsgChildView view;
    view.Create(nullptr, false);
    const QString line = QString::fromUtf8(ComposeMsgInfo::kPossiblySentLine.data(),
                                           static_cast<qsizetype>(ComposeMsgInfo::kPossiblySentLine.size()));
    struct Case
    {
        qsizetype text_length;
        qsizetype line_kept; // how much of the line stays
    };
    const Case cases[] = {
        {CMsgChildView::kTextLimit - line.size() - 1, line.size()},
        {CMsgChildView::kTextLimit - 20, 19},
        {CMsgChildView::kTextLimit - 1, 0},
        {CMsgChildView::kTextLimit, 0},
    };
    for (const Case& c : cases) {
        const QString text = QString(c.text_length - 4, u'x') + QStringLiteral("last");
        view.SetText(line + QLatin1Char('\n') + text);
        const QString shown = view.GetText();
        EXPECT_TRUE(shown.endsWith(QLatin1Char('\n') + text) || shown == text) << c.text_length;
        EXPECT_TRUE(shown.startsWith(line.left(c.line_kept))) << c.text_length;
        EXPECT_LE(shown.size(), CMsgChildView::kTextLimit) << c.text_length;
    }
}

// the View window and the forward's compose window show another
// user's body in CMsgChildView, which never wraps a long run anywhere: a
// body of one 250,000-letter run is laid out looking ahead to its end on
// every line, the cost the pane's body view no longer has.
TEST(MsgChildViewTest, ABodyWithoutABreakIsWrappedAnywhere)
{
    CMsgChildView view;
    view.Create(nullptr, false);
    view.resize(300, 200);
    view.show();
    const QString run = "First line\n" + QString(CMsgChildView::kTextLimit - 20, u'x') + "\nlast";
    view.SetText(run);
    EXPECT_EQ(view.GetText(), run);
    EXPECT_LE(vc::test::WrapLookAhead(*view.Body()), kLongestWrappedRun);
    // Too long to show whole, the run is held aside, and wraps there.
    EXPECT_LE(vc::test::WrapLookAhead(*view.HeldText()), kLongestWrappedRun);
}

// A forwarded or viewed body is often another user's: a letter under a flood
// of combining marks keeps a few.
TEST(MsgChildViewTest, ALetterUnderAFloodOfMarksIsShownWithAFew)
{
    CMsgChildView view;
    view.Create(nullptr, false);
    view.resize(300, 200);
    view.show();
    view.SetText("a" + QString(20'000, QChar(0x0301)) + " b");
    EXPECT_EQ(view.GetText(), "a" + QString(kMostCombiningMarks, QChar(0x0301)) + " b");
}

// A compose pane given a text the rule for outside text would cut (a
// forward's quote of another user's long message) holds it aside: shown cut
// and read-only below the body, with the body above left for the person's
// own text, and given back whole after what the person typed.
TEST(MsgChildViewTest, ATextTooLongToShowIsHeldAsideAndGivenBackWholeAfterTheTypedText)
{
    const QString line = QString::fromUtf8(ComposeMsgInfo::kPossiblySentLine.data(),
                                           static_cast<qsizetype>(ComposeMsgInfo::kPossiblySentLine.size()));
    QString quote = QStringLiteral("\n\n-----Original Message-----\n\n");
    for (int i = 0; i < 10'000; ++i)
        quote += QStringLiteral("> x\n");
    const QString run(kMostShownCharacters + 1, u'x');
    const struct
    {
        const char* what;
        QString text;
        QString body;    // what the body starts with
        QString typed;   // typed at its end
        QString written; // the text then given back
    } cases[] = {
        {"a forward's quote", quote, {}, QStringLiteral("See below."), QStringLiteral("See below.") + quote},
        {"nothing typed", quote, {}, {}, quote},
        {"one long line", run, {}, QStringLiteral("Hi"), QStringLiteral("Hi\n") + run},
        {"a message reopened as possibly sent", line + QLatin1Char('\n') + run, line + QLatin1Char('\n'),
         QStringLiteral("Hi"), line + QStringLiteral("\nHi\n") + run},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        CMsgChildView view;
        view.Create(nullptr, false);
        view.resize(300, 300);
        view.show();
        view.SetText(c.text);
        CSecureRichEditCtrl& body = *view.Body();
        CSecureRichEditCtrl& held = *view.HeldText();
        EXPECT_EQ(body.toPlainText(), c.body);
        EXPECT_FALSE(body.isReadOnly());
        EXPECT_FALSE(held.isHidden());
        EXPECT_TRUE(held.isReadOnly());
        EXPECT_LE(held.document()->blockCount(), kMostShownLines + 1);
        EXPECT_LE(held.document()->characterCount(), kMostShownCharacters + 256);
        EXPECT_LT(body.geometry().bottom(), held.geometry().top());
        body.moveCursor(QTextCursor::End);
        QTest::keyClicks(&body, c.typed);
        EXPECT_EQ(view.GetText(), c.written);
        // Copy of all that is shown takes the whole text held aside.
        held.selectAll();
        held.copy();
        EXPECT_EQ(QApplication::clipboard()->text(), c.text.mid(c.body.size()));
        QApplication::clipboard()->clear();

        // A text that fits is the body's own again.
        view.SetText(QStringLiteral("short"));
        EXPECT_TRUE(held.isHidden());
        EXPECT_EQ(view.GetText(), "short");
        EXPECT_EQ(body.geometry(), view.rect());
    }
}

// A text held aside at the pane's limit leaves the body no room: nothing can
// be typed, and the whole text stays within the limit.
TEST(MsgChildViewTest, ATextHeldAsideAtTheLimitLeavesTheBodyNoRoom)
{
    CMsgChildView view;
    view.Create(nullptr, false);
    const QString longest(CMsgChildView::kTextLimit, u'x');
    view.SetText(longest + QStringLiteral("y"));
    view.SetReadOnly(false);
    EXPECT_TRUE(view.Body()->isReadOnly());
    EXPECT_EQ(view.GetText(), longest);
    // With room left, the body takes what fits beside the text held aside.
    view.SetText(QString(CMsgChildView::kTextLimit - 5, u'x'));
    EXPECT_FALSE(view.Body()->isReadOnly());
    view.Body()->setFocus();
    QTest::keyClicks(view.Body(), QStringLiteral("abcdefgh"));
    EXPECT_EQ(view.Body()->toPlainText(), "abcd");
    EXPECT_EQ(view.GetText().size(), CMsgChildView::kTextLimit);
}

// A pane that views a message shows another user's text of many lines
// within the bound, with the note, read-only and whole for GetText, whether
// its owner sets the text before or after the read-only state.
TEST(MsgChildViewTest, AViewShowsItsTextWithinTheBoundWhateverTheOrder)
{
    QString text;
    for (int line = 0; line < 10'000; ++line)
        text += QStringLiteral("x\n");
    const struct
    {
        const char* what;
        bool text_first;
    } cases[] = {{"text, then read-only", true}, {"read-only, then text", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        CMsgChildView view;
        view.Create(nullptr, false, CMsgChildView::Use::View);
        if (c.text_first)
            view.SetText(text);
        view.SetReadOnly(true);
        if (!c.text_first)
            view.SetText(text);
        view.SetReadOnly(false);
        EXPECT_TRUE(view.Body()->isReadOnly()) << "a view stays read-only";
        EXPECT_LE(view.Body()->document()->blockCount(), kMostShownLines + 1);
        EXPECT_TRUE(view.Body()->document()->lastBlock().text().startsWith(QLatin1Char('[')))
            << "no note says what is left out";
        EXPECT_EQ(view.GetText(), text);
    }
}

TEST(MsgDlgBarTest, FieldsStretchToFivePixelsInsideTheRightEdgeAndFollowTheLock)
{
    CMsgDlgBar compose(true, nullptr);
    compose.resize(600, compose.sizeHint().height());
    compose.show();
    for (QWidget* field :
         {static_cast<QWidget*>(compose.Recipients()), static_cast<QWidget*>(compose.Subject()),
          static_cast<QWidget*>(compose.Receipt())})
        EXPECT_EQ(field->geometry().x() + field->geometry().width(), 595)
            << field->objectName().toStdString();
    const int left = compose.Recipients()->x();
    const int receipt_width = compose.Receipt()->width();
    compose.resize(800, compose.height());
    EXPECT_EQ(compose.Recipients()->x(), left);
    EXPECT_EQ(compose.Recipients()->x() + compose.Recipients()->width(), 795);
    EXPECT_EQ(compose.Receipt()->width(), receipt_width);
    EXPECT_EQ(compose.TrustText()->text(), "Indirectly Trusted");
    EXPECT_EQ(compose.findChild<QWidget*>(QStringLiteral("1052")), compose.Recipients());

    compose.SetLocked(true);
    for (QWidget* control :
         {static_cast<QWidget*>(compose.ToButton()), static_cast<QWidget*>(compose.Recipients()),
          static_cast<QWidget*>(compose.Subject()), static_cast<QWidget*>(compose.Receipt())})
        EXPECT_FALSE(control->isEnabled());
    compose.SetLocked(false);
    EXPECT_TRUE(compose.Subject()->isEnabled());

    CMsgDlgBar view(false, nullptr);
    view.resize(500, view.sizeHint().height());
    view.show();
    for (const int id :
         {CMsgDlgBar::kViewTo, CMsgDlgBar::kViewFrom, CMsgDlgBar::kViewDate, CMsgDlgBar::kViewSubject}) {
        QLineEdit* field = view.ViewField(id);
        ASSERT_NE(field, nullptr);
        EXPECT_TRUE(field->isReadOnly());
        EXPECT_EQ(field->x() + field->width(), 495);
    }
}

} // namespace
} // namespace vc::test
