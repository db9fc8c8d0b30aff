/*
 * Creates and places the controls of the fingerprint windows and answers which key set an index
 * means. The Add functions parent each control to the widget passed in, which then owns it, and
 * return it for further setup. Controls with an id get it through Identify, while captions and
 * groups have none. For key sets, HoldsKeySet is the test that KeySetShown enforces before it
 * reads.
 */
#include "ui/security/keys/fingerprint_controls.h"

#include "engine/foundation/diagnostics/vellumcrest_fatal_error.h"
#include "engine/objects/users/vellumcrest_user.h"
#include "ui/components/dialogs/control_ids.h"
#include "ui/components/listview/sz_list_ctrl.h"

#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStyle>

namespace vc::security {

namespace {

void Identify(QWidget* control, int id, const QRect& place)
{
    SetControlId(control, id);
    control->setObjectName(QString::number(id));
    control->setGeometry(place);
}

} // namespace

QLabel* AddCaption(QWidget* parent, const QString& text, const QRect& place)
{
    auto* label = new QLabel(text, parent);
    label->setGeometry(place);
    return label;
}

QLabel* AddWrappedText(QWidget* parent, const QString& text, const QRect& place)
{
    QLabel* label = AddCaption(parent, text, place);
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    return label;
}

QLineEdit* AddValueField(QWidget* parent, int id, const QRect& place)
{
    auto* field = new QLineEdit(parent);
    field->setReadOnly(true);
    Identify(field, id, place);
    return field;
}

QPlainTextEdit* AddMultiLineValueField(QWidget* parent, int id, const QRect& place)
{
    auto* field = new QPlainTextEdit(parent);
    field->setReadOnly(true);
    Identify(field, id, place);
    return field;
}

QGroupBox* AddGroup(QWidget* parent, const QString& title, const QRect& place)
{
    auto* group = new QGroupBox(title, parent);
    group->setGeometry(place);
    // Siblings overlap in creation order, so a group made after the controls it frames would cover
    // them; lowering it puts it behind them.
    group->lower();
    return group;
}

QPushButton* AddButton(QWidget* parent, int id, const QString& text, const QRect& place)
{
    auto* button = new QPushButton(text, parent);
    // Inside a dialog a push button is auto-default unless told otherwise, and Enter would press
    // it while it has the focus.
    button->setAutoDefault(false);
    Identify(button, id, place);
    return button;
}

CszListCtrl* AddReportList(QWidget* parent, int id, const QRect& place)
{
    auto* list = new CszListCtrl(parent);
    list->setSelectionMode(QAbstractItemView::SingleSelection);
    list->setSelectionBehavior(QAbstractItemView::SelectRows);
    list->setSortingEnabled(false);
    list->header()->setSectionsClickable(false);
    // A stretched last section would take up the remaining width and override the share given to
    // the last column.
    list->header()->setStretchLastSection(false);
    Identify(list, id, place);
    return list;
}

// The shares array must hold at least one entry for each title, and parts must not be zero.
void SetShareColumns(CszListCtrl& list, const QStringList& titles, const int* shares, int parts)
{
    list.setColumnCount(static_cast<int>(titles.size()));
    list.setHeaderLabels(titles);
    // Room for the vertical scroll bar is set aside even while none shows, so its appearance does
    // not push the columns out of view.
    const int client = list.contentsRect().width() - list.style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    // Multiplying before dividing keeps the integer result: with client 300, share 2 and parts 3
    // the width is 200, where 2 / 3 first would give 0.
    for (int column = 0; column < titles.size(); ++column)
        list.setColumnWidth(column, shares[column] * client / parts);
}

bool HoldsKeySet(const vellumcrest_user& user, std::int32_t key_index)
{
    return key_index == -1 ? user.has_key_sets() : user.is_valid_key_index(key_index);
}

const vellumcrest_key_set& KeySetShown(const vellumcrest_user& user, std::int32_t key_index,
                                       const char* function)
{
    if (!HoldsKeySet(user, key_index))
        VC_FATAL_TEXT(function, "the user does not hold the key set");
    // Here -1 is replaced by the user's own current index, as get_key_set is given a real one.
    return user.get_key_set(key_index == -1 ? user.get_key_index() : key_index);
}

// Indexes count from 0, so with three key sets 2 is current and 1 is not. -1 answers true even for
// a user without key sets, so this does not replace HoldsKeySet.
bool IsCurrentKeySet(const vellumcrest_user& user, std::int32_t key_index)
{
    return key_index == -1 || key_index + 1 == user.get_key_set_count();
}

} // namespace vc::security
