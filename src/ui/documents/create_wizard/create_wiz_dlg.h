#pragma once
// The one wizard every new document passes: a new empty document, a new
// document folder, the import of files, of a directory or of the new files
// found in the work folder, and the receiving side of an inter-office copy.
// The caller fills a CreateWizInfo, runs the wizard modally and, on Finish
// (kIdWizFinish), reads the creation settings the pages completed. Cancel
// (2) or -2 (the session ended under it) means nothing is to be made.
//
// Two pages: the names page (or, for a new folder, the folder page), then
// the share page. For a new document the wizard makes the empty file (or the
// copy of the type's template) that becomes its first version.
//
// Fatal, for our own callers: a record that does not fit its mode (a new
// document with two or more files, an import without files, a directory
// import without a directory) and a mode outside 0 to 5.
#include "ui/components/popups/registered_popup.h"
#include "ui/components/resize/resize_property_sheet.h"

#include <QString>

#include <optional>

class CCreateWizPageFolder;
class CCreateWizPageNames;
class CCreateWizPageShare;
class CreateWizPage;
struct CreateWizInfo;

class CCreateWizDlg : public CResizePropertySheet, public RegisteredPropertySheet
{
    Q_OBJECT

public:
    explicit CCreateWizDlg(CreateWizInfo& info);
    ~CCreateWizDlg() override;

    // Makes the new document's file in the user's temporary folder.
    bool PrepareNewFile();
    // The first template matching the key (a file-name pattern), searched in
    // "templates" below each folder of $XDG_DATA_DIRS, then in the user's
    // Templates folder; names compare without case, the first in name order.
    static std::optional<QString> FindDefFile(const QString& key);
    void StorePlacement() const;

    // Null in the modes that do not show it.
    CCreateWizPageNames* NamesPage() const { return names_; }
    CCreateWizPageFolder* FolderPage() const { return folder_; }
    CCreateWizPageShare* SharePage() const { return share_; }

protected:
    void OnInitDialog() override;
    void OnCancel() override;
    void OnHelp() override;

private:
    void CheckRecord() const;
    QString ModeCaption() const;

    CreateWizInfo& info_;
    CCreateWizPageNames* names_ = nullptr;
    CCreateWizPageFolder* folder_ = nullptr;
    CCreateWizPageShare* share_ = nullptr;
};
