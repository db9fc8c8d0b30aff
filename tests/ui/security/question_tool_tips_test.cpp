// A question box's tool tip shows the box's whole current text, over the box
// and over its edit field, and nothing while the box is empty.
#include "ui/security/question_tool_tips.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QHelpEvent>
#include <QLineEdit>
#include <QToolTip>

namespace question_tool_tips_test {
namespace {

const QString kLongQuestion =
    "What was the name of the street where your grandparents lived when you were a child?";

// Sends the help event straight to the widget, so the tip is decided before this returns and the
// test needs no mouse and no hover delay.
void AskForToolTip(QWidget& target)
{
    QHelpEvent request(QEvent::ToolTip, QPoint(2, 2), target.mapToGlobal(QPoint(2, 2)));
    QApplication::sendEvent(&target, &request);
}

struct ToolTipCase
{
    const char* name;
    bool editable;
    // Only valid together with editable, because a box that is not editable has no line edit and
    // lineEdit() returns null.
    bool over_edit_field;
    QString current_text;
    QString expected_tip;
};

class QuestionToolTipsTest : public ::testing::TestWithParam<ToolTipCase>
{
};

TEST_P(QuestionToolTipsTest, ShowsTheBoxsWholeCurrentText)
{
    const ToolTipCase& c = GetParam();
    QWidget window;
    auto* box = new QComboBox(&window);
    box->setEditable(c.editable);
    // Far too narrow for the long question, so the tip has to come from the box's text and not
    // from the part that is visible.
    box->setFixedWidth(60);
    // An editable box takes the text directly. A list box shows its first added item as the
    // current one, and for an empty text it is left without items.
    if (c.editable)
        box->setEditText(c.current_text);
    else if (!c.current_text.isEmpty())
        box->addItem(c.current_text);
    QuestionToolTips tips;
    tips.Watch(*box);
    window.show();
    // The tool tip is shared by the whole application, so one left by an earlier case is cleared
    // first; otherwise the empty box could seem to show it.
    QToolTip::hideText();

    // Both branches are cast to QWidget& so that the conditional has one common type and passes
    // the widget itself.
    AskForToolTip(c.over_edit_field ? static_cast<QWidget&>(*box->lineEdit()) : static_cast<QWidget&>(*box));

    EXPECT_EQ(QToolTip::text(), c.expected_tip);
    QToolTip::hideText();
}

// The row names become part of the test names, so they must be unique and hold only letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Boxes, QuestionToolTipsTest,
    ::testing::Values(ToolTipCase{"ListBox", false, false, kLongQuestion, kLongQuestion},
                      ToolTipCase{"EditableBoxOverTheBox", true, false, kLongQuestion, kLongQuestion},
                      ToolTipCase{"EditableBoxOverItsField", true, true, "Typed question?",
                                  "Typed question?"},
                      ToolTipCase{"EmptyBox", true, true, QString(), QString()}),
    [](const ::testing::TestParamInfo<ToolTipCase>& info) { return std::string(info.param.name); });

} // namespace
} // namespace question_tool_tips_test
