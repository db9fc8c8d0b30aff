#pragma once
// What the document prompts' tests share: the list of open pop-ups the
// prompts register with, a session that answers as values, the program's
// user's guide opened into a link recorder (for the Help buttons), scripted
// message boxes and modal windows, and a documents controller that answers
// which commands are enabled.
#include "support/ui/modal_script.h"
#include "support/ui/scripted_prompter.h"
#include "ui/components/hyperlink/help_pages_folder.h"
#include "ui/components/hyperlink/link_recorder.h"
#include "ui/components/hyperlink/users_guide.h"
#include "ui/components/popups/popup_registry.h"
#include "ui/components/session_ports/central_interface.h"
#include "ui/documents/prompts/document_command_query.h"
#include "ui/documents/prompts/document_prompt.h"

#include <QAbstractButton>
#include <QLabel>
#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace vc::test {

class FakeDocumentCommands : public DocumentCommandQuery
{
public:
    explicit FakeDocumentCommands(std::set<int> enabled = {kEditCommandCode, kViewCommandCode})
        : enabled_(std::move(enabled))
    {}
    bool IsCommandEnabledForDocument(std::int64_t object_id, int command_code) override
    {
        asked_.emplace_back(object_id, command_code);
        return enabled_.count(command_code) != 0;
    }
    const std::vector<std::pair<std::int64_t, int>>& asked() const { return asked_; }

private:
    std::set<int> enabled_;
    std::vector<std::pair<std::int64_t, int>> asked_;
};

// The button whose text, without '&' marks, is the text; null when none.
QAbstractButton* ButtonWithText(const QWidget* window, const QString& text);
// The prompt's n-th text line, or "<none>".
std::string PromptText(const QWidget* window, int index);

class PromptTest : public ::testing::Test
{
protected:
    PromptTest() { central.SetSessionState(true, true, false); }

    COptions& options() { return central.GetUserOptions(); }

    PopupRegistry registry;
    ScopedPopupRegistry installed{registry};
    StandInCentralInterface central;
    LinkRecorder links;
    HelpPagesFolder help;
    UsersGuide guide{QStringLiteral("https://example.org/guide.pdf"), help.path(), &links};
    ScopedUsersGuide installed_guide{guide};
    ScriptedPrompter prompter;
    ModalScript modal;
};

} // namespace vc::test
