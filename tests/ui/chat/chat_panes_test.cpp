// The three panes of a chat window, headless: the participants header with
// presence and typing images, the transcript with its formats, scrolling and
// RTF, and the compose field with Send, typing and spelling.
#include "engine/foundation/utilities/vellumcrest_utilities_format.h"
#include "support/fatal_cases.h"
#include "support/log_capture.h"
#include "support/ui/wrap_look_ahead.h"
#include "ui/chat/panes/chat_pane_window.h"
#include "ui/chat/panes/chat_text_field.h"
#include "ui/chat/panes/compose_pane.h"
#include "ui/chat/panes/header_pane.h"
#include "ui/chat/panes/log_pane.h"
#include "ui/chat/panes/presence_images.h"
#include "ui/components/dialogs/control_ids.h"
#include "ui/components/images/image_strips.h"
#include "ui/components/rtf/rtf_reader.h"
#include "ui/components/spelling/spell_checker.h"
#include "ui/components/text/shown_outside_text.h"

#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QTest>
#include <QTextBlock>
#include <QTextBoundaryFinder>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

// Drives each pane on its own, with PaneTestWindow in the place of the chat window: a pane gets
// its window in Initialize and calls back into it, and the tests read the counters and texts
// gathered there. Header tests look at rows, images and column widths. Transcript tests compare
// the control's blocks with the RTF that would be saved, which are the same until a bound cuts
// what is shown. Compose tests type into the field or press Send and look at what reached the
// window and what stayed behind.
constexpr std::int64_t kChatStart = 1'200'000'000;

// Keeps what the panes report. With send_succeeds set to false, Send still notes the text but
// refuses it, which is how a test sees the field keep its text.
struct PaneTestWindow : ChatPaneWindow
{
    bool Send(const QString& text) override
    {
        sent.push_back(text);
        return send_succeeds;
    }
    void Typing() override { ++typing; }
    void RecordRowHeights() override { ++row_heights; }

    std::vector<QString> sent;
    bool send_succeeds = true;
    int typing = 0;
    int row_heights = 0;
};

// The log is left empty and the creator is always alice, whoever the participants are.
ChatStateInfo ChatRecord(std::int32_t trust, WipedTextList participants)
{
    ChatStateInfo record;
    record.TrustLevel = trust;
    record.StartTime = kChatStart;
    record.EndTime = kChatStart;
    record.Creator = "alice";
    record.Participants = std::move(participants);
    return record;
}

struct HeaderFixture
{
    // alice and bob with bob's status; carol Away.
    explicit HeaderFixture(const std::string& bob_status = "Online", std::int32_t trust = 3)
    {
        // The details stand in the order of the participants, one for each: row 1 is bob, whose
        // status the tests vary, and "Carol" has a capital in the record.
        header.Initialize(ChatRecord(trust, {"alice", "bob", "Carol"}),
                          {{"Alice Archer", "Online"}, {"Bob Baker", bob_status}, {"Carol Cole", "Away"}},
                          &window);
    }
    // Declared before the header, so it is made first and destroyed last: the header holds a
    // pointer to it for its whole life.
    PaneTestWindow window;
    CHeaderPane header;
};

TEST(ChatHeaderPane, ListsTheParticipantsInTheRecordsOrderWithNameAndStatus)
{
    HeaderFixture f("In a meeting");
    ASSERT_EQ(f.header.RowCount(), 3);
    const char* const expected[3][3] = {{"alice", "Alice Archer", "Online"},
                                        {"bob", "Bob Baker", "In a meeting"},
                                        {"Carol", "Carol Cole", "Away"}};
    for (int row = 0; row < 3; ++row) {
        for (int column = 0; column < 3; ++column)
            EXPECT_EQ(f.header.RowText(row, column), expected[row][column]) << row << "," << column;
        // Each item also carries its row number as user data.
        EXPECT_EQ(f.header.ParticipantsList()->topLevelItem(row)->data(0, Qt::UserRole).toInt(), row);
    }
    for (const int id : {CHeaderPane::kParticipantsLabelId, CHeaderPane::kTrustLabelId}) {
        // The cast gives null both for an id that is not found and for a control that is no label.
        const auto* label = qobject_cast<QLabel*>(FindControl(&f.header, id));
        ASSERT_NE(label, nullptr) << id;
        EXPECT_EQ(label->font().weight(), QFont::Bold) << id;
    }
    EXPECT_EQ(qobject_cast<QLabel*>(FindControl(&f.header, CHeaderPane::kParticipantsLabelId))->text(),
              "Participants:");
    EXPECT_EQ(qobject_cast<QLabel*>(FindControl(&f.header, CHeaderPane::kTrustLabelId))->text(),
              "Trust Level:");
}

