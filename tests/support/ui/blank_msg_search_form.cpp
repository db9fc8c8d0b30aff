/*
 * Gives the blank form its widget and checks the sizes handed to it before keeping them.
 */
#include "support/ui/blank_msg_search_form.h"

#include "engine/foundation/diagnostics/vellumcrest_fatal_error.h"

namespace vc::test {

BlankMsgSearchForm::BlankMsgSearchForm(QWidget* parent) : widget_(new QWidget(parent))
{
    widget_->setObjectName(QStringLiteral("MessageSearchForm"));
    widget_->resize(widget_->width(), kDesignedHeight);
}

BlankMsgSearchForm::~BlankMsgSearchForm()
{
    // The QPointer reads null once a parent has deleted the widget, and deleting null does
    // nothing.
    delete widget_.data();
}

void BlankMsgSearchForm::SetSizes(int full_height, double basic_ratio)
{
    if (full_height <= 0 || basic_ratio <= 0.0)
        VC_FATAL("CMsgSearchView::GetSizes");
    full_height_ = full_height;
    basic_ratio_ = basic_ratio;
}

} // namespace vc::test
