/*
 * Holds the fixed numbers and texts that the wizard's pages, pictures and messages refer to, so
 * that a control or wording is changed in one place. The numbers act as keys: a picture id selects
 * a drawing in UserSecurityWizardImage, a control id is attached with SetControlId, and a warning
 * kind selects the advice an input page opens. The texts are plain narrow literals which the
 * wizard's code turns into strings with QString::fromLatin1, so they must stay within Latin-1.
 * They do not pass through tr() there.
 */
#pragma once
// The user security wizard's names in one place: its pages' templates and
// pictures, the controls' ids (object names are the decimal ids), the window
// messages its pages post to themselves, and every text it shows.
#include <cstdint>

namespace vc::security {

// Templates of the pages.
inline constexpr int kUserSecurityFirstTemplate = 53;
// The numbers say nothing about the order of the pages, which follows from the AddPage calls in
// CUserSecurityDlg: 53, 50, 221 when questions are asked, then 58.
inline constexpr int kUserSecurityPasswordTemplate = 50;
inline constexpr int kUserSecurityQuestionsTemplate = 221;
inline constexpr int kUserSecurityWelcomeTemplate = 58;

// Banner pictures of the pages.
inline constexpr int kUserSecurityFirstImage = 75;
// UserSecurityWizardImage accepts just these three ids and returns a null pixmap for others, so a
// new picture needs a case there too.
inline constexpr int kUserSecurityInputImage = 82;
inline constexpr int kUserSecurityWelcomeImage = 74;

// Image of the program's image list.
inline constexpr int kReadMePointerImage = 56;

// Warning kinds of the two read-me texts.
inline constexpr int kPasswordReadMeWarning = 14;
// An input page is constructed with one warning kind and passes it to CWarningDlgNoHide each time
// the advice is opened.
inline constexpr int kPasswordResetReadMeWarning = 15;

// Controls.
inline constexpr int kIdNewPassphrase = 1055;
inline constexpr int kIdConfirmPassphrase = 1440;
inline constexpr int kIdCapsLock = 1112;
inline constexpr int kIdUnmask = 1113; // "&Mask" on the questions page
inline constexpr int kIdCriteriaList = 1379;
// The label that shows kReadMePointerImage beside the button; it is hidden once the advice has
// been read.
inline constexpr int kIdReadMePointer = 1497;
// The button that gets the focus when a page handles kFocusReadMeMessage.
inline constexpr int kIdReadMe = 1075;
inline constexpr int kIdViewPolicy = 1176;
inline constexpr int kIdSupportLink = 1059;
// The ids follow no regular step (1407 is followed by 1033), so a row's id has to be looked up by
// its index, 0 to 4, and cannot be computed from the first one.
inline constexpr int kQuestionBoxIds[5] = {1401, 1405, 1406, 1407, 1033};
inline constexpr int kAnswerFieldIds[5] = {1284, 1339, 1348, 1357, 1378};

// Posted by both input pages to themselves: the focus goes to "&Read Me...".
inline constexpr std::uint32_t kFocusReadMeMessage = 0x0400 + 1;

// Titles.
inline constexpr const char* kFirstPageTitle = "Vellumcrest - User Security Wizard";
inline constexpr const char* kPasswordPageTitle = "Vellumcrest - User Security Wizard - Password";
inline constexpr const char* kQuestionsPageTitle = "Vellumcrest - User Security Wizard - Password Reset";
inline constexpr const char* kWelcomePageTitle = "Vellumcrest - User Security Wizard - Complete";

// Static texts.
inline constexpr const char* kFirstPageText =
    "This wizard will guide you through the process of securing your Vellumcrest account.";
inline constexpr const char* kNewPasswordLabel = "New Password:";
inline constexpr const char* kConfirmPasswordLabel = "Confirm New Password:";
// Adjacent literals are joined with nothing between them, so the space before a closing quote, as
// after "revealed", keeps two words apart. The same holds for the other texts split over lines.
inline constexpr const char* kPasswordIntroText =
    "Select a new, secret password to replace your temporary password.  This new password is not revealed "
    "to the Vellumcrest server or any other user.";
inline constexpr const char* kPasswordAdviceText =
    "Please review the following advice before selecting your password:";
inline constexpr const char* kPasswordPolicyPrompt =
    "Click here to review the password security policy selected by your Root Security Officer:";
inline constexpr const char* kPasswordRequirementsLabel = "Password Requirements:";
inline constexpr const char* kQuestionsIntroText =
    "Select a set of personal questions and secret answers that may be used to help you recover a forgotten "
    "password.";
inline constexpr const char* kQuestionsAdviceText =
    "Please review the following advice before selecting your questions:";
inline constexpr const char* kWelcomeDoneText = "You have successfully secured your Vellumcrest account.";
inline constexpr const char* kWelcomeHelpText =
    "For general help or further information, please consult our web site:";
inline constexpr const char* kWelcomePolicyText =
    "Please review the office security policy as defined by your Root Security Officer:";
inline constexpr const char* kWelcomeKeysText =
    "New digital signature and encryption key pairs have been generated for you.  Your private keys are "
    "encrypted using keys derived from your password and are not revealed to the Vellumcrest server or to "
    "any other user.";

// Buttons.
inline constexpr const char* kReadMeButton = "&Read Me...";
inline constexpr const char* kViewPolicyButton = "&View Policy...";
// The ampersand marks the access key: Alt+P here, but Alt+V for kViewPolicyButton.
inline constexpr const char* kWelcomeViewPolicyButton = "View &Policy...";
inline constexpr const char* kUnmaskButton = "&Unmask";
inline constexpr const char* kMaskButton = "&Mask";
inline constexpr const char* kCapsLockButton = "Caps Lock";

// Messages.
inline constexpr const char* kMessageCaption = "Vellumcrest";
// first_login_wizards.h defines this name in the same namespace, so a source file can include only
// one of the two headers, and a change of wording belongs in both.
inline constexpr const char* kCancelFirstLoginText =
    "If you cancel now you will not be able to connect to Vellumcrest at this time.\n"
    "Are you sure you want to cancel?";
inline constexpr const char* kNoPolicyText = "There is no security policy set for this office yet.";
inline constexpr const char* kInvalidPasswordQuestion =
    "The password is invalid.\n\nDo you wish to view the Password Policy?";
// %1 is a QString::arg placeholder for the elapsed milliseconds.
inline constexpr const char* kPerKeypressDebugLine = "UpdatePassphraseValidity (per-keypress): %1 ms";

// Balloons: titles and texts.
inline constexpr const char* kInvalidPasswordTitle = "Invalid Password";
inline constexpr const char* kEmptyPasswordText = "Your new password cannot be empty";
inline constexpr const char* kMismatchedPasswordText = "Your new password did not match the confirmation";
inline constexpr const char* kPolicyPasswordText = "Your password must conform to the Password Policy";

} // namespace vc::security
