/*
 * Keeps its own copies of the title and text before showing the balloon; clearing the field also
 * sends its parent one change notification.
 */
#include "ui/components/secure_input/refused_passphrase_hint.h"

#include "ui/components/balloon/balloon_help.h"
#include "ui/components/secure_input/obfuscated_edit.h"

void RefusedPassphraseHint::Show(CObfuscatedEdit& field, const QString& title, const QString& text,
                                 QWidget& window)
{
    title_ = title;
    text_ = text;
    ShowBalloonAtControl(&field, title_, text_, &window);
    field.ClearText();
    field.setFocus();
}
