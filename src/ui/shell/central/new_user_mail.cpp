// The e-mail that tells each new user their account details.
#include "engine/foundation/diagnostics/vellumcrest_fatal_error.h"
#include "engine/foundation/diagnostics/vellumcrest_trace_log.h"
#include "engine/foundation/memory/vellumcrest_obfuscated_string.h"
#include "ui/components/secure_input/secret_text.h"
#include "ui/shell/central/central_interface.h"

namespace vc::shell {

namespace {

// Stands in the password line both when the caller passes no pass phrases and when the mail
// transport does not protect its content.
const QString kNoPassphraseText = QStringLiteral("(contact Security Officer)");
const QString kSubject = QStringLiteral("Your new Vellumcrest account info");

// The one place the mail text is made. With a pass phrase, the text is the
// only clear copy of it: the caller zeroes it once it is sent.
QString Body(const QString& full_name, const QString& officer_full_name, const QString& officer_name,
             const QString& user_name, const QString& office_name, const ObfuscatedString* passphrase)
{
    // The pieces hold no secret, so they can sit in an ordinary array; the pass phrase is kept out
    // of it and appended to the reserved body on its own.
    const QString pieces[] = {
        full_name,
        QStringLiteral(",\r\n\r\nWelcome to Vellumcrest.\r\n\r\nA Vellumcrest account has been "
                       "created for you by "),
        officer_full_name,
        QStringLiteral(" ("),
        officer_name,
        QStringLiteral(").\r\nThis person is a Security Officer and can help you if you have "
                       "any problems.\r\n\r\nYou will need the following information to use "
                       "your new account:\r\n\r\n  User name:          "),
        user_name,
        QStringLiteral("\r\n  Office name:        "),
        office_name,
        QStringLiteral("\r\n  Temporary password: ")};
    const QString ending =
        QStringLiteral("\r\n\r\nIf you have any further questions or problems, please contact "
                       "your Security Officer.\r\n");
    // The full length is worked out before anything is joined, so that body need not grow once the
    // pass phrase is in it: growing would move the text and leave the old buffer behind with the
    // secret. Without a pass phrase the 26 characters of the substitute text are counted instead.
    // A piece added to the mail must be counted here too.
    qsizetype length =
        ending.size() + (passphrase != nullptr ? passphrase->GetLength() : kNoPassphraseText.size());
    for (const QString& piece : pieces)
        length += piece.size();
    QString body;
    ReserveSecretText(body, length);
    for (const QString& piece : pieces)
        body += piece;
    // Must choose the same way as the length sum above, or the reservation no longer fits the
    // text.
    if (passphrase != nullptr)
        AppendSecret(body, *passphrase);
    else
        body += kNoPassphraseText;
    body += ending;
    return body;
}

} // namespace

// Sends one mail per user, in list order, and asks after a failure whether to go on. The lists run
// in parallel: entry i of each describes the same user. A null passphrases is allowed and means
// that no mail carries one. False means that no mail went out.
bool CentralInterface::SendNewUserEmail(const QStringList& addresses, const QStringList& user_names,
                                        const QStringList& office_names, const QStringList& full_names,
                                        const std::vector<ObfuscatedString>* passphrases)
{
    // A length mismatch is a caller's error and fatal, because the loop below indexes every list
    // with the same i and would read past the shorter one.
    const qsizetype count = addresses.size();
    if (user_names.size() != count || office_names.size() != count || full_names.size() != count ||
        (passphrases != nullptr && static_cast<qsizetype>(passphrases->size()) != count))
        VC_FATAL_TEXT("CCentralInterface::SendNewUserEmail", "lists of different lengths");
    if (count == 0)
        return false;
    // Asked once, before the first mail is built, so that a missing mail program gives one message
    // and not one for each user.
    if (!ports_.mail.IsAvailable()) {
        ports_.prompter.Prompt(
            nullptr, QStringLiteral("No e-mail program is available.\n\nThis email cannot be sent."),
            QString(), PromptIcon::Warning, PromptButtons::Ok);
        LogMessage("CCentralInterface::SendNewUserEmail - no e-mail program is available.");
        return false;
    }
    // A temporary pass phrase travels only where the transport protects it;
    // otherwise those users hear it from their officer.
    const bool send_passphrases = passphrases != nullptr && ports_.mail.ProtectsContent();
    // Gathers just the users whose mail went out without the pass phrase that the caller supplied;
    // a user whose mail failed is not listed.
    QStringList told_another_way;
    bool any_sent = false;

    for (qsizetype i = 0; i < count; ++i) {
        MailMessage message;
        message.from_name = GetCurrentUserFullName();
        message.from_address = GetCurrentUserEmail();
        message.to_name = full_names[i];
        message.to_address = addresses[i];
        message.subject = kSubject;
        // The null pointer makes Body write the substitute text. The address taken otherwise
        // points into the caller's vector, so no further copy of the pass phrase is made here.
        message.body =
            Body(full_names[i], GetCurrentUserFullName(), GetCurrentUserName(), user_names[i],
                 office_names[i], send_passphrases ? &(*passphrases)[static_cast<std::size_t>(i)] : nullptr);
        const vc::Status sent = ports_.mail.Send(message);
        // Comes before the result is looked at, so the clear text is wiped on the failure paths as
        // well, ahead of any prompt that waits for the user.
        ZeroText(message.body);
        if (!sent) {
            // The reason tells a mail that failed from one that may have gone
            // although its send was cancelled.
            QString failure = QStringLiteral("Unable to send email for user %1.").arg(user_names[i]);
            if (!sent.reason().empty())
                failure += QStringLiteral("\n\n") + QString::fromStdString(sent.reason());
            // After the last user there is nobody to continue with, so the failure is shown with
            // OK alone. With three users, a failure of the second asks Yes or No, and a failure of
            // the third just informs.
            if (i == count - 1) {
                ports_.prompter.Prompt(nullptr, failure, QString(), PromptIcon::Warning, PromptButtons::Ok);
                return any_sent;
            }
            // Any answer but Yes ends the run; the result then tells whether an earlier mail had
            // gone out.
            if (ports_.prompter.Prompt(nullptr, failure + QStringLiteral("\n\nContinue with other users?"),
                                       QString(), PromptIcon::Warning,
                                       PromptButtons::YesNo) != PromptAnswer::Yes)
                return any_sent;
            continue;
        }
        any_sent = true;
        // True when pass phrases were supplied but the transport does not protect them; with none
        // supplied there is nothing to hand over another way.
        if (passphrases != nullptr && !send_passphrases)
            told_another_way.append(user_names[i]);
    }
    if (!told_another_way.isEmpty())
        ports_.prompter.Prompt(
            nullptr,
            QStringLiteral("The e-mail transport does not protect its messages, so the temporary "
                           "passwords were not sent.\n\nGive these users theirs another way:\n") +
                told_another_way.join(QStringLiteral("\n")),
            QString(), PromptIcon::Information, PromptButtons::Ok);
    // Handed to the mail program, nothing has gone yet: the user sends it there.
    ports_.prompter.Prompt(nullptr,
                           ports_.mail.HandsOver()
                               ? QStringLiteral("The emails to the new users have been opened in your mail "
                                                "program.\n\nSend them from there.")
                               : QStringLiteral("Email has successfully been sent to the new users."),
                           QString(), PromptIcon::Information, PromptButtons::Ok);
    // Reached only when the last user's mail was sent, since a failure there has already returned,
    // so at least one mail is out.
    return true;
}

} // namespace vc::shell
