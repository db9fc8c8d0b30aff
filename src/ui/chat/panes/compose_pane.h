#pragma once
// The bottom pane of a chat window: the field where the user writes a line
// and the Send button. Enter sends, as the field has no use for a line break
// of its own (Shift+Enter still breaks the line). Send takes the text without the
// white space around it; text that is only white space is not sent and stays.
// The field empties only when the window's Send took the line. Every change
// that leaves text in the field tells the window that the user types.
// Spelling is marked as the user types when the chat options ask for it.
#include <QWidget>

class ChatPaneWindow;
class ChatTextField;
class QPushButton;
class SpellChecker;

class CComposePane : public QWidget
{
public:
    static constexpr int kSendButtonId = 1012;
    static constexpr int kFieldId = 1;

    explicit CComposePane(QWidget* parent = nullptr);
    ~CComposePane() override;

    // The checker is not owned and outlives the pane.
    void Initialize(ChatPaneWindow* window, bool check_spelling, SpellChecker* checker);

    void OnSend();

    ChatTextField* Field() const { return field_; }
    QPushButton* SendButton() const { return send_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;

private:
    void OnChange();

    ChatPaneWindow* window_ = nullptr;
    ChatTextField* field_ = nullptr;
    QPushButton* send_ = nullptr;
};