// A participant's full name and status are their own words, at whatever
// length a modified client sets: shown within a label's bound at the opening
// and on a change of status.
TEST(ChatHeaderPane, AParticipantsLongNameAndStatusAreShownCutToTheBound)
{
    // One text of 1,048,576 characters without a break, and one of 100,000 lines with a single
    // letter each: the bound must hold for length and for line count alike.
    const std::string one_line(std::size_t{1} << 20, 'n');
    std::string many_lines;
    for (int line = 0; line < 100'000; ++line)
        many_lines += "x\n";
    PaneTestWindow window;
    CHeaderPane header;
    header.Initialize(ChatRecord(3, {"alice", "bob"}), {{"Alice Archer", "Online"}, {one_line, many_lines}},
                      &window);
    EXPECT_LE(header.RowText(1, 1).size(), kMaximumShownOutsideTextLength) << "full name at the opening";
    EXPECT_TRUE(header.RowText(1, 1).startsWith(QStringLiteral("nnnn")));
    EXPECT_LE(header.RowText(1, 2).size(), kMaximumShownOutsideTextLength) << "status at the opening";
    // A status that is none of the known texts gets the image for any other status, even at this
    // length.
    EXPECT_EQ(header.RowImage(1), kPresenceOther);
    EXPECT_EQ(header.RowText(0, 1), QStringLiteral("Alice Archer"));

    header.UpdateUserStatus("bob", one_line);
    EXPECT_LE(header.RowText(1, 2).size(), kMaximumShownOutsideTextLength) << "status after a change";
    // U+2026 is the ellipsis that marks a cut text. The shorter status set next is shown whole, so
    // a cut leaves nothing behind in the row.
    EXPECT_TRUE(header.RowText(1, 2).endsWith(QChar(0x2026)));
    header.UpdateUserStatus("bob", "Busy");
    EXPECT_EQ(header.RowText(1, 2), QStringLiteral("Busy"));
    EXPECT_EQ(header.RowImage(1), kPresenceBusy);
}

TEST(ChatHeaderPane, StatusTextsGiveTheirImagesAndTypingTheOneAbove)
{
    struct Case
    {
        const char* status;
        int image;
    };
    // Each plain image has its typing image right after it: Online is 1 and 2, the away group 3
    // and 4, the busy group 5 and 6, and the rest 7 and 8. The match is exact, so "online" in
    // small letters and "busy " with a space at its end both give 7.
    const Case cases[] = {
        {"Online", 1}, {"Be Right Back", 3}, {"Away", 3},   {"Out To Lunch", 3}, {"Logging In", 5},
        {"Busy", 5},   {"On The Phone", 5},  {"online", 7}, {"busy ", 7},        {"In a meeting", 7},
        {"", 7},
    };
    for (const Case& c : cases) {
        HeaderFixture f(c.status);
        EXPECT_EQ(f.header.RowImage(1), c.image) << c.status;
        f.header.NewChatMessage(VellumcrestChat("bob", "", VellumcrestChat::kTypingNotice));
        EXPECT_EQ(f.header.RowImage(1), c.image + 1) << c.status;
        // A line of kind 0 says nothing: the typing mark stays.
        f.header.NewChatMessage(VellumcrestChat("bob", "", VellumcrestChat::kUnset));
        EXPECT_EQ(f.header.RowImage(1), c.image + 1) << c.status;
        // The kind of the line ends the typing mark, not its text: an empty message clears it as
        // well as "hello" does below.
        f.header.NewChatMessage(VellumcrestChat("bob", "", VellumcrestChat::kMessage));
        EXPECT_EQ(f.header.RowImage(1), c.image) << c.status;
        f.header.NewChatMessage(VellumcrestChat("bob", "", VellumcrestChat::kTypingNotice));
        f.header.NewChatMessage(VellumcrestChat("bob", "hello", VellumcrestChat::kMessage));
        EXPECT_EQ(f.header.RowImage(1), c.image) << c.status;
        EXPECT_EQ(f.header.RowText(1, 2), c.status) << c.status;
        // The others keep theirs.
        EXPECT_EQ(f.header.RowImage(0), kPresenceOnline) << c.status;
        EXPECT_EQ(f.header.RowImage(2), kPresenceAway) << c.status;
    }
}

TEST(ChatHeaderPane, TrustLevelsShowTheirShieldAndName)
{
    struct Case
    {
        std::int32_t trust;
        int image;
        const char* name;
    };
    const Case cases[] = {
        {1, kTrustImageUntrusted, "Untrusted"},
        {2, kTrustImageIndirect, "Indirectly trusted"},
        {3, kTrustImageFull, "Fully trusted"},
    };
    for (const Case& c : cases) {
        HeaderFixture f("Online", c.trust);
        EXPECT_EQ(f.header.TrustImage(), c.image) << c.trust;
        EXPECT_EQ(f.header.TrustName(), c.name) << c.trust;
    }
}

TEST(ChatHeaderPane, AfterLeavingNothingOfTheParticipantChangesTheRow)
{
    HeaderFixture f("Busy");
    f.header.NewChatMessage(VellumcrestChat("bob", "", VellumcrestChat::kTypingNotice));
    // 6 is the busy image 5 plus one for typing, so the departure has a typing mark to clear as
    // well as a status.
    ASSERT_EQ(f.header.RowImage(1), 6);
    f.header.UserLeftChat("bob");
    EXPECT_EQ(f.header.RowImage(1), kPresenceLeft);
    EXPECT_EQ(f.header.RowText(1, 2), "");
    // A late status or notice can still come in after a departure; neither may bring the
    // participant back to life in the list.
    f.header.UpdateUserStatus("bob", "Online");
    f.header.NewChatMessage(VellumcrestChat("bob", "", VellumcrestChat::kTypingNotice));
    EXPECT_EQ(f.header.RowImage(1), kPresenceLeft);
    EXPECT_EQ(f.header.RowText(1, 2), "");

    // Someone still here takes the new status, in its plain image.
    f.header.UpdateUserStatus("Carol", "On The Phone");
    EXPECT_EQ(f.header.RowImage(2), kPresenceBusy);
    EXPECT_EQ(f.header.RowText(2, 2), "On The Phone");
}

TEST(ChatHeaderPane, EventsOfANameWithoutARowAreDroppedAndLogged)
{
    struct Case
    {
        const char* what;
        void (*run)(CHeaderPane&);
    };
    // Names are matched by exact case, so "BOB" finds no row although bob is there. The bare kinds
    // 1 and 2 are a message and a typing notice.
    const Case cases[] = {
        {"a line", [](CHeaderPane& h) { h.NewChatMessage(VellumcrestChat("mallory", "hi", 1)); }},
        {"a typing notice in another case",
         [](CHeaderPane& h) { h.NewChatMessage(VellumcrestChat("BOB", "", 2)); }},
        {"a departure", [](CHeaderPane& h) { h.UserLeftChat("mallory"); }},
        {"a status", [](CHeaderPane& h) { h.UpdateUserStatus("mallory", "Busy"); }},
    };
    for (const Case& c : cases) {
        HeaderFixture f;
        // Begun after the fixture is built, so that only what the event itself logs is counted:
        // one message for each dropped event.
        vc::test::LogCapture log;
        c.run(f.header);
        EXPECT_EQ(log.messages().size(), 1u) << c.what;
        for (int row = 0; row < 3; ++row)
            EXPECT_NE(f.header.RowImage(row), kPresenceLeft) << c.what;
        EXPECT_EQ(f.header.RowImage(1), kPresenceOnline) << c.what;
    }
}

// Of the events kept from before the window opened, only the departure changes a row here; alice's
// line leaves her image as it was.
TEST(ChatHeaderPane, OrphansThatNameAParticipantMarkThemAsLeft)
{
    HeaderFixture f;
    ChatOrphans orphans;
    orphans.push_back(ChatOrphan::Received(std::make_unique<VellumcrestChat>("alice", "hi", 1), 10));
    orphans.push_back(ChatOrphan::Left("Carol", 11));
    f.header.SetOrphans(orphans);
    EXPECT_EQ(f.header.RowImage(0), kPresenceOnline);
    EXPECT_EQ(f.header.RowImage(1), kPresenceOnline);
    EXPECT_EQ(f.header.RowImage(2), kPresenceLeft);
}

// Counts what the participants list measures.
class CountingDelegate : public QStyledItemDelegate
{
public:
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        // Counted in a const method that the view calls, hence the mutable member.
        ++measured;
        return QStyledItemDelegate::sizeHint(option, index);
    }
    mutable int measured = 0;
};

