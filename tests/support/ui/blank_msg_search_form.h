#pragma once
// A search form for the messages pane's tests: a blank widget of a fixed
// designed height that does what the pane asks (sizes, layout, enabling),
// remembers it, and searches nothing.
#include "ui/messages/pane/msg_search_form.h"

#include <QPointer>
#include <QWidget>

namespace vc::test {

class BlankMsgSearchForm final : public messages::MsgSearchForm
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
    void SetHost(messages::MsgSearchFormHost* host) override { host_ = host; }
    void SetAdvanced(bool advanced) override { advanced_ = advanced; }
    bool IsAdvanced() const override { return advanced_; }
    void ResetForm() override {}
    void EnableForm() override { widget_->setEnabled(true); }
    void DisableForm() override { widget_->setEnabled(false); }

    int FullHeight() const { return full_height_; }
    double BasicRatio() const { return basic_ratio_; }
    CMsgInterface* Controller() const { return controller_; }
    messages::MsgSearchFormHost* Host() const { return host_; }

private:
    // Owned here, and also a child of the parent given (the pane's row):
    // whichever goes first takes it along safely.
    QPointer<QWidget> widget_;
    int full_height_ = 0;
    double basic_ratio_ = 0.0;
    bool advanced_ = false;
    CMsgInterface* controller_ = nullptr;
    messages::MsgSearchFormHost* host_ = nullptr;
};

} // namespace vc::test
