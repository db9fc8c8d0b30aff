#pragma once
// The rich text field of the chat panes (the transcript and the compose
// field): the program's secure rich edit whose text keeps off its left and
// right edges, 5 pixels each, once the field is wider than 20 and 30 pixels.
#include "ui/components/rich_edit/secure_rich_edit.h"

class ChatTextField : public CSecureRichEditCtrl
{
public:
    static constexpr int kInset = 5;

    explicit ChatTextField(QWidget* parent = nullptr) : CSecureRichEditCtrl(parent) {}

    int LeftInset() const { return viewportMargins().left(); }
    int RightInset() const { return viewportMargins().right(); }

protected:
    void resizeEvent(QResizeEvent* event) override
    {
        const int width = this->width();
        setViewportMargins(width > 20 ? kInset : 0, 0, width > 30 ? kInset : 0, 0);
        CSecureRichEditCtrl::resizeEvent(event);
    }
};
