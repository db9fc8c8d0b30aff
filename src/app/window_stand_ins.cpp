#include "app/window_stand_ins.h"

namespace vc::app {

std::unique_ptr<shell::FilterStateData> PanelessHost::GetFilterStateData() const
{
    return std::make_unique<shell::FilterStateData>();
}

void PanelessHost::PostLogLine(const QString& text, const QStringList& details)
{
    if (log_line_)
        log_line_(text, details);
}

vc::Status UnavailableMailSender::Send(const shell::MailMessage& message)
{
    return vc::refuse("UnavailableMailSender::Send",
                      "no mail transport for the message \"" + message.subject.toStdString() + "\"");
}

} // namespace vc::app