TEST(ChatHeaderPane, AnEventMeasuresItsOwnRowAndEachColumnFitsItsWidestCell)
{
    constexpr int kParticipants = 200;
    WipedTextList names;
    std::vector<ChatParticipantDetails> details;
    for (int i = 0; i < kParticipants; ++i) {
        names.push_back("user" + std::to_string(i));
        // user7 has the widest status at the start, and everyone else has a short one, so the
        // widest cell of the column is known at each step below.
        details.push_back(
            {"User Number " + std::to_string(i), i == 7 ? "Out To Lunch and back at three" : "Online"});
    }
    PaneTestWindow window;
    CHeaderPane header;
    header.Initialize(ChatRecord(3, names), details, &window);
    QTreeWidget& list = *header.ParticipantsList();
    CountingDelegate delegate;
    list.setItemDelegate(&delegate);

    ChatOrphans orphans;
    // Users 100 to 149, fifty rows in one call.
    for (int i = 100; i < 150; ++i)
        orphans.push_back(ChatOrphan::Left("user" + std::to_string(i), 20));
    struct Case
    {
        const char* what;
        std::function<void()> event;
        int rows; // the rows the event changes
    };
    // The cases build on one another and must stay in this order: user3 becomes the widest, then
    // shortens so that user7 is the widest again, then user7 leaves and the column must shrink to
    // the short statuses.
    const Case cases[] = {
        {"a longer status widens",
         [&] { header.UpdateUserStatus("user3", "In a meeting until the end of the day"); }, 1},
        {"the widest status shortens", [&] { header.UpdateUserStatus("user3", "Busy"); }, 1},
        {"the next widest leaves", [&] { header.UserLeftChat("user7"); }, 1},
        {"a typing notice",
         [&] { header.NewChatMessage(VellumcrestChat("user9", "", VellumcrestChat::kTypingNotice)); }, 1},
        {"a line", [&] { header.NewChatMessage(VellumcrestChat("user9", "hi", VellumcrestChat::kMessage)); },
         1},
        {"fifty who left before the window opened", [&] { header.SetOrphans(orphans); }, 50},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        delegate.measured = 0;
        c.event();
        // The changed rows' cells, a few times each (the view keeps its row
        // heights as cells change), and never the other rows.
        EXPECT_LE(delegate.measured, 20 * c.rows);
        // The widths are noted before resizeColumnToContents, which overwrites them with the width
        // that the view finds for itself, the one to compare with. It measures cells too, so it
        // must come after the check of the counter.
        std::vector<int> widths;
        for (int column = 0; column < 3; ++column)
            widths.push_back(list.columnWidth(column));
        for (int column = 0; column < 3; ++column) {
            list.resizeColumnToContents(column);
            EXPECT_EQ(widths[static_cast<std::size_t>(column)], list.columnWidth(column)) << column;
        }
    }
    EXPECT_EQ(header.RowImage(120), kPresenceLeft);
    EXPECT_EQ(header.RowText(3, 2), "Busy");
}

