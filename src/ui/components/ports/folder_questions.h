#pragma once
// The folder checks' questions ("The directory ... does not exist.  Create
// it?") and warnings, asked through the program's prompter: Yes and No with
// the warning icon, and OK. The application installs one for the whole
// program; a dialog that checks a folder may install its own for its scope,
// so that the question belongs to the dialog.
//
// The folder checks run on the user-interface thread; a question asked from
// any other thread cannot show a window and is answered No (logged), as it
// was before any prompter was installed.
#include "engine/foundation/utilities/vellumcrest_utilities_folders.h"

#include <functional>

class Prompter;
class QWidget;

class PrompterFolderQuestions final : public FolderPrompter
{
public:
    // The owner of the questions: given, or the active modal window, else the
    // active window.
    explicit PrompterFolderQuestions(Prompter& prompter, QWidget* owner = nullptr);

    bool ask_yes_no(const std::string& text, const std::string& caption) override;
    void show_warning(const std::string& text, const std::string& caption) override;

private:
    QWidget* Owner() const;

    Prompter& prompter_;
    QWidget* owner_;
};

// Installs the folder prompter for its lifetime, then puts back the one before.
class ScopedFolderPrompter
{
public:
    explicit ScopedFolderPrompter(FolderPrompter& prompter);
    ~ScopedFolderPrompter();
    ScopedFolderPrompter(const ScopedFolderPrompter&) = delete;
    ScopedFolderPrompter& operator=(const ScopedFolderPrompter&) = delete;

private:
    FolderPrompter* previous_;
};
