/*
 * Keeps one global pointer to the current guide and wires Help buttons to it. Each scope saves the
 * previous pointer and puts it back, so scopes must end in reverse order and a guide must outlive
 * its scope.
 */
#include "ui/documents/prompts/prompt_help.h"

#include <QPushButton>

namespace {

const PromptGuide* g_prompt_guide = nullptr;

} // namespace

const PromptGuide* InstalledPromptGuide()
{
    return g_prompt_guide;
}

ScopedPromptGuide::ScopedPromptGuide(const PromptGuide& guide) : previous_(g_prompt_guide)
{
    g_prompt_guide = &guide;
}

ScopedPromptGuide::~ScopedPromptGuide()
{
    g_prompt_guide = previous_;
}

void ConnectPromptHelpButton(QPushButton& button)
{
    const PromptGuide* guide = InstalledPromptGuide();
    // Decided once, when connecting: a guide installed later does not enable the button.
    button.setEnabled(guide != nullptr && guide->HasGuide());
    QObject::connect(&button, &QPushButton::clicked, &button, [&button] {
        // Asked again at the click: the guide may have gone with its scope.
        if (const PromptGuide* current = InstalledPromptGuide(); current != nullptr && current->HasGuide())
            current->OpenGuide(button.window());
    });
}
