// The local part of COptions in the profile section "User Options". Missing
// values read as the defaults; the sound switches are numbers, any non-zero
// value meaning on.
#include "ui/components/profile/profile.h"
#include "ui/shell/options/user_options.h"

namespace {

constexpr const char* kSection = "User Options";
constexpr const char* kEmailTransport = "E-mail Transport";
constexpr const char* kSmtpServer = "SMTP Server";
constexpr const char* kDocumentUseSound = "Document Use Sound";
constexpr const char* kDocumentSoundPath = "Document Sound Path";
constexpr const char* kMessageUseSound = "Message Use Sound";
constexpr const char* kMessageSoundPath = "Message Sound Path";
constexpr const char* kChatUseSound = "Chat Use Sound";
constexpr const char* kChatSoundPath = "Chat Sound Path";

// The text is UTF-8 on the std::string side: toStdString encodes it here and fromStdString decodes
// it in WriteString. Both helpers must keep to the same encoding, or paths with non-ASCII letters
// change on their way through the profile.
std::string ReadString(const Profile& profile, const char* entry)
{
    return profile.GetProfileString(kSection, entry).toStdString();
}

void WriteString(Profile& profile, const char* entry, const std::string& value)
{
    profile.WriteProfileString(kSection, entry, QString::fromStdString(value));
}

} // namespace

// Overwrites every field of local_, so a value given to SetLocalItem and not yet saved is lost.
// The fields are assigned directly and changed_ is left alone, because loading is not an edit by
// the user.
void COptions::LoadLocalOptions()
{
    const Profile profile;
    local_.email_transport = profile.GetProfileInt(kSection, kEmailTransport, 0);
    local_.smtp_server = ReadString(profile, kSmtpServer);
    // The fallback 1 matches the default true in LocalItems. A stored 2 also reads as on, and the
    // next save writes it back as 1.
    local_.document_sound = profile.GetProfileInt(kSection, kDocumentUseSound, 1) != 0;
    local_.document_sound_path = ReadString(profile, kDocumentSoundPath);
    local_.message_sound = profile.GetProfileInt(kSection, kMessageUseSound, 1) != 0;
    local_.message_sound_path = ReadString(profile, kMessageSoundPath);
    local_.chat_sound = profile.GetProfileInt(kSection, kChatUseSound, 1) != 0;
    local_.chat_sound_path = ReadString(profile, kChatSoundPath);
}

// Writes all the values, changed or not, under the same entry constants that LoadLocalOptions
// reads. It leaves changed_ as it is, since that flag concerns the server.
void COptions::SaveLocalOptions() const
{
    Profile profile;
    profile.WriteProfileInt(kSection, kEmailTransport, local_.email_transport);
    WriteString(profile, kSmtpServer, local_.smtp_server);
    profile.WriteProfileInt(kSection, kDocumentUseSound, local_.document_sound ? 1 : 0);
    WriteString(profile, kDocumentSoundPath, local_.document_sound_path);
    profile.WriteProfileInt(kSection, kMessageUseSound, local_.message_sound ? 1 : 0);
    WriteString(profile, kMessageSoundPath, local_.message_sound_path);
    profile.WriteProfileInt(kSection, kChatUseSound, local_.chat_sound ? 1 : 0);
    WriteString(profile, kChatSoundPath, local_.chat_sound_path);
}
