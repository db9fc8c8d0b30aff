// Review probe: a hand-over package whose version sub-folder is a symbolic
// link to a folder outside the package. The package's names must not reach
// through it: nothing outside the package may be moved (and later wiped with
// the package).
#include "inter_office_package_fixtures.h"
#include "support/shell/fake_areas.h"
#include "support/ui/scripted_prompter.h"
#include "ui/documents/inter_office/inter_office_package_files.h"
#include "ui/shell/central/inter_office_handover.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace vc::test::review_probe_handover {
namespace {

class PackageListingArea : public FakeDocumentsArea
{
public:
    bool PackageFiles(const QString& folder, QStringList& relative_paths) override
    {
        return ListInterOfficePackageFiles(folder, relative_paths);
    }
    bool ReceiveInterOfficeCopy(const QString&) override { return true; }
};

void WriteProbeText(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

TEST(ReviewProbeHandover, AVersionFolderLinkedOutsideThePackageTakesNothingFromThere)
{
    QTemporaryDir package_folder;
    QTemporaryDir elsewhere;
    QTemporaryDir copy_root;
    ASSERT_TRUE(package_folder.isValid() && elsewhere.isValid() && copy_root.isValid());
    VellumcrestInterOfficeDocuments package;
    package.Add(MakeEntry({{InterOfficeVersionFileName(1), false, "v"}}));
    ASSERT_TRUE(package.StoreToFile(QFile::encodeName(package_folder.path()).toStdString()));
    // "00\00\00000001": the first "00" leads to a folder of the user's own.
    ASSERT_TRUE(QDir().mkpath(elsewhere.path() + "/00"));
    const QString outside = elsewhere.path() + "/00/00000001";
    WriteProbeText(outside, "the user's own file");
    ASSERT_TRUE(QFile::link(elsewhere.path(), package_folder.path() + "/00"));

    PackageListingArea documents;
    ScriptedPrompter prompter;
    vc::shell::InterOfficeHandoverPorts ports{documents, prompter};
    ports.own_pid = 1;
    int copies = 0;
    ports.make_copy_folder = [&] {
        const QString folder = copy_root.path() + QStringLiteral("/COPY%1/").arg(++copies);
        QDir().mkpath(folder);
        return folder;
    };
    ports.delete_folder = [](const QString& folder) { QDir(folder).removeRecursively(); };
    ports.secure_delete_file = [](const QString& file) { QFile::remove(file); };
    vc::shell::InterOfficeHandover receiver(std::move(ports));

    const bool accepted = receiver.AcceptInterOfficeCopy(QFile::encodeName(package_folder.path()));

    EXPECT_FALSE(accepted);
    EXPECT_TRUE(QFile::exists(outside)) << "the user's file outside the package was moved into the copy";
}

} // namespace
} // namespace vc::test::review_probe_handover
