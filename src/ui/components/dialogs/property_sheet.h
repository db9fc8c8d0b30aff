#pragma once
// A dialog of tabbed pages with the buttons OK, Cancel, Apply and Help (Help
// hidden unless asked for). The tab widget (control id kIdTabControl) holds
// the pages and keeps them at its own page area; the buttons carry their
// standard control ids. The layout is made when the sheet opens: the page
// area fits the largest page design, the buttons sit right-aligned below.
#include "ui/components/dialogs/dialog.h"

#include <vector>

class PropertyPage;
class QPushButton;
class QTabWidget;

class PropertySheet : public Dialog
{
    Q_OBJECT

public:
    PropertySheet(const QString& caption, QWidget* parent = nullptr, int start_page = 0);

    // The sheet takes the page as its child.
    void AddPage(PropertyPage* page);
    int GetPageCount() const;
    PropertyPage* GetPage(int index) const;
    QTabWidget* GetTabControl() const { return tabs_; }
    void ShowHelpButton(bool show);

protected:
    void OnInitDialog() override;
    virtual void OnApply() {}
    virtual void OnHelp() {}

private:
    void LayOut();

    QTabWidget* tabs_;
    std::vector<QPushButton*> buttons_;
    int start_page_;
};