TEST(ChatHeaderPane, TheStripHasNineImagesAndRecordsRowHeightsOnResize)
{
    EXPECT_EQ(DrawPresenceStrip().size(), QSize(9 * kImageSide, kImageSide));
    HeaderFixture f;
    // Only growth is checked, since building the header may already have called the window and the
    // number of calls for one resize is not fixed.
    const int before = f.window.row_heights;
    f.header.resize(300, 120);
    f.header.show();
    // Comes after show, because Qt holds back the resize event of a widget that is not yet
    // visible.
    f.header.resize(320, 140);
    EXPECT_GT(f.window.row_heights, before);
}

// Lines of the transcript as its blocks hold them.
std::vector<QString> TranscriptLines(const CLogPane& pane)
{
    std::vector<QString> lines;
    for (QTextBlock block = pane.Control()->document()->begin(); block.isValid(); block = block.next())
        lines.push_back(block.text());
    return lines;
}

QString Local(const std::string& text)
{
    return QString::fromStdString(text);
}

TEST(ChatLogPane, StartsWithTheFourHeadingsAndReadsOnly)
{
    PaneTestWindow window;
    CLogPane pane;
    pane.Initialize(ChatRecord(2, {"alice", "Bob", "carol"}), &window);
    EXPECT_TRUE(pane.Control()->isReadOnly());
    // The trust level is shown by name and the participants in the record's order with their own
    // spelling.
    const std::vector<QString> expected = {"Creator: alice", "Trust Level: Indirectly trusted",
                                           "Participants: alice, Bob, carol",
                                           "Start time: " + Local(LongDateTimeFormat(kChatStart))};
    EXPECT_EQ(TranscriptLines(pane), expected);
}

TEST(ChatLogPane, LinesAreGreySystemLinesOrIndentedMessagesWithoutALeadingBreak)
{
    CLogPane pane;
    // An empty document already has one block. The first line must go into it, or the transcript
    // would start with an empty line.
    pane.AppendLine("first", true);
    EXPECT_EQ(pane.Control()->toPlainText(), "first");
    pane.ShowMessage(VellumcrestChat("bob", "Hello there", VellumcrestChat::kMessage), kChatStart + 5);
    pane.ShowMessage(VellumcrestChat("bob", "", VellumcrestChat::kTypingNotice), kChatStart + 6);
    pane.ShowLeft("bob", kChatStart + 7);
    pane.ShowStatus("carol", "Out To Lunch");
    // A message gives two lines, the grey "says" line and the text; the typing notice gives none.
    // So four calls after "first" add four lines.
    const std::vector<QString> lines = {
        "first", "bob says (" + Local(TimeFormat(kChatStart + 5)) + "):", "Hello there",
        "bob has left the chat (" + Local(TimeFormat(kChatStart + 7)) + ").", "carol is Out To Lunch."};
    EXPECT_EQ(pane.Control()->toPlainText(), QStringList(lines.begin(), lines.end()).join('\n'));

    // What the log document gets: the formats read back from the RTF.
    const RtfDocument read = ReadRtf(pane.GetRtfText()).document;
    ASSERT_EQ(read.paragraphs.size(), lines.size());
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const RtfParagraph& paragraph = read.paragraphs[i];
        const bool message = i == 2;
        EXPECT_EQ(paragraph.format.left_indent, message ? 150 : 0) << i;
        EXPECT_EQ(paragraph.format.first_line_indent, 0) << i;
        // A single run means that the whole line has one format, so checking the first run checks
        // the line.
        ASSERT_EQ(paragraph.runs.size(), 1u) << i;
        EXPECT_EQ(QString::fromStdString(paragraph.runs[0].text), lines[i]) << i;
        if (message)
            EXPECT_FALSE(paragraph.runs[0].format.color.has_value()) << i;
        else
            EXPECT_EQ(paragraph.runs[0].format.color, (RtfColor{128, 128, 128})) << i;
    }
    EXPECT_EQ(QString::fromStdString(read.PlainText()), pane.Control()->toPlainText());
}

TEST(ChatLogPane, APeersTextIsShownAsItIsAndNeverAsMarkup)
{
    // HTML with a link, RTF with a link field, and the characters that RTF must escape. All of it
    // has to come out letter for letter, both in the control and after a round through RTF.
    const char* const texts[] = {
        "<b>bold?</b> <a href=\"file:///etc/passwd\">click</a>",
        "{\\rtf1\\ansi {\\field{\\*\\fldinst HYPERLINK \"file:///bin/sh\"}{\\fldrslt run}}}",
        "back\\slash {braces} and \xe2\x82\xac",
    };
    for (const char* text : texts) {
        CLogPane pane;
        pane.ShowMessage(VellumcrestChat("bob", text, VellumcrestChat::kMessage), kChatStart);
        const QString shown = QString::fromUtf8(text);
        EXPECT_EQ(TranscriptLines(pane).back(), shown) << text;
        EXPECT_TRUE(pane.Control()->Links().empty()) << text;
        const RtfDocument read = ReadRtf(pane.GetRtfText()).document;
        // The "says" line and the text, and no more: a text read as RTF would change the number or
        // the content of the paragraphs.
        ASSERT_EQ(read.paragraphs.size(), 2u) << text;
        EXPECT_EQ(QString::fromStdString(read.paragraphs[1].runs.at(0).text), shown) << text;
    }
}

