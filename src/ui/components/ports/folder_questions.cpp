/*
 * Turns folder questions into prompts. Both calls first check the thread; on another one, or
 * without an application object, they log the text and return. Otherwise the owner is looked up
 * anew for each prompt. The scope class keeps the prompter it displaced, so nested scopes must end
 * in reverse order.
 */
#include "ui/components/ports/folder_questions.h"

#include "engine/foundation/diagnostics/vellumcrest_trace_log.h"
#include "ui/components/ports/prompter.h"

#include <QApplication>
#include <QThread>

namespace {

bool OnUserInterfaceThread()
{
    // The null test comes first because the comparison calls thread() on the application object.
    return QCoreApplication::instance() != nullptr &&
           QThread::currentThread() == QCoreApplication::instance()->thread();
}

} // namespace

PrompterFolderQuestions::PrompterFolderQuestions(Prompter& prompter, QWidget* owner)
    : prompter_(prompter), owner_(owner)
{}

QWidget* PrompterFolderQuestions::Owner() const
{
    if (owner_ != nullptr)
        return owner_;
    if (QWidget* modal = QApplication::activeModalWidget())
        return modal;
    return QApplication::activeWindow();
}

bool PrompterFolderQuestions::ask_yes_no(const std::string& text, const std::string& caption)
{
    if (!OnUserInterfaceThread()) {
        LogMessageFormat("Folder question answered No off the user-interface thread: %s", text.c_str());
        return false;
    }
    // Any answer other than Yes counts as No, so a closed box never agrees to the question.
    return prompter_.Prompt(Owner(), QString::fromStdString(text), QString::fromStdString(caption),
                            PromptIcon::Warning, PromptButtons::YesNo) == PromptAnswer::Yes;
}

void PrompterFolderQuestions::show_warning(const std::string& text, const std::string& caption)
{
    if (!OnUserInterfaceThread()) {
        LogMessageFormat("Folder warning not shown off the user-interface thread: %s", text.c_str());
        return;
    }
    prompter_.Prompt(Owner(), QString::fromStdString(text), QString::fromStdString(caption),
                     PromptIcon::Warning, PromptButtons::Ok);
}

ScopedFolderPrompter::ScopedFolderPrompter(FolderPrompter& prompter) : previous_(SetFolderPrompter(&prompter))
{}

ScopedFolderPrompter::~ScopedFolderPrompter()
{
    SetFolderPrompter(previous_);
}
