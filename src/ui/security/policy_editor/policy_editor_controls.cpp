/*
 * Builds the input controls of the policy pages and reads numbers from their text. Each builder
 * creates its control as a child of the given parent, so Qt frees it with the parent, and passes
 * it to one helper for id, object name and place.
 */
#include "ui/security/policy_editor/policy_editor_controls.h"

#include "ui/components/dialogs/control_ids.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QRegularExpressionValidator>
#include <QSpinBox>

#include <algorithm>
#include <climits>

namespace vc::security {

namespace {

void IdentifyPolicyControl(QWidget* control, int id, const QRect& place)
{
    SetControlId(control, id);
    control->setObjectName(QString::number(id));
    control->setGeometry(place);
}

} // namespace

QCheckBox* AddCheckBox(QWidget* parent, int id, const QString& text, const QRect& place)
{
    auto* box = new QCheckBox(text, parent);
    IdentifyPolicyControl(box, id, place);
    return box;
}

QLineEdit* AddDigitsField(QWidget* parent, int id, const QRect& place)
{
    auto* field = new QLineEdit(parent);
    // The pattern also matches empty text, so a field can be left blank; ReadLeadingNumber returns
    // false for that.
    field->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), field));
    IdentifyPolicyControl(field, id, place);
    return field;
}

QSpinBox* AddSpinField(QWidget* parent, int id, const QRect& place)
{
    auto* spin = new QSpinBox(parent);
    // The arrows stay live; only typing is refused.
    if (auto* field = spin->findChild<QLineEdit*>())
        field->setReadOnly(true);
    IdentifyPolicyControl(spin, id, place);
    return spin;
}

QComboBox* AddDropList(QWidget* parent, int id, const QRect& place)
{
    auto* list = new QComboBox(parent);
    list->setEditable(false);
    IdentifyPolicyControl(list, id, place);
    return list;
}

// Reading stops at the first character that is no digit: "30 days" gives 30, while "" and "x5"
// return false and leave value untouched.
bool ReadLeadingNumber(const QString& text, int& value)
{
    long long number = 0;
    int digits = 0;
    for (const QChar c : text) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            break;
        // Clamping at each step keeps the running number within INT_MAX, so the next
        // multiplication by ten cannot overflow a long long, however many digits follow.
        number = std::min<long long>(number * 10 + (c.unicode() - '0'), INT_MAX);
        ++digits;
    }
    if (digits == 0)
        return false;
    value = static_cast<int>(number);
    return true;
}

} // namespace vc::security