// A line with no place to break would be laid out in time growing with the
// square of its length, and again for the line after it: it wraps anywhere
// instead, shown whole within the view, and so does the rest of the log.
TEST(ChatLogPane, ALongLineWithoutABreakIsWrappedAnywhereAndShownWhole)
{
    const struct
    {
        const char* what;
        QString line;
    } cases[] = {
        {"letters", QString(kMostShownCharacters, u'x')},
        {"no-break spaces", QStringLiteral("x\u00a0").repeated(kMostShownCharacters / 2)},
        {"an address", "https://example.org/" + QString(kMostShownCharacters - 100, u'a')},
    };
    for (const auto& c : cases) {
        CLogPane pane;
        pane.resize(300, 200);
        // The pane needs a size and must be shown, or there is no layout whose lines could be
        // counted.
        pane.show();
        pane.AppendLine("A line of words that wraps between its words in a narrow view", false);
        EXPECT_EQ(pane.Control()->document()->defaultTextOption().wrapMode(),
                  QTextOption::WrapAtWordBoundaryOrAnywhere)
            << c.what;
        pane.ShowMessage(VellumcrestChat("bob", c.line.toStdString(), VellumcrestChat::kMessage), kChatStart);
        pane.AppendLine("after", true);
        EXPECT_LE(vc::test::WrapLookAhead(*pane.Control()), kLongestWrappedRun) << c.what;
        const std::vector<QString> lines = TranscriptLines(pane);
        // The line of words, the "says" line, the long line and "after"; the long one is therefore
        // block 2. Wrapping must not put real breaks into the text.
        ASSERT_EQ(lines.size(), 4u) << c.what;
        EXPECT_EQ(lines[2], c.line) << c.what;
        const QTextBlock shown = pane.Control()->document()->findBlockByNumber(2);
        EXPECT_TRUE(vc::test::LinesFitTheWidth(*pane.Control(), shown)) << c.what;
        // In a view 300 pixels wide the line has to fill many rows; a small count would mean that
        // it runs out past the edge.
        EXPECT_GT(shown.layout()->lineCount(), 100) << c.what;
    }
}

