// The office program as the program tests run it: every way a provisioning
// or serve step can go wrong comes back with its reason (the command, how it
// ended and what it printed), never as a bare false.
#include "support/temp_dir.h"
#include "support/ui/office_program.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace vc::test {
namespace {

QString Folder(const std::filesystem::path& path)
{
    return QString::fromStdString(path.string());
}

struct FailingStep
{
    const char* name;
    // Runs the step on the store folder; false with the reason in error.
    std::function<bool(OfficeProgram&, const QString& store, QString& error)> run;
    // What the reason must name besides the command.
    QStringList named;
};

TEST(OfficeProgramSteps, EveryFailureSaysWhichCommandHowItEndedAndWhatItPrinted)
{
    const FailingStep steps[] = {
        {"init on a store that is there",
         [](OfficeProgram& office, const QString& store, QString& error) {
             return office.Init(store, "local", error) && office.Init(store, "local", error);
         },
         {"init", "exited with 1", "standard error: \"vellumcrest-office: "}},
        {"init with an office name the program refuses",
         [](OfficeProgram& office, const QString& store, QString& error) {
             return office.Init(store, "", error);
         },
         {"init", "exited with 2", "needs a value"}},
        {"add-user with no store",
         [](OfficeProgram& office, const QString& store, QString& error) {
             return !office.AddUser(store, "alice", {"--officer"}, error).isEmpty();
         },
         {"add-user", "alice", "exited with 1", "standard output: (nothing)"}},
        {"add-user of a name taken",
         [](OfficeProgram& office, const QString& store, QString& error) {
             return office.Init(store, "local", error) &&
                    !office.AddUser(store, "bob", {}, error).isEmpty() &&
                    !office.AddUser(store, "bob", {}, error).isEmpty();
         },
         {"no temporary pass phrase for bob", "exited with 1", "already taken"}},
        {"add-user with an option the program does not know",
         [](OfficeProgram& office, const QString& store, QString& error) {
             return office.Init(store, "local", error) &&
                    !office.AddUser(store, "carol", {"--manager"}, error).isEmpty();
         },
         {"--manager", "exited with 2", "unknown option"}},
        {"serve with no store",
         [](OfficeProgram& office, const QString& store, QString& error) {
             return office.Serve(store, error) != 0;
         },
         {"no address served", "serve", "exited with 1", "standard error: \"vellumcrest-office: "}},
    };
    for (const FailingStep& step : steps) {
        SCOPED_TRACE(step.name);
        const TempDir root;
        OfficeProgram office;
        QString error;
        EXPECT_FALSE(step.run(office, Folder(root / "office"), error));
        EXPECT_TRUE(error.contains(office.path())) << error.toStdString();
        for (const QString& part : step.named)
            EXPECT_TRUE(error.contains(part)) << part.toStdString() << " in: " << error.toStdString();
    }
}

TEST(OfficeProgramSteps, AProgramThatCannotStartSaysSo)
{
    const TempDir root;
    const QString missing = Folder(root / "missing-office");
    OfficeProgram office(missing);
    QString error;
    EXPECT_FALSE(office.Init(Folder(root / "office"), "local", error));
    EXPECT_TRUE(error.contains(missing)) << error.toStdString();
    EXPECT_TRUE(error.contains("did not start")) << error.toStdString();
    error.clear();
    EXPECT_EQ(office.Serve(Folder(root / "office"), error), 0);
    EXPECT_TRUE(error.contains("no address served")) << error.toStdString();
}

// A command that ends well but says nothing, as when its report was lost:
// the step still fails and says so, and add-user says whether the store
// holds the user.
TEST(OfficeProgramSteps, ACommandThatEndsWellButSaysNothingIsNoSuccess)
{
    const TempDir root;
    const OfficeProgram silent(QStringLiteral("/bin/true"));
    QString error;
    EXPECT_FALSE(silent.Init(Folder(root / "office"), "local", error));
    EXPECT_TRUE(error.contains("exited with 0; standard output: (nothing)")) << error.toStdString();
    error.clear();
    EXPECT_TRUE(silent.AddUser(Folder(root / "office"), "alice", {}, error).isEmpty());
    EXPECT_TRUE(error.contains("no temporary pass phrase for alice")) << error.toStdString();
    EXPECT_TRUE(error.contains("; then /bin/true list-users")) << error.toStdString();
}

} // namespace
} // namespace vc::test
