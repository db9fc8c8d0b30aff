#pragma once
// The prompts' Help buttons open the program's user's guide, as the Help menu
// does. Whoever knows the guide (the program, or a test) installs a
// PromptGuide for a scope; with none installed, or one without a guide, the
// buttons are disabled. User-interface thread only.
class QPushButton;
class QWidget;

class PromptGuide
{
public:
    virtual ~PromptGuide() = default;
    // Whether there is a guide to open.
    virtual bool HasGuide() const = 0;
    // Opens it; the parent is the window whose Help was pressed.
    virtual void OpenGuide(QWidget* parent) const = 0;
};

// The guide the prompts open now, or null.
const PromptGuide* InstalledPromptGuide();

// Makes a guide the prompts' for its lifetime, restoring the previous one after.
class ScopedPromptGuide
{
public:
    explicit ScopedPromptGuide(const PromptGuide& guide);
    ~ScopedPromptGuide();
    ScopedPromptGuide(const ScopedPromptGuide&) = delete;
    ScopedPromptGuide& operator=(const ScopedPromptGuide&) = delete;

private:
    const PromptGuide* previous_;
};

// Enabled exactly when the installed guide has one; a click opens it over
// the button's window.
void ConnectPromptHelpButton(QPushButton& button);
