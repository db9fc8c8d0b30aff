// The list style and the library's options, and creating the list's window.
#include "ui/components/dialogs/control_ids.h"
#include "ui/components/treelist/sec_list_base.h"

#include <QFrame>
#include <QHeaderView>
#include <QLayout>
#include <QVariant>

void SECListBaseC::ApplyStyleToView()
{
    // The header needs both its own switch and the report type; other types do not show it.
    header()->setVisible(IsHeaderShown() && (list_style_ & LVS_TYPEMASK) == LVS_REPORT);
    const Qt::ScrollBarPolicy policy =
        HasStyle(LVS_NOSCROLL) ? Qt::ScrollBarAlwaysOff : Qt::ScrollBarAsNeeded;
    setHorizontalScrollBarPolicy(policy);
    setVerticalScrollBarPolicy(policy);
    setWordWrap(IsLabelWrapping());
    // Wrapped labels make rows of different heights.
    setUniformRowHeights(!IsLabelWrapping());
}

void SECListBaseC::GetStyles(std::uint32_t& style, std::uint32_t& ex_style) const
{
    style = list_style_;
    ex_style = list_style_ex_;
}

void SECListBaseC::SetListStyle(std::uint32_t style, bool redraw)
{
    EndLabelEdit(true);
    CancelPendingEdit();
    HideTip();
    // The exclusive or leaves the bits that differ, so this is true only when the wrap bit itself
    // flips.
    const bool wrap_changed = ((list_style_ ^ style) & LVS_NOLABELWRAP) != 0;
    list_style_ = style;
    // Wrapping changes how high a label is, so each record must be measured again. Marking the row
    // tops as well makes the next sum of heights ask for new values; without it the old ones would
    // still be added up.
    if (wrap_changed) {
        for (int i = 0; i < GetItemCount(); ++i) {
            model_->Row(i).dirty = true;
            model_->Row(i).height = -1;
        }
        model_->RowTops().MarkAllChanged();
    }
    ApplyStyleToView();
    if (redraw) {
        InvalidateLayout();
        viewport()->update();
    }
}

void SECListBaseC::SetListStyleEx(std::uint32_t ex_style, bool redraw)
{
    EndLabelEdit(true);
    HideTip();
    // Only the change from off to on fits the column; setting the option again does not. The
    // fitting runs before the new options are stored.
    const bool fit_turned_on = (ex_style & LVXS_FITCOLUMNS) != 0 && (list_style_ex_ & LVXS_FITCOLUMNS) == 0;
    if (fit_turned_on)
        FitLabelColumn();
    list_style_ex_ = ex_style;
    if (redraw) {
        InvalidateLayout();
        viewport()->update();
    }
}

void SECListBaseC::SetStyles(std::uint32_t style, std::uint32_t ex_style, bool redraw)
{
    // The first call does not redraw, so that one redraw at the end covers both words.
    SetListStyle(style, false);
    SetListStyleEx(ex_style, redraw);
}

void SECListBaseC::ModifyListStyle(std::uint32_t remove, std::uint32_t add, bool redraw)
{
    // Bits are removed before others are added, so a bit in both masks ends up set: style 6 with
    // remove 2 and add 1 becomes 5.
    SetListStyle((list_style_ & ~remove) | add, redraw);
}

void SECListBaseC::ModifyListStyleEx(std::uint32_t remove, std::uint32_t add, bool redraw)
{
    SetListStyleEx((list_style_ex_ & ~remove) | add, redraw);
}

void SECListBaseC::ModifyListStyles(std::uint32_t remove, std::uint32_t add, std::uint32_t remove_ex,
                                    std::uint32_t add_ex, bool redraw)
{
    SetListStyle((list_style_ & ~remove) | add, false);
    SetListStyleEx((list_style_ex_ & ~remove_ex) | add_ex, redraw);
}

void SECListBaseC::SetLabelWrap(bool on)
{
    // The style bit means no wrapping, so turning wrapping on removes it. ShowHeader works the
    // same way with its bit.
    ModifyListStyle(on ? LVS_NOLABELWRAP : 0, on ? 0 : LVS_NOLABELWRAP, true);
}

void SECListBaseC::SetTipsEnabled(bool on)
{
    ModifyListStyleEx(on ? 0 : LVXS_TIPS, on ? LVXS_TIPS : 0, true);
}

