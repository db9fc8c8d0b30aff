// The messages pane: its rows and their ratios in the profile, the search
// row, Tab among list, body and filter tree, the shown message's header
// and body, and the selection of a newly sent message.
#include "msg_pane_fixture.h"
#include "support/fatal_cases.h"
#include "support/ui/scripted_prompter.h"
#include "support/ui/wrap_look_ahead.h"

#include "support/ui/blank_msg_search_form.h"
#include "ui/components/dialogs/control_ids.h"
#include "ui/components/profile/profile.h"
#include "ui/components/rich_edit/combining_marks.h"
#include "ui/components/rich_edit/secure_rich_edit.h"
#include "ui/components/splitter/flat_splitter.h"
#include "ui/components/text/shown_outside_text.h"
#include "ui/messages/pane/msg_edit_view.h"
#include "ui/messages/pane/msg_header_view.h"
#include "ui/messages/search/msg_search_view.h"

#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <cmath>

namespace msg_view_test {

using vc::messages::CMsgHeaderView;
using vc::messages::CMsgSearchView;
using vc::messages::CMsgView;
using vc::messages::MsgSearchForm;
using vc::test::BlankMsgSearchForm;
using vc::test::MsgPaneFixture;
using vc::test::SampleMessage;

// Both ratios lie in one section under names of their own, so a test can read one back to see that
// writing the other left it alone.
const QString kSection = QStringLiteral("Message Type Settings");
const QString kRatio = QStringLiteral("Splitter Ratio");
const QString kSearchRatio = QStringLiteral("Search Splitter Ratio");

// Stores both ratios as text, which also lets a test feed in words that are no number. The tests
// that depend on them call it before they build the fixture.
void WriteRatios(const char* plain, const char* search)
{
    Profile().WriteProfileString(kSection, kRatio, QString::fromUtf8(plain));
    Profile().WriteProfileString(kSection, kSearchRatio, QString::fromUtf8(search));
}

// The list's share of the room under the search row, as laid out.
double LaidOutRatio(const CMsgView& pane)
{
    // The first size is the list's and the second the message's: 90 and 210 pixels give 0.3. The
    // callers show the pane first, since a pane not yet laid out may have no room to divide by.
    const QList<int> sizes = pane.InnerSplitter().sizes();
    return static_cast<double>(sizes[0]) / (sizes[0] + sizes[1]);
}

// Text that is no number, or a number below 0 or above 1, falls back to 0.5, while 0.25 is taken
// as it stands. The bound itself belongs to the range: "1" stays 1.0.
TEST(MsgViewRows, AStoredRatioOutsideZeroToOneLaysOutHalfAndHalf)
{
    const struct
    {
        const char* stored;
        double ratio;
    } cases[] = {{"1.5", 0.5}, {"-0.2", 0.5}, {"words", 0.5}, {"0.25", 0.25}, {"1", 1.0}};
    for (const auto& c : cases) {
        // Only the plain ratio varies, as the search form stays hidden throughout this test.
        WriteRatios(c.stored, "0.5");
        // A new pane in each pass takes up the text just stored.
        MsgPaneFixture f;
        f.pane.show();
        EXPECT_DOUBLE_EQ(f.pane.ListRatio(), c.ratio) << c.stored;
        // A ratio of 1 leaves the message no share, but the splitter holds its row at the minimum.
        // The laid-out share then falls short of 1, so the row's pixels are compared instead.
        if (c.ratio < 1.0)
            EXPECT_NEAR(LaidOutRatio(f.pane), c.ratio, 0.01) << c.stored;
        else
            EXPECT_EQ(f.pane.InnerSplitter().sizes()[1], CMsgView::kMinimumRow)
                << "the message keeps its least room";
        // The header can have its full height only where the message has room for it, which rules
        // out the ratio of 1.
        if (c.ratio < 1.0)
            EXPECT_EQ(f.pane.MessageSplitter().sizes()[0], CMsgView::kHeaderHeight) << c.stored;
        EXPECT_EQ(f.pane.SearchRowHeight(), 0);
    }
}

// The pane lays out by one ratio without the search form and by the other with it. The test drags
// the bar under the form, then checks that only the search ratio took the new place, both in the
// profile and on screen.
TEST(MsgViewRows, TheTwoRatiosAreKeptApartAcrossTheSearchForm)
{
    // Two different values, so that a ratio read from or written to the wrong entry shows.
    WriteRatios("0.3", "0.7");
    {
        // The block ends the pane before the profile is read for the last time, so what its
        // destruction writes is covered too.
        MsgPaneFixture f;
        f.pane.show();
        EXPECT_NEAR(LaidOutRatio(f.pane), 0.3, 0.01);
        f.pane.ShowSearchForm(1, 0);
        EXPECT_NEAR(LaidOutRatio(f.pane), 0.7, 0.01);
        // The user moves the bar while the form is shown.
        CFlatSplitterWnd& inner = f.pane.InnerSplitter();
        // The second size is taken as the rest, so no pixel is lost to rounding: a room of 333
        // splits into 199 and 134.
        const int room = inner.sizes()[0] + inner.sizes()[1];
        inner.setSizes({room * 6 / 10, room - room * 6 / 10});
        // QSplitter sends this signal when the user drags the bar but not from setSizes, so the
        // test sends it by hand for the pane to learn of the move.
        emit inner.splitterMoved(room * 6 / 10, 1);
        f.pane.ShowSearchForm(0, 2);
        EXPECT_NEAR(LaidOutRatio(f.pane), 0.3, 0.01);
        // Compared as a number with some slack, because whole pixels seldom give exactly 0.6.
        EXPECT_NEAR(Profile().GetProfileString(kSection, kSearchRatio, {}).toDouble(), 0.6, 0.01);
        // The test stored "0.3", so the four decimals show that the pane has written this entry
        // itself, and the value shows that the drag did not reach it.
        EXPECT_EQ(Profile().GetProfileString(kSection, kRatio, {}).toStdString(), "0.3000");
        // The form comes back with the dragged ratio, not with the 0.7 the pane started from.
        f.pane.ShowSearchForm(1, 2);
        EXPECT_NEAR(LaidOutRatio(f.pane), 0.6, 0.01);
    }
    // Destroyed with the form shown: the search ratio is the one written.
    EXPECT_EQ(Profile().GetProfileString(kSection, kRatio, {}).toStdString(), "0.3000");
    EXPECT_NEAR(Profile().GetProfileString(kSection, kSearchRatio, {}).toDouble(), 0.6, 0.01);
    // The profile outlives the fixture, so even ratios are put back for the tests that follow.
    WriteRatios("0.5", "0.5");
}

// The steps run on one pane, each starting from the state the last one left. Visibility 3 switches
// over: it first hides the shown form and in the next step brings it back. Layout 3 likewise turns
// the basic form of the first step into the advanced one.
TEST(MsgViewSearchRow, VisibilityAndLayoutSetTheRowsHeight)
{
    MsgPaneFixture f;
    f.pane.show();
    const int designed = f.pane.SearchForm().DesignedHeight();
    // With a height of zero the shown and the hidden row would look alike and the steps would
    // prove nothing.
    ASSERT_GT(designed, 0);
    // The cast drops the fraction, and the row is expected to do the same to the pixel.
    const int basic = static_cast<int>(designed * MsgSearchForm::kBasicRatio);
    const struct
    {
        int visibility;
        int layout;
        int height;
        bool advanced;
    } steps[] = {
        {1, 0, basic, false}, {2, 3, designed, true}, {2, 2, designed, true}, {3, 2, 0, true},
        {3, 0, basic, false}, {0, 1, 0, true},        {1, 2, designed, true},
    };
    for (const auto& s : steps) {
        f.pane.ShowSearchForm(s.visibility, s.layout);
        EXPECT_EQ(f.pane.SearchRowHeight(), s.height) << s.visibility << "/" << s.layout;
        // Checked for the hidden form as well: the step 0/1 gives no height, yet it turns the
        // basic layout into the advanced one.
        EXPECT_EQ(f.pane.SearchForm().IsAdvanced(), s.advanced) << s.visibility << "/" << s.layout;
    }
    // The last step left the form shown, so this call has something to hide.
    f.pane.ShowSearchForm(false);
    EXPECT_FALSE(f.pane.IsSearchFormShown());
    WriteRatios("0.5", "0.5");
}

// The pane hands out its form as the general MsgSearchForm. The cast proves that the program's own
// view stands behind it and not the blank form used elsewhere in these tests.
TEST(MsgViewSearchRow, TheProgramsFormGetsItsSizes)
{
    MsgPaneFixture f;
    auto* form = dynamic_cast<CMsgSearchView*>(&f.pane.SearchForm());
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(form->FullHeight(), form->DesignedHeight());
    EXPECT_DOUBLE_EQ(form->BasicRatio(), 0.5083);
    EXPECT_FALSE(f.pane.isVisible()) << "the list host shows the pane";
}

// A plain function, because the table of fatal cases holds function pointers. The view is
// initialized first, which leaves the missing host as the only misuse.
void InitializeWithoutHost()
{
    CMsgView pane;
    pane.InitializeView();
    pane.Initialize(nullptr);
}

// The ratio is a good one, so the zero height alone must be what ends the call.
void SizeTheBlankFormAtZero()
{
    BlankMsgSearchForm form(nullptr);
    form.SetSizes(0, MsgSearchForm::kBasicRatio);
}

// GoogleTest runs suites whose names end in DeathTest before the others, so keep that ending. The
// second case uses the blank form, yet is listed under CMsgSearchView::GetSizes.
TEST(MsgViewDeathTest, OurOwnMisuseIsFatal)
{
    const vc::test::FatalCase cases[] = {
        {"no host", &InitializeWithoutHost, "CMsgView::Initialize"},
        {"no height", &SizeTheBlankFormAtZero, "CMsgSearchView::GetSizes"},
    };
    vc::test::expect_fatal_cases(cases);
}

TEST(MsgViewKeys, TabGoesListBodyTreeAndShiftTabBack)
{
    MsgPaneFixture f;
    f.pane.show();
    f.pane.activateWindow();
    // Qt reports a focus widget only while one of the program's windows is active, so the checks
    // below depend on this wait.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&f.pane));
    f.Fill({SampleMessage(7)});
    CSecureRichEditCtrl& body = f.pane.BodyView().Edit();
    CVellumListCtrl& list = f.Ctrl();

    QTest::keyClick(&list, Qt::Key_Tab);
    // Going from list to body stays inside the pane and asks nothing of the host.
    EXPECT_TRUE(f.host.calls.empty());
    EXPECT_EQ(QApplication::focusWidget(), &body);
    QTest::keyClick(&body, Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(QApplication::focusWidget(), &list);
    // Shift+Tab from the list and Tab from the body both leave the pane for the tree, which is the
    // host's to focus. The keys are sent straight to each widget, so the second one does not
    // depend on where the first left the focus.
    QTest::keyClick(&list, Qt::Key_Backtab, Qt::ShiftModifier);
    QTest::keyClick(&body, Qt::Key_Tab);
    EXPECT_EQ(f.host.calls, (std::vector<std::string>{"focus tree", "focus tree"}));
}

TEST(MsgViewMessage, TheHeaderAndBodyShowTheMessageAndClear)
{
    MsgPaneFixture f;
    f.pane.show();
    CMsgHeaderView& header = f.pane.HeaderView();
    // Reads a header field by its control id. The id must be a line edit's, as the cast gives null
    // for a label.
    const auto field = [&header](int id) {
        return qobject_cast<QLineEdit*>(FindControl(&header, id))->text();
    };
    // The first value decides on the attachment button. The last one is its opposite both here and
    // in the second call below, so mixing up the two would show.
    f.pane.FillHeaderView(
        {true, 7, QStringLiteral("bob"), QStringLiteral("alice"), QStringLiteral("<b>not bold</b>"), false});
    f.pane.SetText(QStringLiteral("<i>plain</i>"));
    EXPECT_EQ(f.pane.ShownMessage(), 7);
    EXPECT_EQ(field(CMsgHeaderView::kIdSender).toStdString(), "bob");
    EXPECT_EQ(field(CMsgHeaderView::kIdRecipients).toStdString(), "alice");
    EXPECT_EQ(field(CMsgHeaderView::kIdSubject).toStdString(), "<b>not bold</b>");
    EXPECT_TRUE(header.AttachmentButton().isVisible());
    EXPECT_EQ(f.pane.BodyView().Text().toStdString(), "<i>plain</i>") << "a message's text is never markup";
    EXPECT_TRUE(f.pane.BodyView().Edit().isReadOnly());
    for (const int id :
         {CMsgHeaderView::kIdFromLabel, CMsgHeaderView::kIdToLabel, CMsgHeaderView::kIdSubjectLabel})
        EXPECT_EQ(qobject_cast<QLabel*>(FindControl(&header, id))->font().weight(), QFont::Bold) << id;

    f.pane.FillHeaderView(
        {false, 8, QStringLiteral("carol"), QStringLiteral("alice"), QStringLiteral("s"), true});
    EXPECT_FALSE(header.AttachmentButton().isVisible());
    f.pane.ClearViews();
    // 0 stands for no message, so no real message may have that id.
    EXPECT_EQ(f.pane.ShownMessage(), 0);
    EXPECT_TRUE(field(CMsgHeaderView::kIdSender).isEmpty());
    EXPECT_TRUE(f.pane.BodyView().Text().isEmpty());
    EXPECT_EQ(f.pane.RowCount(), 0);
}

TEST(MsgViewMessage, TheAttachmentButtonSaysNotYetOnlyForAShownMessage)
{
    MsgPaneFixture f;
    f.pane.show();
    vc::test::ScriptedPrompter prompter;
    CMsgHeaderView& header = f.pane.HeaderView();
    header.SetPrompter(&prompter);
    // With no message shown the click must ask nothing, and no answer has been scripted for it
    // yet.
    header.AttachmentButton().click();
    EXPECT_TRUE(prompter.asked().empty());
    prompter.Answer(PromptAnswer::Ok);
    // Fills header and body in one call. The leading true gives the message an attachment, without
    // which the button would be hidden.
    f.pane.ShowMessage(true, 7, QStringLiteral("bob"), QStringLiteral("alice"), QStringLiteral("s"), true,
                       QStringLiteral("text"));
    header.AttachmentButton().click();
    ASSERT_EQ(prompter.asked().size(), 1u);
    EXPECT_EQ(prompter.asked()[0].text.toStdString(), "CMsgInterface::ShowAttachments - Not yet.");
}

TEST(MsgViewMessage, FieldsFollowTheWidthFrom200PixelsUp)
{
    CMsgHeaderView header;
    header.Initialize();
    header.resize(800, CMsgView::kHeaderHeight);
    header.show();
    const QRect button = header.AttachmentButton().geometry();
    // QRect::right() is the last pixel inside, one less than the edge: at a width of 800 and a
    // margin of 5 it is 794.
    EXPECT_EQ(button.right(), 800 - 5 - 1);
    QWidget* subject = FindControl(&header, CMsgHeaderView::kIdSubject);
    QWidget* sender = FindControl(&header, CMsgHeaderView::kIdSender);
    QWidget* recipients = FindControl(&header, CMsgHeaderView::kIdRecipients);
    // Adding 1 turns the last pixel into the edge, so the gap before the button is exactly 10
    // pixels.
    EXPECT_EQ(subject->geometry().right() + 1, button.left() - 10);
    EXPECT_EQ(recipients->geometry().right() + 1, button.left() - 10);
    EXPECT_EQ(sender->width(), subject->width() / 3);
    const QRect wide_subject = subject->geometry();
    // 150 is under the limit, so the fields keep the places they got at 800 pixels.
    header.resize(150, CMsgView::kHeaderHeight);
    EXPECT_EQ(subject->geometry(), wide_subject) << "narrower than 200 pixels nothing moves";
}

TEST(MsgViewMessage, TheBodyWrapsAtMost600PixelsWide)
{
    // The wrap is the width less 20 pixels, held to 600: 900 would give 880 and is cut to 600, 300
    // gives 280, and 21 leaves the last positive width, 1.
    const struct
    {
        int width;
        int wrap;
    } cases[] = {{900, 600}, {300, 280}, {21, 1}};
    for (const auto& c : cases) {
        vc::messages::CMsgEditView body;
        body.resize(c.width, 200);
        body.show();
        EXPECT_EQ(body.WrapWidth(), c.wrap) << c.width;
    }
}

// A letter under a flood of combining marks is one character to the layout,
// laid out at a cost that grows with its marks: the body shows a few.
TEST(MsgViewMessage, ALetterUnderAFloodOfMarksIsShownWithAFew)
{
    vc::messages::CMsgEditView body;
    body.resize(300, 200);
    body.show();
    body.SetText("a" + QString(20'000, QChar(0x0301)) + " b");
    // The marks are cut to the bound and nothing else is: the letter before them and the text
    // after them stay.
    EXPECT_EQ(body.Text(), "a" + QString(kMostCombiningMarks, QChar(0x0301)) + " b");
}

// A body with a long run and no place to break wraps anywhere, shown whole
// within the bound for outside text, so that it is laid out in time linear
// in its length; the next message of words breaks between its words again.
TEST(MsgViewMessage, ABodyWithoutABreakIsWrappedAnywhereAndShownWhole)
{
    vc::messages::CMsgEditView body;
    body.resize(300, 200);
    body.show();
    // Fifty short paragraphs: long as a whole, but with a place to break after each word.
    const QString words = QStringLiteral("Several words that wrap between words.\n").repeated(50);
    // The two short lines with their breaks add 21 characters, so the whole stays 79 under the
    // bound and nothing may be cut.
    const QString run = "First line\n" + QString(kMostShownCharacters - 100, u'x') + "\nlast line";
    // One body takes the three texts in this order. The last case shows that wrapping anywhere
    // does not stick after the long run.
    const struct
    {
        const char* what;
        QString text;
        QTextOption::WrapMode wrap;
    } cases[] = {
        {"words", words, QTextOption::WrapAtWordBoundaryOrAnywhere},
        {"one long run", run, QTextOption::WrapAnywhere},
        {"words again", words, QTextOption::WrapAtWordBoundaryOrAnywhere},
    };
    for (const auto& c : cases) {
        body.SetText(c.text);
        EXPECT_EQ(body.Text(), c.text) << c.what;
        EXPECT_LE(vc::test::WrapLookAhead(body.Edit()), kLongestWrappedRun) << c.what;
        EXPECT_EQ(body.Edit().document()->defaultTextOption().wrapMode(), c.wrap) << c.what;
        // Block 1 is the second paragraph: a sentence in the cases of words, and the unbroken run
        // itself in the other.
        const QTextBlock second = body.Edit().document()->findBlockByNumber(1);
        EXPECT_TRUE(vc::test::LinesFitTheWidth(body.Edit(), second)) << c.what;
    }
}

TEST(MsgViewSelection, SelectOnlyRowLeavesTheMessagesRowAloneSelectedAndCurrent)
{
    const struct
    {
        const char* what;
        std::vector<std::int64_t> before;
        std::int64_t id;
        std::vector<std::int64_t> after;
        // Counted from the fixture's start. Selecting 7 and 9 gives one preview and the change to
        // 8 another, making 2. Selecting 8 when it is already alone adds none, and emptying the
        // selection counts as a change.
        int previews;
    } cases[] = {
        {"others selected", {7, 9}, 8, {8}, 2},
        {"nothing selected", {}, 9, {9}, 1},
        {"already the only one", {8}, 8, {8}, 1},
        {"not listed: nothing stays selected", {7, 9}, 42, {}, 2},
    };
    for (const auto& c : cases) {
        MsgPaneFixture f;
        f.pane.show();
        f.Fill({SampleMessage(7, "a"), SampleMessage(8, "b"), SampleMessage(9, "c")});
        f.List().SelectRows(c.before);
        // Lets the first selection's preview come through before the next change, so that the two
        // are counted apart.
        f.Settle();
        const int previews_before = f.host.previews;
        f.pane.SelectOnlyRow(c.id);
        f.Settle();
        std::vector<std::int64_t> selected;
        f.pane.GetSelectedObjectIDs(selected);
        EXPECT_EQ(selected, c.after) << c.what;
        // An id that is not listed has no row to compare the current one with.
        if (!c.after.empty())
            EXPECT_EQ(f.Ctrl().currentIndex().row(), f.List().FindRowOf(c.id)) << c.what;
        EXPECT_EQ(f.host.previews, c.previews) << c.what << " (before: " << previews_before << ")";
    }
}

} // namespace msg_view_test
