#pragma once
// One page of a property sheet. A page is designed at a fixed size (its size
// when the sheet takes it); the sheet makes its page area fit the largest
// design. OnInitDialog runs once, before the page is first activated or
// shown, when the sheet has already given it its place.
//
// The sheet tells a page of its life, in both modes: OnSetActive when it
// becomes current (prepared first), OnKillActive before it is left (false
// keeps it current) and, in tabbed mode, OnOK for every prepared page when
// OK is accepted. A page of a wizard sheet answers the navigation too:
// OnWizardNext and OnWizardBack answer kStayOnPage to keep the page,
// 0 moves to the neighbouring page and a positive answer to the page whose
// "template" property it names (after OnKillActive agrees);
// OnWizardFinish answers whether the sheet may end.
#include <QWidget>

class PropertySheet;

class PropertyPage : public QWidget
{
    Q_OBJECT

public:
    static constexpr int kStayOnPage = -1;

    PropertyPage(const QString& caption, QWidget* parent = nullptr);

    QString caption() const { return caption_; }
    QSize DesignedSize() const { return designed_size_; }
    void KeepDesignedSize() { designed_size_ = size(); }
    // The design grew with the page's controls to fit their texts.
    void SetDesignedSize(const QSize& size);
    QSize sizeHint() const override { return designed_size_; }
    bool initialised() const { return initialised_; }
    void EnsureInitialised();
    // The sheet that holds the page, or null before it was added to one.
    PropertySheet* Sheet() const;

    virtual bool OnSetActive() { return true; }
    virtual bool OnKillActive() { return true; }
    virtual void OnOK() {}
    virtual int OnWizardNext() { return 0; }
    virtual int OnWizardBack() { return 0; }
    virtual bool OnWizardFinish() { return true; }

protected:
    virtual void OnInitDialog() {}

    void showEvent(QShowEvent* event) override;

private:
    QString caption_;
    QSize designed_size_;
    bool initialised_ = false;
};
