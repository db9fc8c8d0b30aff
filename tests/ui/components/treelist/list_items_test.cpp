// Item values: texts and images left on callback, stored and derived
// states, the extended state word, next-item searches, image lists and the
// text buffer's limit.
#include "list_fixture.h"

#include <QApplication>
#include <QHeaderView>
#include <gtest/gtest.h>

namespace {

using vc::test::ListFixture;

// A text left on callback is not cached: every read asks the owner again, until an answer carries
// LVIF_DI_SETITEM and the list keeps that text.
TEST(ListCallbacks, TextAskedOnEveryReadUntilTheOwnerLetsItBeStored)
{
    ListFixture fixture(2);
    fixture.list->SetItemText(1, 0, ListText::Callback());
    bool let_store = false;
    std::vector<LVITEMA> asked;
    // Captures let_store by reference, so the flag set further down changes the answers without a
    // new callback.
    fixture.owner.display_answer = [&](LVITEMA& item) {
        asked.push_back(item);
        item.text = ListText::Of(let_store ? "kept" : "owner's");
        if (let_store)
            item.mask |= LVIF_DI_SETITEM;
    };
    EXPECT_EQ(fixture.list->GetItemString(1, 0), "owner's");
    EXPECT_EQ(fixture.list->GetItemString(1, 0), "owner's");
    EXPECT_EQ(fixture.Text(1), "owner's");
    // Three reads make three requests, through GetItemString and GetItemText alike.
    ASSERT_EQ(asked.size(), 3u);
    EXPECT_EQ(asked[0].mask, LVIF_TEXT);
    EXPECT_EQ(asked[0].iItem, 1);
    let_store = true;
    EXPECT_EQ(fixture.list->GetItemString(1, 0), "kept");
    // The read that delivers "kept" still asks, as the fourth request. The two reads after it come
    // from the stored text, so the count stays at 4.
    EXPECT_EQ(asked.size(), 4u);
    EXPECT_EQ(fixture.list->GetItemString(1, 0), "kept");
    EXPECT_EQ(fixture.Text(1), "kept");
    EXPECT_EQ(asked.size(), 4u);
    EXPECT_FALSE(fixture.list->ItemNeedsCallback(1));
}

// Only the image and the cut state are on callback here; the text is stored. One GetItem call has
// to combine both kinds.
TEST(ListCallbacks, ImageAndStateAreAskedWithTheirOwnBits)
{
    ListFixture fixture(1);
    LVITEMA image;
    image.mask = LVIF_IMAGE;
    image.iImage = I_IMAGECALLBACK;
    fixture.list->SetItem(image, true);
    fixture.list->SetCallbackMask(LVIS_CUT);
    // Fills in the image only and leaves the state in the record untouched.
    fixture.owner.display_answer = [](LVITEMA& item) { item.iImage = 7; };
    LVITEMA read;
    read.mask = LVIF_IMAGE | LVIF_STATE | LVIF_TEXT;
    read.stateMask = LVIS_CUT;
    fixture.list->SetItemData(0, 42);
    ASSERT_TRUE(fixture.list->GetItem(read, true, true));
    // Image and state travel in one request and not in one each.
    ASSERT_EQ(fixture.owner.notifications.size(), 1u);
    // On return the mask holds only the bits the owner was asked for. LVIF_TEXT is gone from it
    // although the text was filled in, so callers cannot read the mask as a list of valid fields.
    EXPECT_EQ(read.mask, LVIF_IMAGE | LVIF_STATE);
    EXPECT_EQ(read.iImage, 7);
    EXPECT_EQ(read.lParam, 42); // the owner needs it to answer
    EXPECT_EQ(read.text, ListText::Of("item 0"));
    // Without resolving, the owner is not asked.
    LVITEMA plain;
    // The last argument of GetItem decides about resolving; with false the caller sees the raw
    // I_IMAGECALLBACK marker.
    plain.mask = LVIF_IMAGE;
    ASSERT_TRUE(fixture.list->GetItem(plain, true, false));
    EXPECT_EQ(plain.iImage, I_IMAGECALLBACK);
    EXPECT_EQ(fixture.owner.notifications.size(), 1u);
}

// Setting a text on a callback sub-item succeeds but does not replace the marker. The new text is
// handed to NotifySetDispInfo, so that the owner of the data can keep it.
TEST(ListCallbacks, ACallbackTargetKeepsItsMarkerUnlessTheOwnerStoresIt)
{
    ListFixture fixture(1);
    fixture.list->AddColumn("Size"); // sub-item 1, on callback in every item
    EXPECT_TRUE(fixture.list->SetItemText(0, 1, "12 KB"));
    EXPECT_TRUE(fixture.list->GetRow(0)->SubItem(1)->text.IsCallback());
    ASSERT_EQ(fixture.list->set_disp_info.size(), 1u);
    EXPECT_EQ(fixture.list->set_disp_info[0].mask, LVIF_TEXT);
    EXPECT_EQ(fixture.list->set_disp_info[0].text, ListText::Of("12 KB"));

    LVITEMA store;
    // LVIF_DI_SETITEM turns the same change into a real store: the marker is replaced, and the
    // hook is not called a second time.
    store.mask = LVIF_TEXT | LVIF_DI_SETITEM;
    store.iItem = 0;
    store.iSubItem = 1;
    store.text = ListText::Of("12 KB");
    EXPECT_TRUE(fixture.list->SetItem(store, false));
    EXPECT_EQ(fixture.list->GetRow(0)->SubItem(1)->text, ListText::Of("12 KB"));
    EXPECT_EQ(fixture.list->set_disp_info.size(), 1u);
    // Sub-items outside the slots are refused.
    EXPECT_FALSE(fixture.list->SetItemText(0, 2, "none"));
    // The fixture has a single row, so index 1 is already past the end.
    EXPECT_FALSE(fixture.list->SetItemText(1, 0, "none"));
}

// Selection, focus and drop highlight are kept outside the rows and merged in when a state is
// read. Only other bits, such as LVIS_CUT, live in the row's own state word.
TEST(ListItems, SelectedFocusedAndDropHighlightedAreDerived)
{
    ListFixture fixture(4);
    // Item 2 is selected while focus and anchor are on item 1, so the two bits show up on
    // different rows.
    fixture.Select({2}, 1, 1);
    fixture.list->SetDropHilite(3);
    fixture.list->SetItemState(2, LVIS_CUT, LVIS_CUT);
    const std::uint32_t all = LVIS_SELECTED | LVIS_FOCUSED | LVIS_DROPHILITED | LVIS_CUT;
    EXPECT_EQ(fixture.list->GetItemState(0, all), 0u);
    EXPECT_EQ(fixture.list->GetItemState(1, all), LVIS_FOCUSED);
    EXPECT_EQ(fixture.list->GetItemState(2, all), LVIS_SELECTED | LVIS_CUT);
    EXPECT_EQ(fixture.list->GetItemState(3, all), LVIS_DROPHILITED);
    // The mask limits the answer: item 2 is also cut, but that bit was not asked for.
    EXPECT_EQ(fixture.list->GetItemState(2, LVIS_SELECTED), LVIS_SELECTED);
    for (int item = 0; item < 4; ++item)
        EXPECT_EQ(fixture.list->GetRow(item)->state & kDerivedStateBits, 0u) << item;
    // Clearing the focus of an item that does not have it changes nothing.
    fixture.list->SetItemState(2, 0, LVIS_FOCUSED);
    EXPECT_EQ(fixture.list->GetFocusItem(), 1);
    fixture.list->SetDropHilite(-1);
    EXPECT_EQ(fixture.list->GetDropHilite(), -1);
    // There is no item 9, and the answer is an empty state.
    EXPECT_EQ(fixture.list->GetItemState(9, all), 0u);
}

TEST(ListItems, OnlyImageAndStateChangesRedraw)
{
    ListFixture fixture(3);
    // Filling the list may have logged redraws already.
    fixture.list->redrawn.clear();
    fixture.list->SetItemText(1, 0, "renamed");
    fixture.list->SetItemData(1, 5);
    EXPECT_TRUE(fixture.list->redrawn.empty());
    // The row is marked dirty for a later layout, even though nothing was redrawn at once.
    EXPECT_TRUE(fixture.list->GetRow(1)->dirty);
    fixture.list->SetItemState(1, LVIS_SELECTED, LVIS_SELECTED);
    EXPECT_EQ(fixture.list->redrawn, std::vector<int>{1});
    fixture.list->redrawn.clear();
    fixture.list->SetItemState(1, LVIS_SELECTED, LVIS_SELECTED); // no change
    EXPECT_TRUE(fixture.list->redrawn.empty());
    fixture.list->SetItem(1, 0, LVIF_IMAGE, ListText(), 3, 0, 0, 0);
    EXPECT_EQ(fixture.list->redrawn, std::vector<int>{1});
}

// The extended state word has its own callback mask. While that mask is 0 the stored word is
// returned; once it is set, the hook is asked instead.
TEST(ListItems, ExtendedStateIsStoredOrAskedOfTheOwner)
{
    ListFixture fixture(3);
    LVITEMA item;
    item.iItem = 2;
    // The last value is a write mask: 0x105 with mask 0x0FF stores 0x005, and the bit 0x100 is
    // dropped.
    EXPECT_TRUE(fixture.list->SetItemEx(item, {kExStateValid, 0x105, 0x0FF}));
    SECListExState ex{kExStateValid, 0, 0xFFF};
    EXPECT_TRUE(fixture.list->GetItemEx(item, ex, true));
    EXPECT_EQ(ex.state, 0x005u);
    fixture.list->SetExCallbackMask(1);
    EXPECT_TRUE(fixture.list->GetItemEx(item, ex, true));
    // Item 2 times 0x10, the recording list's answer. It replaces the stored 0x005.
    EXPECT_EQ(ex.state, 0x20u);
    // One call in total, so the first read did not ask.
    EXPECT_EQ(fixture.list->ex_asked, 1);
    // The extended mask applies to the whole list, so even item 0, where nothing was set, now
    // needs a callback.
    EXPECT_TRUE(fixture.list->ItemNeedsCallback(0));
    item.iItem = 3;
    EXPECT_FALSE(fixture.list->GetItemEx(item, ex, true));
}

TEST(ListItems, GetNextItem)
{
    ListFixture fixture(6);
    // Every row but 0 has one mark: 1 and 4 are selected, 2 is cut, 3 has the focus and 5 the drop
    // highlight. An expected index therefore tells which flag matched.
    fixture.Select({1, 4}, 3, 3);
    fixture.list->SetDropHilite(5);
    fixture.list->SetItemState(2, LVIS_CUT, LVIS_CUT);
    struct Case
    {
        int start;
        std::uint32_t flags;
        int expected;
    };
    // The search leaves out the start item, so -1 starts at item 0. Several state flags match an
    // item that has any one of them: from 1, focused or selected gives 3, because the focus comes
    // before the selected item 4. LVNI_ABOVE walks backwards: from 5, focused or drop highlighted
    // gives 3, as 5 itself does not count. A start past the end, such as 9, finds nothing.
    const Case cases[] = {
        {-1, LVNI_ALL, 0},
        {2, LVNI_ALL, 3},
        {5, LVNI_BELOW, -1},
        {2, LVNI_ABOVE, 1},
        {0, LVNI_TOLEFT, -1},
        {-1, LVNI_SELECTED, 1},
        {1, LVNI_SELECTED, 4},
        {4, LVNI_SELECTED, -1},
        {5, LVNI_SELECTED | LVNI_ABOVE, 4},
        {-1, LVNI_FOCUSED, 3},
        {3, LVNI_FOCUSED, -1},
        {-1, LVNI_DROPHILITED, 5},
        {0, LVNI_FOCUSED | LVNI_SELECTED | LVNI_TORIGHT, 1},
        {1, LVNI_FOCUSED | LVNI_SELECTED, 3},
        {5, LVNI_FOCUSED | LVNI_DROPHILITED | LVNI_ABOVE, 3},
        {9, LVNI_SELECTED, -1},
        {-1, LVNI_CUT, 2},
        {2, LVNI_CUT | LVNI_SELECTED, 4},
        {4, LVNI_CUT | LVNI_ABOVE, 2},
    };
    // The same answers whether the states are stored or derived.
    for (const Case& c : cases)
        EXPECT_EQ(fixture.list->GetNextItem(c.start, c.flags), c.expected) << c.start << " " << c.flags;
    // With the cut bit on callback the search has to resolve states row by row. The same table
    // must hold, although the owner has no answer set.
    fixture.list->SetCallbackMask(LVIS_CUT);
    for (const Case& c : cases)
        EXPECT_EQ(fixture.list->GetNextItem(c.start, c.flags), c.expected)
            << "walking " << c.start << " " << c.flags;
}

// The limit counts bytes and includes room for a terminator, so 3000 characters are cut to 2047.
TEST(ListItems, TextsAreCutToTheBuffer)
{
    ListFixture fixture(1);
    const std::string long_text(3000, 'x');
    fixture.list->SetItemText(0, 0, long_text);
    EXPECT_EQ(fixture.list->GetItemString(0, 0).size(), 2047u);
    // Two-byte characters: the cut never splits one.
    std::string accents;
    for (int i = 0; i < 1500; ++i)
        accents += "\xC3\xA9";
    // These 3000 bytes are cut at 2046 and not at 2047: the odd last byte would be the first half
    // of a character, so 1023 whole ones remain.
    fixture.list->SetItemText(0, 0, accents);
    EXPECT_EQ(fixture.list->GetItemString(0, 0).size(), 2046u);
    std::string small;
    // A limit of 4 leaves 3 bytes for text. One two-byte character fits and the second does not,
    // so 2 is returned.
    EXPECT_EQ(fixture.list->GetItemText(0, 0, small, 4), 2);
    EXPECT_EQ(small, "\xC3\xA9");
    EXPECT_EQ(fixture.list->GetItemText(7, 0, small), 0);
    // For a missing item the output is emptied, so the character from the read before does not
    // linger.
    EXPECT_TRUE(small.empty());
}

// By default the list works on its own copy of the caller's image list. With LVS_SHAREIMAGELISTS
// it keeps the caller's pointer, which must then outlive its use by the list.
TEST(ListImageLists, CopiedUnlessShared)
{
    ListImageList callers;
    callers.image_size = QSize(16, 16);
    callers.images.push_back(QPixmap(16, 16));
    {
        // The inner scope destroys the list before the caller's images are checked.
        ListFixture fixture;
        EXPECT_EQ(fixture.list->SetImageList(&callers, LVSIL_SMALL), nullptr);
        ListImageList* copy = fixture.list->GetImageList(LVSIL_SMALL);
        ASSERT_NE(copy, nullptr);
        EXPECT_NE(copy, &callers);
        EXPECT_EQ(copy->images.size(), 1u);
        // SetImageList returns the list that was set before, here the copy; the first call
        // returned null for the same reason.
        EXPECT_EQ(fixture.list->SetImageList(nullptr, LVSIL_SMALL), copy);
        // Kinds run from 0 to 2, so 3 is not a valid one and gives null.
        EXPECT_EQ(fixture.list->GetImageList(3), nullptr);

        // The style has to be on before the next SetImageList, since that call decides between
        // copying and sharing.
        fixture.list->ModifyListStyle(0, LVS_SHAREIMAGELISTS, false);
        fixture.list->SetImageList(&callers, LVSIL_STATE);
        EXPECT_EQ(fixture.list->GetImageList(LVSIL_STATE), &callers);
    }
    // The list is gone; the caller's list is untouched.
    EXPECT_EQ(callers.images.size(), 1u);
    EXPECT_EQ(callers.image_size, QSize(16, 16));
}

TEST(ListStyles, SettersKeepTheirSideEffects)
{
    ListFixture fixture(3);
    // Makes the rows look laid out, so that any reset by a setter below becomes visible.
    for (int item = 0; item < 3; ++item) {
        fixture.list->GetRow(item)->dirty = false;
        fixture.list->GetRow(item)->height = 18;
    }
    fixture.list->ModifyListStyle(0, LVS_SHOWSELALWAYS, false);
    // LVS_SHOWSELALWAYS does not affect the layout, so the rows stay clean.
    EXPECT_FALSE(fixture.list->GetRow(0)->dirty);
    fixture.list->SetLabelWrap(false);
    EXPECT_TRUE(fixture.list->HasStyle(LVS_NOLABELWRAP | LVS_SHOWSELALWAYS));
    EXPECT_FALSE(fixture.list->IsLabelWrapping());
    EXPECT_TRUE(fixture.list->GetRow(2)->dirty);
    // Wrapping changes how high a row is, so the known height is thrown away; -1 means not
    // measured.
    EXPECT_EQ(fixture.list->GetRow(2)->height, -1);

    // The arguments are style bits to remove and to add, then the same pair for the extended
    // style.
    fixture.list->ModifyListStyles(LVS_SHOWSELALWAYS, LVS_EDITLABELS, 0, LVXS_HORZGRID | LVXS_TIPS, true);
    std::uint32_t style = 0;
    std::uint32_t ex_style = 0;
    fixture.list->GetStyles(style, ex_style);
    // WS_CHILD was passed to Create but is not part of the list's own style word.
    EXPECT_EQ(style, LVS_REPORT | LVS_NOLABELWRAP | LVS_EDITLABELS);
    EXPECT_EQ(ex_style, LVXS_HORZGRID | LVXS_TIPS);
    EXPECT_TRUE(fixture.list->GetTipsEnabled());
    fixture.list->ShowHeader(false);
    EXPECT_FALSE(fixture.list->IsHeaderShown());
    EXPECT_TRUE(fixture.list->header()->isHidden());

    // Colours are stored as given; the background takes the text background along.
    fixture.list->SetBkColor(Qt::yellow);
    EXPECT_EQ(fixture.list->GetTextBkColor(), QColor(Qt::yellow));
    EXPECT_TRUE(fixture.list->SetSelBkColor(Qt::red));
    EXPECT_EQ(fixture.list->GetSelBkColor(), QColor(Qt::red));
}

} // namespace

