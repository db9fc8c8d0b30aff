#pragma once
// Files found in the work folder that may be new documents. Import (1) hands
// back the indexes of the ticked rows in row order (ChosenIndexes); Ignore
// (1181, only when allowed) asks first, since the caller then deletes the
// files; Cancel (2). Every row starts ticked. The placement and the list's
// column widths are restored when the prompt opens and stored when it ends
// by Import, Ignore or Cancel.
//
// The three lists run in parallel, one entry per file; lists of different
// lengths are the caller's broken invariant and fatal.
#include "ui/documents/prompts/document_prompt.h"

#include <QStringList>

#include <memory>
#include <vector>

class CSystemImageList;
class CszListCtrl;

class CDetectNewFilesDialog : public ResizableDocumentPrompt
{
public:
    CDetectNewFilesDialog(const QStringList& paths, const QStringList& names, const QStringList& folders,
                          bool allow_ignore, QWidget* parent);
    ~CDetectNewFilesDialog() override;

    const std::vector<int>& ChosenIndexes() const { return chosen_; }
    CszListCtrl& List() const { return *list_; }

protected:
    void OnInitDialog() override;
    void OnButton(int id) override;
    void OnCancel() override;

private:
    void TickAll(bool ticked);
    void SetInitialColumnWidths();
    void SaveLayout();

    QStringList paths_;
    QStringList names_;
    QStringList folders_;
    CszListCtrl* list_;
    std::unique_ptr<CSystemImageList> icons_;
    std::vector<int> chosen_;
};
