#pragma once
// The warning kinds, 0 to 17: what the user is about to do or what happened,
// with the dialog title and the built-in text (an RTF resource by id) of each.
#include "ui/components/session_ports/office_options.h"

class QWidget;

enum WarningKind : int {
    kWarningEdit = 0,
    kWarningView = 1,
    kWarningImport = 2,
    kWarningExport = 3,
    kWarningWork = 4,
    kWarningSecureDelete = 5,
    kWarningTrustList = 6,
    kWarningKeyGeneration = 7,
    kWarningKeyRecovery = 8,
    kWarningAccountRecoveryThreshold = 9,
    kWarningDatabasePath = 10,
    kWarningKeyTrust = 11,
    kWarningRememberPassword = 12,
    kWarningEmail = 13,
    kWarningPasswordReadMe = 14,
    kWarningPasswordResetReadMe = 15,
    kWarningAccountRecoveryReadMe = 16,
    kWarningLogin = 17,
};

// The title of the kind's dialog ("Vellumcrest - Edit Warning" ...); fatal
// for a kind outside 0 to 17, naming the caller's function.
const char* WarningTitle(int kind, const char* function);

// The id of the kind's built-in RTF text; fatal outside 0 to 17.
int WarningTextResourceId(int kind);

// Sets the dialog's title to the kind's; fatal ("SetWindowTitleText") for a
// kind outside 0 to 17.
void SetWindowTitleText(QWidget& dialog, int kind);
