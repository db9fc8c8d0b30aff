#pragma once
// Captions for menu items named from outside (the desktop's file type names):
// the name shows as it is, and the item is chosen from the keyboard by a
// letter no other item of its menu uses, as the fixed menus are.
#include <QChar>
#include <QSet>
#include <QString>

namespace vc::app {

// The letter a caption's single '&' marks, lower case; null without one
// ("&&" shows an ampersand).
QChar CaptionMnemonic(const QString& caption);

// The name as a caption: each '&' doubled so that it shows, and a '&' before
// its first letter or digit whose lower case is not in taken, which then
// holds it. A name without such a letter gets no mnemonic.
QString CaptionWithFreeMnemonic(const QString& name, QSet<QChar>& taken);

} // namespace vc::app
