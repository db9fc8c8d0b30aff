#pragma once
// The edit field in which a list cell's text is edited in place. The list
// creates it over the cell when an edit starts and destroys it when the edit
// ends; the field reaches its list only through SECListClient. Losing the
// focus ends the edit and keeps the text.
#include <QPlainTextEdit>

class SECListClient;

class SECListLabelEdit : public QPlainTextEdit
{
    Q_OBJECT

public:
    // The control id the list gives its editor.
    static constexpr int kEditorId = 1;

    SECListLabelEdit(SECListClient* client, QWidget* parent);

    SECListClient* client() const { return client_; }
    // Cuts the field off from a list that is going away.
    void DetachClient() { client_ = nullptr; }

protected:
    void focusOutEvent(QFocusEvent* event) override;
    // Enter commits unless labels wrap (then it breaks the line); Escape
    // cancels; every other key goes to the field.
    void keyPressEvent(QKeyEvent* event) override;
    // Takes all keys, so that no dialog shortcut steals Enter or Escape.
    bool event(QEvent* event) override;

private:
    SECListClient* client_;
};
