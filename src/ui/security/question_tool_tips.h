#pragma once
// Shows the whole text of a question box in its tool tip: a question can be
// longer than the box is wide, and the user must be able to read all of it
// before answering. Watched boxes answer a tool-tip request with their current
// text (an editable box also over its edit field); an empty box shows none.
#include <QObject>

class QComboBox;

class QuestionToolTips final : public QObject
{
    Q_OBJECT

public:
    explicit QuestionToolTips(QObject* parent = nullptr);

    // Starts watching the box (and its edit field, when it has one).
    void Watch(QComboBox& box);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};
