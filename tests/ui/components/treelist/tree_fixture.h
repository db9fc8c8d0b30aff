#pragma once
// A tree with a recording owner: the owner records every notification (code,
// item, action, state) and answers from a script.
#include "ui/components/treelist/sec_tree_ctrl.h"

#include <QWidget>
#include <functional>
#include <string>
#include <vector>

namespace vc::test {

struct TreeNotify
{
    int code;
    HTREEITEM item;     // the new item, the old one for deletions, the record's item for display info
    HTREEITEM old_item; // selection changes
    std::uint32_t action;
    std::uint32_t state;
    std::uint32_t mask;
};

class RecordingTreeOwner : public QWidget, public SECListNotifyTarget, public SECTreeEndLabelEditTarget
{
public:
    std::intptr_t OnListNotify(int /*control_id*/, NMHDR& record) override
    {
        TreeNotify entry{record.code, nullptr, nullptr, 0, 0, 0};
        std::intptr_t result = 0;
        switch (record.code) {
        case TVN_SELCHANGING:
        case TVN_SELCHANGED:
        case TVN_ITEMEXPANDING:
        case TVN_ITEMEXPANDED:
        case TVN_DELETEITEM:
        case TVN_BEGINDRAG:
        case TVN_BEGINRDRAG: {
            auto& tree = static_cast<NMTREEVIEWA&>(record);
            entry.item = record.code == TVN_DELETEITEM ? tree.itemOld.hItem : tree.itemNew.hItem;
            entry.old_item = tree.itemOld.hItem;
            entry.action = tree.action;
            entry.state = tree.itemNew.state;
            if (record.code == TVN_ITEMEXPANDING) {
                if (on_expanding)
                    on_expanding(tree.itemNew.hItem);
                result = expanding_result;
            }
            if (record.code == TVN_SELCHANGING)
                result = selchanging_result;
            break;
        }
        case TVN_GETDISPINFO:
        case TVN_SETDISPINFO:
        case TVN_BEGINLABELEDIT:
        case TVN_ENDLABELEDIT: {
            auto& info = static_cast<NMTVDISPINFOA&>(record);
            entry.item = info.item.hItem;
            entry.mask = info.item.mask;
            if (record.code == TVN_GETDISPINFO && display_answer)
                display_answer(info.item);
            if (record.code == TVN_ENDLABELEDIT)
                result = 1;
            break;
        }
        case NM_DBLCLK:
            result = double_click_result;
            break;
        default:
            break;
        }
        notifications.push_back(entry);
        return result;
    }

    void OnTreeEndLabelEdit(int /*control_id*/, HTREEITEM item) override
    {
        end_edit_messages.push_back(item);
    }

    std::vector<int> Codes() const
    {
        std::vector<int> codes;
        for (const TreeNotify& entry : notifications)
            codes.push_back(entry.code);
        return codes;
    }

    // The notifications of one code, in order.
    std::vector<TreeNotify> Of(int code) const
    {
        std::vector<TreeNotify> found;
        for (const TreeNotify& entry : notifications)
            if (entry.code == code)
                found.push_back(entry);
        return found;
    }

    std::vector<TreeNotify> notifications;
    std::vector<HTREEITEM> end_edit_messages;
    std::function<void(HTREEITEM)> on_expanding;
    std::function<void(TVITEMA&)> display_answer;
    std::intptr_t expanding_result = 0;
    std::intptr_t selchanging_result = 0;
    std::intptr_t double_click_result = 0;
};

constexpr int kTreeId = 0x4712;

// An owner with a tree of the given styles (window style carries the tree
// style bits), 300 by 200 pixels.
struct TreeFixture
{
    explicit TreeFixture(std::uint32_t style = WS_CHILD)
    {
        tree = new SECTreeCtrl();
        tree->Create(style, QRect(0, 0, 300, 200), &owner, kTreeId);
    }

    // Item texts of the rows, top to bottom.
    std::vector<std::string> Rows() const
    {
        std::vector<std::string> rows;
        for (int row = 0; row < tree->GetItemCount(); ++row)
            rows.push_back(tree->GetItemText(tree->ItemAtRow(row)));
        return rows;
    }

    // Item texts of a parent's children, in order.
    std::vector<std::string> Children(HTREEITEM parent) const
    {
        std::vector<std::string> texts;
        for (HTREEITEM child = tree->GetChildItem(parent); child != nullptr;
             child = tree->GetNextSiblingItem(child))
            texts.push_back(tree->GetItemText(child));
        return texts;
    }

    HTREEITEM InsertExpanded(const std::string& text, HTREEITEM parent = TVI_ROOT)
    {
        return tree->InsertItem(TVIF_TEXT | TVIF_STATE, ListText::Of(text), 0, 0, TVIS_EXPANDED,
                                TVIS_EXPANDED, 0, parent, TVI_LAST);
    }

    RecordingTreeOwner owner;
    SECTreeCtrl* tree; // owned by owner
};

} // namespace vc::test
