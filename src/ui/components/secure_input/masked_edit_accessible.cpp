/*
 * Plugs a password-aware interface for the masked field into Qt's accessibility. Qt asks the
 * factory by class name, and the interface it gets back answers from the live widget at each
 * query.
 */
#include "ui/components/secure_input/masked_edit_accessible.h"

#include "ui/components/secure_input/obfuscated_edit.h"

#include <QAccessibleWidget>

namespace {

class MaskedEditAccessible : public QAccessibleWidget
{
public:
    explicit MaskedEditAccessible(CObfuscatedEdit* edit) : QAccessibleWidget(edit, QAccessible::EditableText)
    {}

    QString text(QAccessible::Text kind) const override
    {
        // Only the value is replaced; the name, description and other texts come from the base
        // class.
        if (kind == QAccessible::Value)
            return static_cast<const CObfuscatedEdit*>(widget())->MaskedText();
        return QAccessibleWidget::text(kind);
    }

    QAccessible::State state() const override
    {
        QAccessible::State state = QAccessibleWidget::state();
        state.passwordEdit = true;
        state.editable = true;
        state.readOnly = static_cast<const CObfuscatedEdit*>(widget())->IsReadOnly();
        return state;
    }
};

// Null for another class lets Qt go on to its other factories. The name is compared before the
// cast, which is unchecked.
QAccessibleInterface* masked_edit_factory(const QString& class_name, QObject* object)
{
    if (class_name == QLatin1String("CObfuscatedEdit") && object && object->isWidgetType())
        return new MaskedEditAccessible(static_cast<CObfuscatedEdit*>(object));
    return nullptr;
}

} // namespace

void InstallMaskedEditAccessibility()
{
    // Each field's constructor calls this; the static's initialiser runs on the first call only,
    // so the factory is not added again.
    static const bool installed = [] {
        QAccessible::installFactory(masked_edit_factory);
        return true;
    }();
    (void)installed;
}
