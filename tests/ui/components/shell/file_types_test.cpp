// File type names (cached when found), new-file templates from the templates
// folder, special folders, the file dialog's filters, and the plain F1 test.
#include "support/temp_dir.h"
#include "support/ui/modal_script.h"
#include "support/ui/scoped_environment.h"
#include "ui/components/shell/f1_key.h"
#include "ui/components/shell/file_chooser.h"
#include "ui/components/shell/file_types.h"

#include <QDir>
#include <QFileDialog>
#include <QKeyEvent>
#include <QLineEdit>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace {

using vc::test::ModalScript;
using vc::test::TempDir;

// Exercises file type names and their cache, the descriptions and dialog filters made from them,
// the open and save dialogs, new-file templates, special folders and the plain F1 check. Where a
// test needs fixed answers it passes its own lookup; otherwise the names come from the MIME
// database. The dialog tests queue their steps in a ModalScript before the call, because the call
// returns only once its dialog has closed. Tests that depend on the home or configuration folder
// set the environment variable for their own duration.
TEST(FileTypeNames, TakeTheExtensionWithOrWithoutItsDotAndCacheOnlyWhatWasFound)
{
    // Records each extension that reaches the lookup, which shows what the cache answered by
    // itself.
    QStringList asked;
    FileTypeNames names([&](const QString& extension, QString& name) {
        asked.push_back(extension);
        if (extension != ".pdf")
            return false;
        name = "PDF document";
        return true;
    });
    QString name;
    EXPECT_TRUE(names.Get("pdf", name));
    EXPECT_EQ(name, "PDF document");
    // Cleared so that the second answer has to be written by the cached entry and is not left over
    // from the first.
    name.clear();
    EXPECT_TRUE(names.Get(".pdf", name));
    EXPECT_EQ(name, "PDF document");
    EXPECT_FALSE(names.Get("zzq", name));
    EXPECT_FALSE(names.Get(".zzq", name));
    EXPECT_FALSE(names.Get("", name));
    // Five calls make three lookups. "pdf" is asked as ".pdf", and the second call for it is
    // answered from the cache. "zzq" and ".zzq" are both asked, because a miss is not kept. The
    // empty extension never reaches the lookup.
    EXPECT_EQ(asked, (QStringList{".pdf", ".zzq", ".zzq"}));
}

TEST(GetFileTypeName, NamesTypesFromTheMimeDatabase)
{
    QString with_dot;
    QString without_dot;
    ASSERT_TRUE(GetFileTypeName(".pdf", with_dot));
    ASSERT_TRUE(GetFileTypeName("pdf", without_dot));
    EXPECT_EQ(with_dot, without_dot);
    // The full wording belongs to the installed MIME database, so only this part of it is checked.
    EXPECT_TRUE(with_dot.contains("PDF"));
    // A failed lookup must leave the caller's string as it was.
    QString unknown = "unchanged";
    EXPECT_FALSE(GetFileTypeName("no-such-type-zzq", unknown));
    EXPECT_EQ(unknown, "unchanged");
}

