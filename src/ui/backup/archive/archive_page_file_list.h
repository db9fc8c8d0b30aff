#pragma once
// The archive wizard's first page: the documents that go into the archive,
// one row each with its file type's icon, and the archive's file name, which
// only the save dialog of "&Browse..." fills (the field is read-only). The
// dialog opens by itself while the name is empty. Next refuses an empty name
// with a balloon at the field and gives the name the ending ".exe" unless it
// ends with exactly that.
#include "ui/backup/archive/archive_wizard_page.h"

#include <QString>
#include <QStringList>

class QLineEdit;
class QPushButton;
class QTreeWidget;

namespace vc::backup {

// "%s.archive.exe" over the first document's file name, cut at its first dot.
QString ProposedArchiveName(const QString& first_document_path);
// The name as the archive is written: ".exe" appended unless it ends so
// (the letter case counts).
QString CompletedArchiveName(const QString& typed);

class CArchivePageFileList final : public ArchiveWizardPage
{
    Q_OBJECT

public:
    explicit CArchivePageFileList(const QStringList& file_paths, QWidget* parent = nullptr);

    void initializePage() override;
    bool validatePage() override;

    // The chosen path, completed by Next.
    const QString& ChosenPath() const { return path_; }
    // What a confirmed save dialog does.
    void ChoosePath(const QString& path);
    void OnBrowse();

    QTreeWidget& Documents() const { return *documents_; }
    QLineEdit& NameEdit() const { return *name_; }
    // The last refusal's balloon text (empty before any).
    const QString& LastRefusal() const { return refusal_; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    const QStringList file_paths_;
    QString path_;
    QString refusal_;
    QLineEdit* name_;
    QTreeWidget* documents_;
    QPushButton* browse_;
};

} // namespace vc::backup
