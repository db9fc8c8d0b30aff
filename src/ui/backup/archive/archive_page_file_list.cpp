/*
 * Collects the archive's file name and shows the documents that go into it. path_ is the one
 * record of the name: a browse goes through the save dialog into ChoosePath, which copies it to
 * the read-only field, and Next completes it before the build reads ChosenPath. file_paths_ is
 * fixed at construction, so the rows are filled just once.
 */
#include "ui/backup/archive/archive_page_file_list.h"

#include "ui/backup/archive/archive_wizard_ids.h"
#include "ui/components/balloon/balloon_help.h"
#include "ui/components/dialogs/control_ids.h"
#include "ui/components/images/vellumcrest_image_list.h"
#include "ui/components/shell/file_chooser.h"

#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QStyle>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace vc::backup {

namespace {

// Without a slash lastIndexOf gives -1, the start becomes 0 and the whole string is returned.
QString FileNameOf(const QString& path)
{
    return path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
}

} // namespace

// "/tmp/report.v2.docx" gives "report" and so "report.archive.exe". With no dot indexOf is -1, and
// left(-1) keeps the whole name.
QString ProposedArchiveName(const QString& first_document_path)
{
    const QString name = FileNameOf(first_document_path);
    return QString::fromLatin1(kArchiveNamePattern).arg(name.left(name.indexOf(QLatin1Char('.'))));
}

// A path can pass here twice, in the dialog and again on Next, so a second pass must change
// nothing: "a" becomes "a.exe" and stays so, while "a.EXE" becomes "a.EXE.exe".
QString CompletedArchiveName(const QString& typed)
{
    if (typed.endsWith(QStringLiteral(".exe"), Qt::CaseSensitive))
        return typed;
    return typed + QStringLiteral(".exe");
}

CArchivePageFileList::CArchivePageFileList(const QStringList& file_paths, QWidget* parent)
    : ArchiveWizardPage(kArchiveFileListTemplate, kArchiveFileListImage, parent), file_paths_(file_paths),
      name_(new QLineEdit(this)), documents_(new QTreeWidget(this)),
      browse_(new QPushButton(QString::fromLatin1(kArchiveBrowseButton), this))
{
    SetControlId(name_, kIdArchiveName);
    SetControlId(documents_, kIdArchiveDocuments);
    SetControlId(browse_, kIdArchiveBrowse);
    name_->setReadOnly(true);
    browse_->setAutoDefault(false);
    connect(browse_, &QPushButton::clicked, this, &CArchivePageFileList::OnBrowse);

    auto* intro = new QLabel(QString::fromLatin1(kArchiveIntroText), this);
    intro->setWordWrap(true);
    Column().addWidget(intro);
    Column().addWidget(new QLabel(QString::fromLatin1(kArchiveNameLabel), this));
    auto* name_row = new QHBoxLayout;
    name_row->addWidget(name_, 1);
    name_row->addWidget(browse_);
    Column().addLayout(name_row);
    Column().addWidget(new QLabel(QString::fromLatin1(kArchiveDocumentsLabel), this));
    Column().addWidget(documents_, 1);

    documents_->setColumnCount(1);
    documents_->setHeaderLabels({QString::fromLatin1(kArchiveDocumentColumn)});
    documents_->setRootIsDecorated(false);
    // A stretched last section would override the width that showEvent gives the only column.
    documents_->header()->setStretchLastSection(false);
    VellumcrestImageList icons(0);
    for (const QString& path : file_paths_) {
        const QString name = FileNameOf(path);
        auto* row = new QTreeWidgetItem(documents_, {name});
        const QPixmap icon = icons.Image(icons.GetFileIconIndex(name, true, false));
        if (!icon.isNull())
            row->setIcon(0, QIcon(icon));
    }
}

// The column takes the viewport less one scroll bar, so 300 and 16 give 284; a viewport narrower
// than the scroll bar gives 0 instead of a negative width.
void CArchivePageFileList::showEvent(QShowEvent* event)
{
    ArchiveWizardPage::showEvent(event);
    const int scroll_bar = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, documents_);
    documents_->setColumnWidth(0, std::max(0, documents_->viewport()->width() - scroll_bar));
}

// The queued call lets the wizard finish opening the page before the save dialog starts; a direct
// call would block inside the page change.
void CArchivePageFileList::initializePage()
{
    // Only Next: the first page has no Back, and Next stays enabled so that an
    // empty name is refused with its balloon.
    if (path_.isEmpty())
        QMetaObject::invokeMethod(this, &CArchivePageFileList::OnBrowse, Qt::QueuedConnection);
}

// Works on a local copy, so a cancelled dialog leaves the earlier choice as it was.
void CArchivePageFileList::OnBrowse()
{
    QString path = path_;
    if (path.isEmpty() && !file_paths_.isEmpty())
        path = ProposedArchiveName(file_paths_.front());
    // ".exe" is added in the dialog, before it asks about replacing a file.
    if (GetCompletedSavePathFilename(path, QString::fromLatin1(kArchiveChooserTitle),
                                     {QStringLiteral("exe"), QStringLiteral("*")}, &CompletedArchiveName,
                                     this))
        ChoosePath(path);
    name_->setFocus();
}

void CArchivePageFileList::ChoosePath(const QString& path)
{
    path_ = path;
    name_->setText(path_);
}

// The empty check must come first, since completing an empty name would give ".exe" and pass.
bool CArchivePageFileList::validatePage()
{
    if (path_.isEmpty()) {
        refusal_ = QString::fromLatin1(kArchiveNameEmptyText);
        name_->setFocus();
        ShowBalloonAtControl(name_, QString::fromLatin1(kArchiveNameTitle), refusal_, this);
        return false;
    }
    path_ = CompletedArchiveName(path_);
    name_->setText(path_);
    return true;
}

} // namespace vc::backup
