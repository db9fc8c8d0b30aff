#pragma once
// What the check-in options prompt records on OK: the version description
// and the options of the upload. All false and an empty description when
// the prompt is not shown.
#include <QString>

struct CheckInChoices
{
    QString description;
    bool keep_locked = false;
    // A further upload option the prompt does not offer: always false.
    bool third_option = false;
    bool secure_delete = false;
    bool request_read_receipt = false;
    // "Show these options only when the Shift key is held down".
    bool shift_only = false;
};