TEST(FileTypeDescription, NamesTheTypeOrElseTheExtension)
{
    TempDir dir;
    struct Case
    {
        const char* name;
        const char* content;
        QString expected; // the description's end: the type's name after its comment, or all of it
    };
    const Case cases[] = {
        {"report.pdf", "%PDF-1.4\n%%EOF\n", "(application/pdf)"},
        {"notes.txt", "plain words\n", "(text/plain)"},
        {"data.zzq", "\x01\x02\x03\x04", "\".zzq\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::filesystem::path path = dir / c.name;
        std::ofstream(path, std::ios::binary) << c.content;
        const QString description = FileTypeDescription(QString::fromStdString(path.string()));
        EXPECT_TRUE(description.endsWith(c.expected)) << description.toStdString();
        // A bracket at the start of the expected end marks a known type. One is added for the
        // space before the bracket, so "(text/plain)" with its 12 characters needs a description
        // of at least 14. For an unknown type the quoted extension is the whole description.
        if (c.expected.startsWith('('))
            EXPECT_GT(description.size(), c.expected.size() + 1) << "a comment before the type's name";
        else
            EXPECT_EQ(description, c.expected);
    }
}

TEST(FileFilters, OnePerExtensionInTheCallersOrder)
{
    // Knows only ".doc", so the other extensions show the fallbacks: "exe" still gets a name of
    // its own, while "zzq" is left with just its pattern in brackets. A name that was found gets a
    // plural "s".
    const TypeNameLookup names = [](const QString& extension, QString& name) {
        if (extension != ".doc")
            return false;
        name = "Word document";
        return true;
    };
    const std::vector<FileFilter> filters = BuildFileFilters({"doc", "*", "exe", "zzq"}, names);
    // Must stop the test on failure, since the loop below indexes expected by the size of filters.
    ASSERT_EQ(filters.size(), 4u);
    const FileFilter expected[] = {
        {"Word documents (*.doc)", "*.doc"},
        {"All Files (*.*)", "*"},
        {"Executable files (*.exe)", "*.exe"},
        {"(*.zzq)", "*.zzq"},
    };
    for (std::size_t i = 0; i < filters.size(); ++i) {
        EXPECT_EQ(filters[i].description, expected[i].description) << i;
        EXPECT_EQ(filters[i].pattern, expected[i].pattern) << i;
    }
    // The dialog matches what the pattern says.
    EXPECT_EQ(FileDialogNameFilters(filters), (QStringList{"Word documents (*.doc)", "All Files (*)",
                                                           "Executable files (*.exe)", "(*.zzq)"}));

    // Without extensions there is still one filter, so the dialog is never left with an empty
    // list.
    const std::vector<FileFilter> none = BuildFileFilters({}, names);
    ASSERT_EQ(none.size(), 1u);
    EXPECT_EQ(none[0].description, "All Files (*.*)");
    EXPECT_EQ(none[0].pattern, "*");
}

TEST(GetOpenPathFilenames, ReturnsEveryChosenPath)
{
    TempDir dir;
    for (const char* name : {"a.txt", "b.txt"})
        std::ofstream(dir / name) << "x";
    const QString folder = QString::fromStdString(dir.path().string());
    ModalScript script;
    script.Expect("Add files").Run([&](QWidget* modal) {
        auto* dialog = qobject_cast<QFileDialog*>(modal);
        ASSERT_NE(dialog, nullptr);
        dialog->setDirectory(folder);
        // Several files are typed as quoted names with a space between them, and are taken
        // relative to the directory set above. The field is looked up by the object name it has in
        // Qt's own dialog, so a native dialog would not have it.
        dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->setText("\"a.txt\" \"b.txt\"");
        // QFileDialog declares accept() protected while QDialog has it public, hence the cast. The
        // call is virtual, so the file dialog's own checks still run.
        static_cast<QDialog*>(dialog)->accept();
    });
    QStringList paths;
    ASSERT_TRUE(GetOpenPathFilenames({}, paths, "Add files", nullptr));
    paths.sort();
    EXPECT_EQ(paths, (QStringList{folder + "/a.txt", folder + "/b.txt"}));
}

// Typing a name and confirming: saving over an existing file asks first, and
// opening a file that does not exist is answered with Qt's warning; the
// dialog stays open either way until the answer lets it close.
TEST(GetPathFilename, SaveAsksBeforeReplacingAndOpenTakesExistingFilesOnly)
{
    TempDir dir;
    std::ofstream(dir / "taken.txt") << "x";
    const QString folder = QString::fromStdString(dir.path().string());
    struct Case
    {
        const char* what;
        bool save;
        QString typed;
        QString answer; // to the message box
        bool chosen;
    };
    const Case cases[] = {
        {"save over a file, replace", true, "taken.txt", "Yes", true},
        {"save over a file, keep", true, "taken.txt", "No", false},
        {"open a missing file", false, "missing.txt", "OK", false},
    };
    for (const Case& c : cases) {
        ModalScript script;
        script.Expect("Choose").Run([&](QWidget* modal) {
            auto* dialog = qobject_cast<QFileDialog*>(modal);
            ASSERT_NE(dialog, nullptr);
            dialog->setDirectory(folder);
            dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->setText(c.typed);
            // Does not return until the message box has been answered. With "Yes" the dialog is
            // closed by then; with "No" or "OK" it is still open and has to be rejected, or
            // GetPathFilename would never return.
            static_cast<QDialog*>(dialog)->accept();
            // Still open when the answer kept it so.
            if (dialog->isVisible())
                static_cast<QDialog*>(dialog)->reject();
        });
        // Meant for the message box, which opens while the step above is still inside accept(); it
        // must therefore be queued before the call.
        script.Expect().Press(c.answer);
        QString path;
        EXPECT_EQ(GetPathFilename(path, "Choose", {"txt"}, c.save, nullptr), c.chosen) << c.what;
        if (c.chosen) {
            EXPECT_EQ(path, folder + "/" + c.typed) << c.what;
        }
    }
}

// A file dialog given no folder starts where that purpose's dialog (its
// title) was last confirmed, else in the home folder; never in the process's
// working folder, which says nothing about where the person keeps files.
TEST(GetPathFilename, StartsInTheFolderLastUsedForItsPurposeElseTheHomeFolder)
{
    TempDir dir;
    for (const char* folder : {"home", "work", "kept", "gone"})
        std::filesystem::create_directory(dir / folder);
    const auto path_of = [&](const char* name) { return QString::fromStdString((dir / name).string()); };
    const vc::test::ScopedEnvironmentVariable home("HOME", path_of("home").toUtf8());
    const QString working = QDir::currentPath();
    // No case expects "work", so a dialog that fell back to the working folder would fail the
    // check.
    ASSERT_TRUE(QDir::setCurrent(path_of("work")));
    struct Case
    {
        // The remembered folder is kept per title, so the two titles must not affect each other.
        const char* title;
        const char* confirm_in; // the folder the dialog is confirmed in; none: cancelled
        const char* starts_in;
    };
    // The cases are one sequence. The first starts at home and is confirmed in "kept"; the second
    // starts there, and its cancel changes nothing. The third has a new title, so it starts at
    // home again and is confirmed in "gone". The fourth still finds "kept", and the fifth falls
    // back to home.
    const Case cases[] = {
        {"Save the list", "kept", "home"},  {"Save the list", nullptr, "kept"}, {"Export it", "gone", "home"},
        {"Save the list", nullptr, "kept"}, {"Export it", nullptr, "home"}, // "gone" was removed
    };
    int step = 0;
    for (const Case& c : cases) {
        // True just before the fourth case: "gone" has been remembered by then, and the fifth case
        // needs it missing.
        if (step++ == 3)
            std::filesystem::remove(dir / "gone");
        ModalScript script;
        script.Expect(c.title).Run([&](QWidget* modal) {
            auto* dialog = qobject_cast<QFileDialog*>(modal);
            ASSERT_NE(dialog, nullptr);
            EXPECT_EQ(dialog->directory().absolutePath().toStdString(), path_of(c.starts_in).toStdString())
                << c.title << " " << step;
            if (c.confirm_in == nullptr) {
                static_cast<QDialog*>(dialog)->reject();
                return;
            }
            dialog->setDirectory(path_of(c.confirm_in));
            dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->setText("list.txt");
            static_cast<QDialog*>(dialog)->accept();
        });
        // A bare file name carries no folder, which leaves the choice of the starting folder to
        // the function.
        QString path = QStringLiteral("list.txt");
        EXPECT_EQ(GetPathFilename(path, c.title, {"txt"}, true, nullptr), c.confirm_in != nullptr) << step;
    }
    // The working folder belongs to the whole process, and "work" is removed together with dir, so
    // it is put back first.
    QDir::setCurrent(working);
}

TEST(GetShellNewInfo, TheTemplateIsAFileOfThatTypeInTheTemplatesFolder)
{
    TempDir config;
    TempDir templates;
    std::ofstream(templates / "Empty Document.pdf") << "%PDF-1.4\n";
    // The templates folder is read from this file, found through XDG_CONFIG_HOME, so the result
    // does not depend on the account that runs the test.
    std::ofstream(config / "user-dirs.dirs") << "XDG_TEMPLATES_DIR=\"" << templates.path().string() << "\"\n";
    const vc::test::ScopedEnvironmentVariable config_home("XDG_CONFIG_HOME",
                                                          QByteArray::fromStdString(config.path().string()));

    QString folder;
    EXPECT_TRUE(GetSpecialFolderPath(kSpecialFolderTemplates, folder));
    EXPECT_EQ(folder, QString::fromStdString(templates.path().string()));
    QString name;
    QString file;
    EXPECT_TRUE(GetShellNewInfo("pdf", name, file));
    EXPECT_TRUE(name.contains("PDF"));
    EXPECT_EQ(file, QString::fromStdString((templates / "Empty Document.pdf").string()));
    bool found = false;
    QString none = "unchanged";
    // The folder holds only a PDF, so there is no template for this type and the caller's string
    // stays as it was.
    EXPECT_FALSE(GetShellNewTemplate(".txt", found, none));
    EXPECT_FALSE(found);
    EXPECT_EQ(none, "unchanged");
}

TEST(GetSpecialFolderPath, KnowsDocumentsDesktopApplicationDataAndTemplatesOnly)
{
    QString path;
    for (const int id : {kSpecialFolderDocuments, kSpecialFolderDesktop, kSpecialFolderApplicationData}) {
        EXPECT_TRUE(GetSpecialFolderPath(id, path)) << id;
        EXPECT_FALSE(path.isEmpty()) << id;
    }
    // path still holds the last folder from the loop, so an unknown id has to clear it. This
    // differs from GetFileTypeName, which leaves its string alone on failure.
    EXPECT_FALSE(GetSpecialFolderPath(0x26, path));
    EXPECT_TRUE(path.isEmpty());
}

TEST(IsPlainF1KeyDown, OnlyTheFirstPressWithoutShiftCtrlOrAlt)
{
    struct Case
    {
        QEvent::Type type;
        int key;
        Qt::KeyboardModifiers modifiers;
        // Set on the presses that the keyboard repeats while a key is held down.
        bool repeat;
        bool plain;
    };
    // Each later row changes one thing in the first. The keypad flag is the one change that still
    // counts as plain, as it tells where the key sits and not that another key is held.
    const Case cases[] = {
        {QEvent::KeyPress, Qt::Key_F1, Qt::NoModifier, false, true},
        {QEvent::KeyPress, Qt::Key_F1, Qt::KeypadModifier, false, true},
        {QEvent::KeyPress, Qt::Key_F1, Qt::NoModifier, true, false},
        {QEvent::KeyPress, Qt::Key_F1, Qt::ShiftModifier, false, false},
        {QEvent::KeyPress, Qt::Key_F1, Qt::ControlModifier, false, false},
        {QEvent::KeyPress, Qt::Key_F1, Qt::AltModifier, false, false},
        {QEvent::KeyRelease, Qt::Key_F1, Qt::NoModifier, false, false},
        {QEvent::KeyPress, Qt::Key_F2, Qt::NoModifier, false, false},
    };
    for (const Case& c : cases) {
        const QKeyEvent event(c.type, c.key, c.modifiers, QString(), c.repeat);
        EXPECT_EQ(IsPlainF1KeyDown(event), c.plain) << c.key << " " << c.modifiers.toInt() << " " << c.repeat;
    }
}

} // namespace
