/*
 * Records what a list control reports, so that tests can check it. The owner window keeps a copy
 * of each notification it is sent and answers from result fields and callbacks that a test sets
 * beforehand, while the list subclass logs its virtual hooks. The fixture ties the two together:
 * it creates the list as a child of the owner, fills it, then empties the notification log, so a
 * test starts counting after the setup. Its selection helpers go through the list's own setters,
 * so the hooks they trigger stay in the list's logs until a test clears them.
 */
#pragma once
// A list with a recording owner: the owner window records every
// notification and answers from a script; the list records its selection
// hooks and can veto selection changes.
#include "ui/components/treelist/sec_list_ctrl.h"

#include <QWidget>
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

namespace vc::test {

// A flat copy of one notification, which stays valid after the sender's record is gone. Codes that
// carry no item leave item at -1 and sub_item at 0.
struct RecordedNotify
{
    int control_id;
    int code;
    int item;
    int sub_item;
    ListText text;
};

class RecordingOwner : public QWidget, public SECListNotifyTarget
{
public:
    std::intptr_t OnListNotify(int control_id, NMHDR& record) override
    {
        RecordedNotify entry{control_id, record.code, -1, 0, ListText()};
        std::intptr_t result = 0;
        // The code tells which record came.
        if (record.code == LVN_DELETEITEM || record.code == LVN_INSERTITEM) {
            entry.item = static_cast<NMLISTVIEW&>(record).iItem;
        } else if (record.code == LVN_GETDISPINFOA || record.code == LVN_BEGINLABELEDITA ||
                   record.code == LVN_ENDLABELEDITA) {
            auto* info = &static_cast<NMLVDISPINFOA&>(record);
            entry.item = info->item.iItem;
            entry.sub_item = info->item.iSubItem;
            // Copied before any answer is written, so the log shows the text as it was sent and
            // not the owner's reply.
            entry.text = info->item.text;
            if (record.code == LVN_GETDISPINFOA && display_answer)
                display_answer(info->item);
            if (record.code == LVN_BEGINLABELEDITA)
                result = begin_edit_result;
            if (record.code == LVN_ENDLABELEDITA) {
                result = end_edit_result;
                // The replacement goes into the sender's record, and only when that record carries
                // a real text; otherwise the record is left as it came.
                if (end_edit_text != nullptr && info->item.text.IsText())
                    info->item.text = ListText::Of(end_edit_text);
            }
        }
        // Logged last, so a display_answer callback that looks at the log does not find the
        // request it is answering.
        notifications.push_back(entry);
        return result;
    }

    int Count(int code) const
    {
        int count = 0;
        for (const RecordedNotify& entry : notifications)
            count += entry.code == code ? 1 : 0;
        return count;
    }

    std::vector<RecordedNotify> notifications;
    std::function<void(LVITEMA&)> display_answer;
    std::function<void()> on_end_edit;
    // With this default the label editor opens, as the label edit tests rely on.
    std::intptr_t begin_edit_result = 0;
    // With this default a finished edit is accepted and its text reaches the item.
    std::intptr_t end_edit_result = 1;
    const char* end_edit_text = nullptr; // replaces an accepted edit's text
};

// One hook call. The defaulted comparison lets tests compare whole entries.
struct SelectionHook
{
    int item;
    int previous_focus;
    bool by_mouse;
    bool operator==(const SelectionHook&) const = default;
};

class RecordingList : public SECListCtrl
{
public:
    using SECListCtrl::SECListCtrl;

    std::intptr_t NotifySelChanging(int item, int previous_focus, bool by_mouse) override
    {
        changing.push_back({item, previous_focus, by_mouse});
        return veto;
    }
    void NotifySelChanged(int item, int previous_focus, bool by_mouse) override
    {
        changed.push_back({item, previous_focus, by_mouse});
    }
    void NotifySetDispInfo(const LVITEMA& item) override { set_disp_info.push_back(item); }
    void NotifyBeginDrag(int item, const QPoint& /*point*/) override { begin_drags.push_back(item); }
    // Reuses SelectionHook as a pair: previous_focus holds the sub-item here and by_mouse is
    // always false.
    void OnLabelEdited(int item, int sub_item) override { labels_edited.push_back({item, sub_item, false}); }
    void RedrawItem(int item, bool label_only, bool erase, bool to_bottom, bool now) override
    {
        redrawn.push_back(item);
        // Forwarded after logging, so the list still redraws as usual.
        SECListCtrl::RedrawItem(item, label_only, erase, to_bottom, now);
    }
    void NotifyGetDispInfoEx(const LVITEMA& item, SECListExState& ex) const override
    {
        ++ex_asked;
        // The answer depends on the index, so a test can tell whose state was asked: item 2 gives
        // 0x20.
        ex.state = static_cast<std::uint32_t>(item.iItem) * 0x10;
    }

    std::intptr_t veto = 0;
    std::vector<SelectionHook> changing;
    std::vector<SelectionHook> changed;
    std::vector<LVITEMA> set_disp_info;
    std::vector<SelectionHook> labels_edited;
    std::vector<int> redrawn;
    std::vector<int> begin_drags;
    // Mutable because the hook that counts is const.
    mutable int ex_asked = 0;
};

constexpr int kListId = 0x4711;

// An owner with a report list of count items named "item 0", "item 1", ...
struct ListFixture
{
    explicit ListFixture(int count = 0, std::uint32_t style = WS_CHILD | LVS_REPORT)
    {
        list = new RecordingList();
        list->Create(style, QRect(0, 0, 300, 200), &owner, kListId);
        list->AddColumn("Name", LVCFMT_LEFT, 100, 0);
        for (int i = 0; i < count; ++i)
            list->InsertItem(i, "item " + std::to_string(i));
        // Drops what creating and filling the list reported, so that counts in a test start at
        // zero.
        owner.notifications.clear();
    }

    // Sets exactly these items selected, the focus and the anchor.
    void Select(std::initializer_list<int> items, int focus = -1, int anchor = -1)
    {
        // No item has index -1, so nothing is spared and the whole selection goes.
        list->DeselectAllExcept(-1);
        for (int item : items)
            list->SetItemState(item, LVIS_SELECTED, LVIS_SELECTED);
        list->SetFocusItem(focus);
        // SetFocusItem has already moved the anchor to the focus item, so more work is needed only
        // when the two differ.
        if (anchor != focus)
            SetAnchor(anchor);
    }

    // The anchor is moved only by focus changes; set it through one and
    // restore the focus without touching it.
    void SetAnchor(int anchor)
    {
        // Read first, because the next call moves the focus along with the anchor.
        const int focus = list->GetFocusItem();
        list->SetFocusItem(anchor);
        if (focus >= 0)
            list->SetItemState(focus, LVIS_FOCUSED, LVIS_FOCUSED);
        else
            list->SetItemState(anchor, 0, LVIS_FOCUSED);
    }

    std::string Text(int item, int sub_item = 0) const
    {
        std::string text;
        list->GetItemText(item, sub_item, text);
        return text;
    }

    RecordingOwner owner;
    RecordingList* list; // owned by owner
};

} // namespace vc::test