// wrapping anywhere still never breaks inside one character, and a
// base letter with thousands of combining marks is one character, which Qt
// shapes and lays out at about 25 us a mark: this pane took 5 s for "a" and
// 200,000 U+0301 (400 KB), 14 s for 400,000 and 18 s for 800,000 (1.6 MB),
// frozen all along. What the pane shows must hold no character longer than
// a line's bound.
TEST(ChatLogPane, ALetterWithCountlessCombiningMarksIsNotShownAsOneCharacter)
{
    CLogPane pane;
    pane.resize(300, 200);
    pane.show();
    // Unchanged, this is one character of 20,001 code units to the boundary finder.
    const QString line = "a" + QString(20'000, QChar(0x0301));
    pane.ShowMessage(VellumcrestChat("bob", line.toStdString(), VellumcrestChat::kMessage), kChatStart);
    qsizetype longest = 0;
    for (QTextBlock block = pane.Control()->document()->begin(); block.isValid(); block = block.next()) {
        QTextBoundaryFinder characters(QTextBoundaryFinder::Grapheme, block.text());
        qsizetype previous = 0;
        // Steps from one character boundary to the next and keeps the largest distance.
        // toNextBoundary gives -1 after the last boundary, which ends the loop.
        for (qsizetype at = characters.toNextBoundary(); at >= 0; at = characters.toNextBoundary()) {
            longest = std::max(longest, at - previous);
            previous = at;
        }
    }
    EXPECT_LE(longest, kLongestWrappedRun);
    // The log saved is the log shown.
    EXPECT_EQ(pane.GetRtfText(), pane.GetControlRtfText());
}

TEST(ChatLogPane, LongLinesOfWordsKeepBreakingBetweenWords)
{
    CLogPane pane;
    pane.resize(300, 200);
    pane.show();
    // 20,000 words of five characters with their space, then one word just as long as the longest
    // run allowed, so the line is long while no single run is over the limit.
    const QString words = QStringLiteral("word ").repeated(20'000) + QString(kLongestWrappedRun, u'y');
    pane.ShowMessage(VellumcrestChat("bob", words.toStdString(), VellumcrestChat::kMessage), kChatStart);
    // This mode breaks between words where it can and inside a word only where one does not fit.
    EXPECT_EQ(pane.Control()->document()->defaultTextOption().wrapMode(),
              QTextOption::WrapAtWordBoundaryOrAnywhere);
}

TEST(ChatLogPane, ItsRtfIsTheControlsOwnWhateverTheLinesHold)
{
    // The kinds of break a text can bring: \n, \r\n, a lone \r, empty lines, and the Unicode line
    // and paragraph separators. The last text adds a character outside the basic plane, which is
    // two units in a QString, and braces that RTF must escape.
    const char* const texts[] = {
        "plain",
        "two\nlines",
        "windows\r\nbreak and a lone\rreturn",
        "",
        "\n\nempty lines around\n",
        "tab\there, line\xe2\x80\xa8separator, paragraph\xe2\x80\xa9separator",
        "\xe2\x82\xac and \xf0\x9f\x98\x80 and {\\rtf1}",
    };
    PaneTestWindow window;
    CLogPane pane;
    pane.Initialize(ChatRecord(3, {"alice", "bob"}), &window);
    for (const char* text : texts) {
        pane.ShowMessage(VellumcrestChat("bob", text, VellumcrestChat::kMessage), kChatStart);
        pane.AppendLine(QString::fromUtf8(text), true);
        // The saved RTF is kept apart from the control, so the two could drift. All texts go into
        // one pane and are compared after each, so a mismatch is reported at the text that caused
        // it.
        ASSERT_EQ(pane.GetRtfText(), pane.GetControlRtfText()) << text;
    }
}

// A peer's line of thousands of short lines once froze the window for good
// in Qt's layout: the control shows the rule's bound of it and a note, the
// saved log keeps it whole.
TEST(ChatLogPane, ALineBeyondTheBoundIsShownCutWithANoteAndSavedWhole)
{
    PaneTestWindow window;
    CLogPane pane;
    pane.Initialize(ChatRecord(3, {"alice", "bob"}), &window);
    // Three times the bound: one third is shown, and the note must give the other two thirds as
    // the number left out.
    const int lines = static_cast<int>(kMostShownLines) * 3;
    std::string many;
    for (int line = 0; line < lines; ++line)
        many += "line " + std::to_string(line) + "\n";
    pane.ShowMessage(VellumcrestChat("bob", many, VellumcrestChat::kMessage), kChatStart);
    const std::vector<QString> shown = TranscriptLines(pane);
    // Four headings, the "says" line, the shown lines and the note.
    ASSERT_EQ(shown.size(), 4u + 1u + static_cast<std::size_t>(kMostShownLines) + 1u);
    EXPECT_EQ(shown[5], "line 0");
    EXPECT_EQ(shown[shown.size() - 2], QString::fromStdString("line " + std::to_string(kMostShownLines - 1)));
    EXPECT_TRUE(shown.back().startsWith(QStringLiteral("[")));
    EXPECT_TRUE(shown.back().contains(QString::number(lines - kMostShownLines)))
        << shown.back().toStdString();
    // The limits of the reader are lifted, since its usual ones could cut the very text that is
    // being counted.
    const RtfReadResult saved = ReadRtf(pane.GetRtfText(), {SIZE_MAX, SIZE_MAX});
    std::size_t saved_lines = 0;
    // Counts only paragraphs that begin with "line ", which leaves out the headings and the "says"
    // line.
    for (const RtfParagraph& paragraph : saved.document.paragraphs)
        saved_lines += !paragraph.runs.empty() && paragraph.runs.front().text.rfind("line ", 0) == 0 ? 1 : 0;
    EXPECT_EQ(saved_lines, static_cast<std::size_t>(lines));
}

// Many short lines sent as many messages once grew the log's memory without
// bound: the control keeps its headings and the newest lines within its
// bound, says where the others are, and the saved log keeps every one.
TEST(ChatLogPane, HoldsItsBoundOfTheNewestLinesWhileTheSavedLogKeepsThemAll)
{
    PaneTestWindow window;
    CLogPane pane;
    pane.resize(300, 200);
    pane.show();
    pane.Initialize(ChatRecord(3, {"alice", "bob"}), &window);
    const std::vector<QString> headings = TranscriptLines(pane);
    // Each message takes two lines, so this many make one and a half times kMostLogLines, enough
    // to push the oldest out. With a bound of 1000, for example, 750 messages would give 1500
    // lines.
    const int messages = CLogPane::kMostLogLines * 3 / 4;
    for (int message = 0; message < messages; ++message)
        pane.ShowMessage(
            VellumcrestChat("bob", "message " + std::to_string(message), VellumcrestChat::kMessage),
            kChatStart);
    const QTextDocument& document = *pane.Control()->document();
    EXPECT_LE(document.blockCount(), CLogPane::kMostLogLines);
    EXPECT_LE(document.characterCount(), CLogPane::kMostLogCharacters);
    const std::vector<QString> shown = TranscriptLines(pane);
    // Must be known before the comparison and the index below, which would otherwise read past the
    // end of a shorter list.
    ASSERT_GT(shown.size(), headings.size() + 2);
    EXPECT_TRUE(std::equal(headings.begin(), headings.end(), shown.begin()));
    // The order is headings, note, newest lines: the note stands where the dropped lines were.
    EXPECT_EQ(shown[headings.size()], QString::fromLatin1(CLogPane::kEarlierLinesNote));
    EXPECT_EQ(shown.back(), QString::fromStdString("message " + std::to_string(messages - 1)));
    // The note is a grey system line; the first kept message keeps its indent.
    const QTextBlock note = document.findBlockByNumber(static_cast<int>(headings.size()));
    EXPECT_EQ(note.blockFormat().leftMargin(), 0);
    EXPECT_EQ(note.begin().fragment().charFormat().foreground().color(), QColor(128, 128, 128));
    for (QTextBlock block = note.next(); block.isValid(); block = block.next()) {
        // Of the kept lines only the texts of messages are indented, the "says" lines are not.
        // Dropping lines at the top must not hand the format of one block to its neighbour.
        const bool message_line = block.text().startsWith(QStringLiteral("message "));
        EXPECT_EQ(block.blockFormat().leftMargin() > 0, message_line) << block.text().toStdString();
    }
    const RtfReadResult saved = ReadRtf(pane.GetRtfText(), {SIZE_MAX, SIZE_MAX});
    // Four headings and two paragraphs for each message, without the note: it belongs to the view
    // and not to the log.
    EXPECT_EQ(saved.document.paragraphs.size(), headings.size() + 2 * static_cast<std::size_t>(messages));
}

// Asks whether the place after the last character lies in the viewport. cursorRect gives viewport
// coordinates, so the two can be compared directly.
bool EndIsVisible(const CLogPane& pane)
{
    QTextCursor end(pane.Control()->document());
    end.movePosition(QTextCursor::End);
    return pane.Control()->viewport()->rect().contains(pane.Control()->cursorRect(end).center());
}

TEST(ChatLogPane, ScrollsToTheEndUnlessTheUserHasTextSelected)
{
    CLogPane pane;
    pane.resize(240, 120);
    pane.show();
    for (int i = 0; i < 60; ++i) {
        pane.AppendLine(QStringLiteral("line %1").arg(i), i % 2 == 0);
        const QScrollBar* bar = pane.Control()->verticalScrollBar();
        // Checked after every line, since a view that fell behind once and caught up later would
        // pass a check at the end.
        ASSERT_EQ(bar->value(), bar->maximum()) << i;
        ASSERT_TRUE(EndIsVisible(pane)) << i;
    }
    // Without this the checks in the loop would prove nothing: in a view where everything fits,
    // the bar is at its maximum of 0 anyway.
    ASSERT_GT(pane.Control()->verticalScrollBar()->maximum(), 0);

    // The user selects something near the top and reads there.
    QTextCursor selection(pane.Control()->document());
    selection.setPosition(8);
    selection.setPosition(20, QTextCursor::KeepAnchor);
    pane.Control()->setTextCursor(selection);
    // Set after the selection, because setting a text cursor may itself scroll the view to it.
    pane.Control()->verticalScrollBar()->setValue(3);
    for (int i = 0; i < 20; ++i)
        pane.AppendLine(QStringLiteral("later %1").arg(i), false);
    // Appending must not go through the user's own cursor: anchor and position stay at 8 and 20,
    // and the scroll position stays at 3.
    EXPECT_EQ(pane.Control()->textCursor().anchor(), 8);
    EXPECT_EQ(pane.Control()->textCursor().position(), 20);
    EXPECT_EQ(pane.Control()->verticalScrollBar()->value(), 3);
    EXPECT_EQ(TranscriptLines(pane).back(), "later 19");

    // Once the selection is gone, the end shows again.
    pane.Control()->setTextCursor(QTextCursor(pane.Control()->document()));
    pane.AppendLine("last", true);
    EXPECT_TRUE(EndIsVisible(pane));
}

TEST(ChatLogPane, OrphansFollowTheHeadingsInArrivalOrderWithTheirOwnTimes)
{
    PaneTestWindow window;
    CLogPane pane;
    pane.Initialize(ChatRecord(3, {"alice", "bob"}), &window);
    ChatOrphans orphans;
    // The times lie before the start of the chat, so a pane that stamped these lines with the
    // start time would be caught.
    orphans.push_back(
        ChatOrphan::Received(std::make_unique<VellumcrestChat>("bob", "early", 1), kChatStart - 90));
    orphans.push_back(ChatOrphan::Received(std::make_unique<VellumcrestChat>("bob", "", 2), kChatStart - 80));
    orphans.push_back(ChatOrphan::Left("bob", kChatStart - 70));
    pane.SetOrphans(orphans);
    std::vector<QString> lines = TranscriptLines(pane);
    // Four headings, two lines for the message, none for the typing notice and one for the
    // departure.
    ASSERT_EQ(lines.size(), 7u);
    lines.erase(lines.begin(), lines.begin() + 4);
    const std::vector<QString> expected = {"bob says (" + Local(TimeFormat(kChatStart - 90)) + "):", "early",
                                           "bob has left the chat (" + Local(TimeFormat(kChatStart - 70)) +
                                               ")."};
    EXPECT_EQ(lines, expected);
}

TEST(ChatLogPane, TheTextFieldsKeepOffTheirEdgesOnceWideEnough)
{
    struct Case
    {
        int width;
        int left;
        int right;
    };
    // The left inset comes first as the field widens: at 20 there is room for neither, at 25 for
    // the left one only, and from 31 on for both.
    const Case cases[] = {{20, 0, 0}, {25, 5, 0}, {31, 5, 5}, {200, 5, 5}};
    for (const Case& c : cases) {
        ChatTextField field;
        field.resize(c.width, 60);
        field.show();
        EXPECT_EQ(field.LeftInset(), c.left) << c.width;
        EXPECT_EQ(field.RightInset(), c.right) << c.width;
    }
}

TEST(ChatPanesDeathTest, OurOwnMistakesAreFatal)
{
    // Each case makes its own panes and breaks one rule of the caller; the last text is the method
    // that the fatal message must name. Wrong input from a peer, by contrast, is dropped and
    // logged, as the header tests show.
    const vc::test::FatalCase cases[] = {
        {"a header without its window",
         [] {
             CHeaderPane header;
             header.Initialize(ChatRecord(3, {"alice"}), {{"Alice", "Online"}}, nullptr);
         },
         "CHeaderPane::Initialize"},
        {"a trust level the engine never reports",
         [] {
             PaneTestWindow window;
             CHeaderPane header;
             // Levels 1 to 3 have a shield and a name; 4 is the first above them.
             header.Initialize(ChatRecord(4, {"alice"}), {{"Alice", "Online"}}, &window);
         },
         "CHeaderPane::Initialize"},
        {"a transcript without its window",
         [] {
             CLogPane pane;
             pane.Initialize(ChatRecord(3, {"alice"}), nullptr);
         },
         "CLogPane::Initialize"},
        {"an orphan with neither a name nor a line",
         [] {
             CLogPane pane;
             ChatOrphans orphans;
             orphans.push_back(std::make_unique<ChatOrphan>());
             // The time is set so that the missing name and line are all that is wrong with this
             // orphan.
             orphans.back()->TimeStamp = 5;
             pane.SetOrphans(orphans);
         },
         "CLogPane::SetOrphans"},
        {"a compose field without its window",
         [] {
             CComposePane pane;
             pane.Initialize(nullptr, false, nullptr);
         },
         "CComposePane::Initialize"},
    };
    vc::test::expect_fatal_cases(cases);
}

// Hands the pane a checker even when spelling is off, so the option alone decides whether words
// are marked.
struct ComposeFixture
{
    explicit ComposeFixture(bool check_spelling = false)
    {
        pane.Initialize(&window, check_spelling, &Checker());
    }
    static SpellChecker& Checker()
    {
        // One checker for all the compose tests, made at its first use. It outlives each pane that
        // holds a pointer to it.
        static SpellChecker checker;
        return checker;
    }
    PaneTestWindow window;
    CComposePane pane;
};

TEST(ChatComposePane, SendsTheTrimmedTextAndEmptiesOnlyWhenTheWindowTookIt)
{
    struct Case
    {
        const char* typed;
        bool send_succeeds;
        std::vector<QString> sent;
        const char* left_in_field;
    };
    // Only the ends are trimmed. The field is emptied after Send returned true; when it is
    // refused, or when only white space was typed and Send is not called at all, the text stays as
    // it was typed.
    const Case cases[] = {
        {"  hello there \n", true, {"hello there"}, ""},
        {"hello", false, {"hello"}, "hello"},
        {" \t\n  ", true, {}, " \t\n  "},
        {"", true, {}, ""},
    };
    for (const Case& c : cases) {
        ComposeFixture f;
        f.window.send_succeeds = c.send_succeeds;
        f.pane.Field()->setPlainText(QString::fromUtf8(c.typed));
        qobject_cast<QPushButton*>(FindControl(&f.pane, CComposePane::kSendButtonId))->click();
        EXPECT_EQ(f.window.sent, c.sent) << c.typed;
        EXPECT_EQ(f.pane.Field()->toPlainText(), QString::fromUtf8(c.left_in_field)) << c.typed;
    }
}

TEST(ChatComposePane, EnterSendsAndShiftEnterBreaksTheLine)
{
    ComposeFixture f;
    f.pane.Field()->setPlainText("one");
    // setPlainText leaves the cursor at the start, where the break and "two" would land before
    // "one".
    f.pane.Field()->moveCursor(QTextCursor::End);
    QTest::keyClick(f.pane.Field(), Qt::Key_Return, Qt::ShiftModifier);
    QTest::keyClicks(f.pane.Field(), "two");
    EXPECT_TRUE(f.window.sent.empty());
    QTest::keyClick(f.pane.Field(), Qt::Key_Return);
    ASSERT_EQ(f.window.sent.size(), 1u);
    // The break arrives as a plain newline, whatever the field uses for it inside.
    EXPECT_EQ(f.window.sent[0], "one\ntwo");
    EXPECT_TRUE(f.pane.Field()->toPlainText().isEmpty());
}

TEST(ChatComposePane, ChangesThatLeaveTextTellTheWindowTheUserTypes)
{
    ComposeFixture f;
    QTest::keyClicks(f.pane.Field(), "abc");
    EXPECT_EQ(f.window.typing, 3);
    // Clearing is a change too, but it leaves no text, so the count stays at three, one for each
    // key.
    f.pane.Field()->clear();
    EXPECT_EQ(f.window.typing, 3);
}

TEST(ChatComposePane, SpellingIsMarkedOnlyWhenTheOptionIsOn)
{
    for (const bool on : {false, true}) {
        ComposeFixture f(on);
        f.pane.Field()->setPlainText("thsi is wrnog");
        EXPECT_EQ(f.pane.Field()->SpellCheckPending(), on) << on;
        // Runs the check at once instead of waiting for the pending one. With the option off even
        // this direct call must mark nothing.
        f.pane.Field()->CheckSpelling();
        EXPECT_EQ(f.pane.Field()->MisspelledRanges().empty(), !on) << on;
    }
}

} // namespace
