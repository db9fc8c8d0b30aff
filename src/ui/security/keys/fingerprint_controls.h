#pragma once
// The pieces the fingerprint pages and the signature dialog are laid out
// from, at fixed places as their layouts give them: captions, read-only value
// fields, group boxes, buttons and report lists, each carrying its control id
// (also as its object name). And the rules every one of these windows shares
// for the key set it shows.
#include <QRect>
#include <QString>
#include <QStringList>

#include <cstdint>

class CszListCtrl;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QWidget;
class vellumcrest_key_set;
class vellumcrest_user;

namespace vc::security {

// The caption of the messages these windows show.
inline constexpr const char* kKeysMessageCaption = "Vellumcrest";
inline constexpr const char* kNoKeyText = "This user does not have a key.";

QLabel* AddCaption(QWidget* parent, const QString& text, const QRect& place);
// A caption that wraps, its lines starting at the top left of its place.
QLabel* AddWrappedText(QWidget* parent, const QString& text, const QRect& place);
QLineEdit* AddValueField(QWidget* parent, int id, const QRect& place);
QPlainTextEdit* AddMultiLineValueField(QWidget* parent, int id, const QRect& place);
QGroupBox* AddGroup(QWidget* parent, const QString& title, const QRect& place);
QPushButton* AddButton(QWidget* parent, int id, const QString& text, const QRect& place);
// A report list: full-row select, single selection always shown, no sorting
// header.
CszListCtrl* AddReportList(QWidget* parent, int id, const QRect& place);
// Columns whose widths are shares of the list's client width less a
// vertical scroll bar: (width - scroll bar) * share / parts each.
void SetShareColumns(CszListCtrl& list, const QStringList& titles, const int* shares, int parts);

// Whether the user holds the key set the index names (-1: the newest).
bool HoldsKeySet(const vellumcrest_user& user, std::int32_t key_index);
// The key set shown for the index; fatal unless the user holds it (callers
// check HoldsKeySet first).
const vellumcrest_key_set& KeySetShown(const vellumcrest_user& user, std::int32_t key_index,
                                       const char* function);
// The index names the user's newest key set (-1 or the last number).
bool IsCurrentKeySet(const vellumcrest_user& user, std::int32_t key_index);

} // namespace vc::security
