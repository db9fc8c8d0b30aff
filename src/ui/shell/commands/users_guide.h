#pragma once
// The online user's guide, whose address is a setting of the build: the Help
// menu's User's Guide opens it, and so do the document prompts' Help buttons
// while it is installed as their guide. Without an address there is no guide
// (the menu item does nothing, the buttons are disabled).
#include "ui/documents/prompts/prompt_help.h"

#include <QString>

class NativeAppLauncher;

namespace vc::shell {

class UsersGuide final : public PromptGuide
{
public:
    UsersGuide(NativeAppLauncher& launcher, QString address);

    bool HasGuide() const override { return !address_.isEmpty(); }
    // Hands the address to the desktop's browser; nothing without one.
    void OpenGuide(QWidget* parent) const override;

private:
    NativeAppLauncher& launcher_;
    QString address_;
};

} // namespace vc::shell
