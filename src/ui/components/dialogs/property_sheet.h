#pragma once
// A dialog of tabbed pages with the buttons OK, Cancel, Apply and Help (Help
// hidden unless asked for). The tab widget (control id kIdTabControl) holds
// the pages and keeps them at its own page area; the buttons carry their
// standard control ids. The layout is made when the sheet opens: the page
// area fits the largest page design, the buttons sit right-aligned below.
//
// Every page becoming current, from the opening on, is prepared (once) and
// gets OnSetActive; the page being left is asked OnKillActive first, and a
// refusal keeps it current (a tab click that the tab widget has already
// followed is turned back). OK asks the current page OnKillActive, then
// hands OnOK to every prepared page, then ends the sheet.
//
// In wizard mode (SetWizardMode before the sheet opens) the pages are stacked
// without tabs and shown one at a time; the buttons are Back, Next, Finish,
// Cancel and Help below a separator line, enabled by SetWizardButtons. Next
// and Back ask the current page first (OnWizardNext, OnWizardBack, then
// OnKillActive), Finish asks it too (OnWizardFinish) and then ends the sheet
// with kIdWizFinish. Enter presses Next, or Finish where Next is disabled.
#include "ui/components/dialogs/dialog.h"

#include <cstdint>
#include <vector>

class PropertyPage;
class QFrame;
class QPushButton;
class QTabWidget;

class PropertySheet : public Dialog
{
    Q_OBJECT

public:
    // SetWizardButtons flags.
    static constexpr std::uint32_t kWizBack = 0x1;
    static constexpr std::uint32_t kWizNext = 0x2;
    static constexpr std::uint32_t kWizFinish = 0x4;

    PropertySheet(const QString& caption, QWidget* parent = nullptr, int start_page = 0);

    // The sheet takes the page as its child.
    void AddPage(PropertyPage* page);
    int GetPageCount() const;
    PropertyPage* GetPage(int index) const;
    PropertyPage* GetActivePage() const;
    int GetActiveIndex() const;
    QTabWidget* GetTabControl() const { return tabs_; }
    void ShowHelpButton(bool show);

    // From OnInitDialog on: the pages are prepared as they are activated.
    bool IsOpened() const { return opened_; }

    void SetWizardMode();
    bool IsWizard() const { return wizard_; }
    void SetWizardButtons(std::uint32_t flags);
    // The wizard's navigation, as its buttons do it.
    void PressBack();
    void PressNext();
    void PressFinish();

protected:
    void OnInitDialog() override;
    void OnOK() override;
    virtual void OnApply() {}
    virtual void OnHelp() {}

private:
    QPushButton* AddButton(const char* text, int id);
    void LayOut();
    // The tab widget's current page changed (a tab, or a move of ours).
    void OnCurrentChanged(int index);
    // Moves to the page when the current one agrees to be left.
    void MoveTo(int index);
    // The page a wizard page's answer to Next (step 1) or Back (step -1)
    // leads to, or -1 to stay: 0 the neighbour, a positive answer the page
    // whose "template" property it names.
    int TargetOf(int answer, int step) const;
    void Activate(int index);

    QTabWidget* tabs_;
    std::vector<QPushButton*> buttons_;
    QFrame* separator_ = nullptr;
    int start_page_;
    bool wizard_ = false;
    bool opened_ = false;
    // The page that was last activated; -1 before the sheet opened.
    int active_index_ = -1;
    bool moving_ = false;
};
