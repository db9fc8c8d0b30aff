#pragma once
// The pieces the policy editor's pages are laid out from, beyond the shared
// captions, buttons and report lists of the key windows: check boxes,
// digits-only fields, read-only number fields set through their spin
// control, and drop-down lists, each carrying its control id (also as its
// object name). And the reading of a number field as its layout reads it.
#include <QRect>
#include <QString>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QSpinBox;
class QWidget;

namespace vc::security {

QCheckBox* AddCheckBox(QWidget* parent, int id, const QString& text, const QRect& place);
// Takes digits only.
QLineEdit* AddDigitsField(QWidget* parent, int id, const QRect& place);
// The field cannot be typed into; its arrows set it.
QSpinBox* AddSpinField(QWidget* parent, int id, const QRect& place);
QComboBox* AddDropList(QWidget* parent, int id, const QRect& place);

// The decimal number at the start of the text; false when the text does not
// start with a digit. A number too large for an int reads as INT_MAX, which
// no range of the editor accepts.
bool ReadLeadingNumber(const QString& text, int& value);

} // namespace vc::security