void SECListBaseC::SetMultiSelect(bool on)
{
    if (on) {
        ModifyListStyle(LVS_SINGLESEL, 0, true);
        return;
    }
    // A selection of several items cannot stay in single-selection style, so it is cleared
    // completely; a single selected item is kept.
    if (GetSelectedCount() > 1)
        DeselectAllExcept(-1);
    ModifyListStyle(0, LVS_SINGLESEL, true);
}

void SECListBaseC::ShowHeader(bool on)
{
    ModifyListStyle(on ? LVS_NOCOLUMNHEADER : 0, on ? 0 : LVS_NOCOLUMNHEADER, true);
}

// --- Creation ---------------------------------------------------------------

void SECListBaseC::ApplyCreateStyles(SECListCreateStruct& create)
{
    // Moves the list's own bits out of the window style words, so that what remains there concerns
    // only the window. They are or-ed in, which keeps options set before creation.
    list_style_ |= create.style & kListStyleBitsOfWindowStyle;
    create.style &= ~kListStyleBitsOfWindowStyle;
    list_style_ex_ |= create.dwExStyle & kListOptionBitsOfExStyle;
    create.dwExStyle &= ~kListOptionBitsOfExStyle;
}

// Sets up the window once; a second call returns false and changes nothing.
bool SECListBaseC::Create(std::uint32_t style, std::uint32_t ex_style, const QRect& rect, QWidget* parent,
                          int id)
{
    if (created_)
        return false;
    SECListCreateStruct create{style, ex_style};
    ApplyCreateStyles(create);
    window_style_ = create.style;
    setParent(parent);
    setGeometry(rect);
    SetControlId(this, id);
    setFrameShape((window_style_ & WS_BORDER) != 0 ? QFrame::Box : QFrame::NoFrame);
    setFocusPolicy((window_style_ & WS_TABSTOP) != 0 ? Qt::StrongFocus : Qt::ClickFocus);
    created_ = true;
    // Receives the caller's whole style word, not the reduced one. It must run before
    // ApplyStyleToView, because it can still switch the header off and add a column.
    OnCreate(style);
    ApplyStyleToView();
    // Qt hides a widget when setParent is called, so a visible list has to be shown explicitly.
    if ((window_style_ & WS_VISIBLE) != 0)
        show();
    return true;
}

bool SECListBaseC::Create(std::uint32_t style, const QRect& rect, QWidget* parent, int id)
{
    return Create(style, 0, rect, parent, id);
}

void SECListBaseC::OnCreate(std::uint32_t create_style)
{
    // A list that is not of report type gets one column without a header, to have a place for the
    // items' own text.
    if ((create_style & LVS_TYPEMASK) != LVS_REPORT && (list_style_ & LVS_TYPEMASK) != LVS_REPORT) {
        list_style_ |= LVS_NOCOLUMNHEADER;
        InsertColumn(0, std::string(), LVCFMT_LEFT, kAutoColumnWidth, 0, false);
    }
}

// Puts this list in the place of an existing control of the dialog and deletes that control, so
// pointers to it become invalid. Returns false, with the control left in place, when it is not
// found, is this list itself, or Create refuses.
bool SECListBaseC::SubstituteDlgItem(int id, QWidget* dialog)
{
    QWidget* placeholder = dialog != nullptr ? FindControl(dialog, id) : nullptr;
    if (placeholder == nullptr || placeholder == this)
        return false;
    QWidget* parent = placeholder->parentWidget();
    const QVariant style_value = placeholder->property(kWindowStyleProperty);
    std::uint32_t style = style_value.isValid() ? style_value.toUInt() : (WS_CHILD | WS_VISIBLE | WS_TABSTOP);
    style |= WS_BORDER;
    // isVisibleTo answers whether the placeholder would show along with its parent, so it also
    // works before the dialog is on screen. It can only add the visible bit, not remove one from
    // the stored style.
    if (placeholder->isVisibleTo(parent))
        style |= WS_VISIBLE;
    const QRect rect = placeholder->geometry();
    if (!Create(style, 0, rect, parent, id))
        return false;
    // Take the placeholder's slot in the layout and in the tab order.
    if (parent != nullptr && parent->layout() != nullptr)
        delete parent->layout()->replaceWidget(placeholder, this, Qt::FindChildrenRecursively);
    // The placeholder must still exist here, since the list takes its tab position from it; hence
    // it is deleted last.
    QWidget::setTabOrder(placeholder, this);
    delete placeholder;
    return true;
}
