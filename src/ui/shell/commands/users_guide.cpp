/*
 * Opens the guide's address through the launcher, which is kept by reference and must outlive this
 * object; an empty address opens nothing.
 */
#include "ui/shell/commands/users_guide.h"

#include "ui/components/shell/native_app_launcher.h"

#include <QUrl>

#include <utility>

namespace vc::shell {

UsersGuide::UsersGuide(NativeAppLauncher& launcher, QString address)
    : launcher_(launcher), address_(std::move(address))
{}

void UsersGuide::OpenGuide(QWidget* /*parent*/) const
{
    if (HasGuide())
        launcher_.OpenWithDefault(QUrl(address_));
}

} // namespace vc::shell
