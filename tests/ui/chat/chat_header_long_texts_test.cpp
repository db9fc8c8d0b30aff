// The chat header shows each participant's full name and status as the
// office and the participant's own client gave them: another user's text, at
// whatever size a modified client sets, shown by the rule for outside text.
#include "ui/chat/panes/chat_pane_window.h"
#include "ui/chat/panes/header_pane.h"
#include "ui/components/text/shown_outside_text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace chat_header_long_texts_test {
namespace {

struct QuietWindow : ChatPaneWindow
{
    bool Send(const QString&) override { return true; }
    void Typing() override {}
    void RecordRowHeights() override {}
};

std::string Lines(int count)
{
    std::string text;
    for (int i = 0; i < count; ++i)
        text += "x\n";
    return text;
}

TEST(ChatHeaderLongTexts, AParticipantsNameAndStatusAreShownWithinTheBound)
{
    const std::string one_line(std::size_t{1} << 20, 'n');
    const std::string many_lines = Lines(100'000);
    ChatStateInfo record;
    record.TrustLevel = 3;
    record.StartTime = 1'200'000'000;
    record.EndTime = record.StartTime;
    record.Creator = "alice";
    record.Participants = {"alice", "bob"};
    QuietWindow window;
    CHeaderPane header;
    header.Initialize(record, {{"Alice Archer", "Online"}, {one_line, many_lines}}, &window);
    EXPECT_LE(header.RowText(1, 1).size(), kMaximumShownOutsideTextLength) << "full name at the opening";
    EXPECT_LE(header.RowText(1, 2).size(), kMaximumShownOutsideTextLength) << "status at the opening";

    // A status change sent through the office later.
    header.UpdateUserStatus("bob", one_line);
    EXPECT_LE(header.RowText(1, 2).size(), kMaximumShownOutsideTextLength) << "status after a change";
}

} // namespace
} // namespace chat_header_long_texts_test
