#pragma once
// The search row's stand-in while the messages have no search form: a blank
// widget of a fixed designed height that does what the pane asks (sizes,
// layout, enabling) and searches nothing.
#include "ui/messages/pane/msg_search_form.h"

#include <QPointer>
#include <QWidget>

namespace vc::messages {

class BlankMsgSearchForm final : public MsgSearchForm
{
public:
    static constexpr int kDesignedHeight = 120;

    explicit BlankMsgSearchForm(QWidget* parent);
    ~BlankMsgSearchForm() override;

    QWidget& Widget() override { return *widget_; }
    int DesignedHeight() const override { return kDesignedHeight; }
    void InitControls() override {}
    void SetSizes(int full_height, double basic_ratio) override;
    void SetController(CMsgInterface* controller) override { controller_ = controller; }
    void SetHost(MsgSearchFormHost* host) override { host_ = host; }
    void SetAdvanced(bool advanced) override { advanced_ = advanced; }
    bool IsAdvanced() const override { return advanced_; }
    void ResetForm() override {}
    void EnableForm() override { widget_->setEnabled(true); }
    void DisableForm() override { widget_->setEnabled(false); }

    int FullHeight() const { return full_height_; }
    double BasicRatio() const { return basic_ratio_; }
    CMsgInterface* Controller() const { return controller_; }
    MsgSearchFormHost* Host() const { return host_; }

private:
    // Owned here, and also a child of the parent given (the pane's row):
    // whichever goes first takes it along safely.
    QPointer<QWidget> widget_;
    int full_height_ = 0;
    double basic_ratio_ = 0.0;
    bool advanced_ = false;
    CMsgInterface* controller_ = nullptr;
    MsgSearchFormHost* host_ = nullptr;
};

} // namespace vc::messages
