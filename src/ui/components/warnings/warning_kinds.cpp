/*
 * Maps a warning kind to its dialog title and the id of its built-in text through one constant
 * table. The lookups go through EntryOf, which checks the range first and names the given function
 * in the fatal message.
 */
#include "ui/components/warnings/warning_kinds.h"

#include "engine/foundation/diagnostics/vellumcrest_fatal_error.h"

#include <QString>
#include <QWidget>

namespace {

struct KindEntry
{
    const char* title;
    int text_id;
};

// The row's position is the kind's number, so rows must keep the order of WarningKind: kind 11
// reads the Key Trust row with text 155. Swapped rows would still compile and show another kind's
// title.
constexpr KindEntry kKinds[kWarningKindCount] = {
    {"Vellumcrest - Edit Warning", 64},
    {"Vellumcrest - View Warning", 104},
    {"Vellumcrest - Import Warning", 66},
    {"Vellumcrest - Export Warning", 65},
    {"Vellumcrest - Work Warning", 159},
    {"Vellumcrest - Secure Delete Warning", 67},
    {"Vellumcrest - Trust List Warning", 70},
    {"Vellumcrest - Key Generation Warning", 71},
    {"Vellumcrest - Key Recovery Warning", 226},
    {"Vellumcrest - Account Recovery Threshold Warning", 231},
    {"Vellumcrest - Database Path Warning", 152},
    {"Vellumcrest - Key Trust Warning", 155},
    {"Vellumcrest - Remember Password Warning", 162},
    {"Vellumcrest - Email Warning", 216},
    {"Vellumcrest - Password Read Me", 63},
    {"Vellumcrest - Password Reset Read Me", 225},
    {"Vellumcrest - Account Recovery Read Me", 59},
    {"Vellumcrest - Login Warning", 405},
};

const KindEntry& EntryOf(int kind, const char* function)
{
    // The kind is a plain int, so a negative value must be caught as well.
    if (kind < 0 || kind >= kWarningKindCount)
        VC_FATAL_TEXT(function, "unknown warning kind");
    return kKinds[kind];
}

} // namespace

const char* WarningTitle(int kind, const char* function)
{
    return EntryOf(kind, function).title;
}

int WarningTextResourceId(int kind)
{
    return EntryOf(kind, "WarningTextResourceId").text_id;
}

void SetWindowTitleText(QWidget& dialog, int kind)
{
    dialog.setWindowTitle(QString::fromUtf8(WarningTitle(kind, "SetWindowTitleText")));
}
