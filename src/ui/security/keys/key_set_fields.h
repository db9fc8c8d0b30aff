#pragma once
// The captioned rows of a key set that the fingerprint key page and the
// sign-key dialog both show: the owner's user name, full name and office,
// the key's number, type, creation and expiry dates, and its fingerprint.
#include <QRect>

class QString;
class QWidget;
class vellumcrest_key_set;
class vellumcrest_user;

namespace vc::security {

class SecuritySession;

// Where the rows go: captions on the left, value fields beside them.
struct KeySetRowsPlace
{
    int caption_left;
    int caption_width;
    int value_left;
    int value_width;
    int row_height;
    int row_step;
};

// The rows from the user name to the expiry date, from `top` down; answers
// the top of the row below them. The fingerprint fields are the caller's.
int AddKeySetRows(QWidget* parent, const KeySetRowsPlace& place, int top);

// Sets a one-line or multi-line value field by its control id.
void SetKeySetField(const QWidget* parent, int id, const QString& text);

// The owner's names.
void ShowKeySetOwner(const QWidget* parent, const vellumcrest_user& owner);
// The key's number, type, dates and fingerprint; none of them when the
// engine gives no fingerprint (the session ended), and then false.
bool ShowKeySet(const QWidget* parent, const vellumcrest_key_set& key_set, SecuritySession& session);

} // namespace vc::security
