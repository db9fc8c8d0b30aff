#pragma once
// The search form in the top row of the messages pane, as the pane drives
// it: the pane gives it its sizes and its controller, asks for its designed
// height, switches its layout and visibility, resets, enables and disables
// it. The form asks the pane back (MsgSearchFormHost) when its Advanced
// button toggles the layout, since the row's height is the pane's.
//
// MakeMsgSearchForm builds the form the program shows; until the search
// form is built a blank form of a fixed height stands in the row.
#include <memory>

class CMsgInterface;
class QWidget;

namespace vc::messages {

// What the pane does for its search form.
class MsgSearchFormHost
{
public:
    // visibility: 0 hide, 1 show, 2 keep, 3 toggle; layout: 0 basic,
    // 1 advanced, 2 keep, 3 toggle.
    virtual void ShowSearchForm(int visibility, int layout) = 0;

protected:
    ~MsgSearchFormHost() = default;
};

class MsgSearchForm
{
public:
    // The share of the designed height the basic layout shows.
    static constexpr double kBasicRatio = 0.5083;

    virtual ~MsgSearchForm() = default;

    // The form's widget, owned by the form object; the pane places it in
    // its row.
    virtual QWidget& Widget() = 0;
    // The height of the whole (advanced) form as it was designed; the pane
    // treats a height that is not positive as its own fault.
    virtual int DesignedHeight() const = 0;
    // Binds and fills the controls, once, when the pane is built.
    virtual void InitControls() = 0;
    // Both positive, else the program's own fault (fatal).
    virtual void SetSizes(int full_height, double basic_ratio) = 0;
    virtual void SetController(CMsgInterface* controller) = 0;
    virtual void SetHost(MsgSearchFormHost* host) = 0;
    virtual void SetAdvanced(bool advanced) = 0;
    virtual bool IsAdvanced() const = 0;
    // Every criterion back to its default; nothing without a controller.
    virtual void ResetForm() = 0;
    // Enabling applies the current layout again, so the advanced controls
    // stay disabled in the basic layout.
    virtual void EnableForm() = 0;
    virtual void DisableForm() = 0;
};

std::unique_ptr<MsgSearchForm> MakeMsgSearchForm(QWidget* parent);

} // namespace vc::messages