namespace {

// A notify window replaces the parent as receiver and does not add to it; setting it to null
// brings the parent back.
TEST(ListNotifications, GoToTheNotifyWindowElseTheParent)
{
    ListFixture fixture(3);
    vc::test::RecordingOwner other;
    EXPECT_EQ(fixture.list->GetNotifyTarget(), &fixture.owner);
    fixture.list->SetNotifyWindow(&other);
    // Deleting one item sends a single notification, which makes it easy to see who received it.
    fixture.list->DeleteItems(0, 1);
    EXPECT_TRUE(fixture.owner.notifications.empty());
    ASSERT_EQ(other.notifications.size(), 1u);
    // The id given to Create still identifies the list when the receiver is not its parent.
    EXPECT_EQ(other.notifications[0].control_id, vc::test::kListId);
    fixture.list->SetNotifyWindow(nullptr);
    fixture.list->NotifyParent(NM_CLICK);
    ASSERT_EQ(fixture.owner.notifications.size(), 1u);
    EXPECT_EQ(fixture.owner.notifications[0].code, NM_CLICK);
    // A window that does not take notifications answers 0.
    QWidget plain;
    fixture.list->SetNotifyWindow(&plain);
    EXPECT_EQ(fixture.list->NotifyBeginLabelEdit(0, 0), 0);
}

// The list is constructed but never created, so these getters and setters have to work without a
// parent, rows or columns.
TEST(ListDefaults, AfterConstruction)
{
    SECListCtrl list;
    EXPECT_EQ(list.GetHeaderHeight(), 20);
    EXPECT_EQ(list.GetTopIndex(), 0);
    EXPECT_EQ(list.GetFocusItem(), -1);
    EXPECT_EQ(list.GetAnchorItem(), -1);
    EXPECT_EQ(list.GetDropHilite(), -1);
    EXPECT_EQ(list.GetEditedItem(), -1);
    EXPECT_EQ(list.GetEditPendingItem(), -1);
    EXPECT_EQ(list.GetCurrentColumn(), 0);
    EXPECT_EQ(list.GetSubItemCount(), 0);
    EXPECT_EQ(list.GetListStyle(), 0u);
    EXPECT_EQ(list.GetListStyleEx(), 0u);
    EXPECT_EQ(list.GetCallbackMask(), 0u);
    // A plain new list does not update by itself; callers have to switch that on.
    EXPECT_FALSE(list.GetAutoUpdate());
    EXPECT_FALSE(list.GetFollowSysColors());
    EXPECT_FALSE(list.IsCreated());
    EXPECT_EQ(list.GetLabelFont(), QApplication::font());
    // The default colours come from the application's palette, in its active group, so they depend
    // on the system and are compared with the palette and not with fixed values.
    EXPECT_EQ(list.GetTextColor(), QApplication::palette().color(QPalette::Active, QPalette::Text));
    EXPECT_EQ(list.GetSelBkColor(), QApplication::palette().color(QPalette::Active, QPalette::Highlight));
    EXPECT_EQ(list.GetTipBkColor(), QApplication::palette().color(QPalette::Active, QPalette::ToolTipBase));
    EXPECT_EQ(list.GetImageList(LVSIL_NORMAL), nullptr);
    EXPECT_EQ(list.GetItemCount(), 0);
    // Out-of-range items answer nothing and change nothing.
    EXPECT_EQ(list.GetItemData(0), 0);
    EXPECT_FALSE(list.SetItemData(0, 1));
    EXPECT_EQ(list.GetRow(0), nullptr);
    EXPECT_EQ(list.GetColumnRec(0), nullptr);
    // The font is passed by pointer, but the getter is compared by value, so an equal font is
    // enough.
    const QFont bold("Sans", 12, QFont::Bold);
    EXPECT_TRUE(list.SetLabelFont(&bold));
    EXPECT_EQ(list.GetLabelFont(), bold);
}

} // namespace
