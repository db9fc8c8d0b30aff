#pragma once
// The hint a window gives when it refuses a typed pass phrase: a balloon at
// the field, which is emptied and takes the focus. The last hint shown stays
// readable, as the window's callers see it.
#include <QString>

class CObfuscatedEdit;
class QWidget;

class RefusedPassphraseHint
{
public:
    void Show(CObfuscatedEdit& field, const QString& title, const QString& text, QWidget& window);

    const QString& Title() const { return title_; }
    const QString& Text() const { return text_; }

private:
    QString title_;
    QString text_;
};
