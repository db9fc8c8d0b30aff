#pragma once
// A plain edit field for text that should not reach input-method history or
// prediction (the message window's text): it marks its data as sensitive and
// is otherwise a QLineEdit, its panel drawn as KeepLineEditPanels draws it.
//
// It cannot keep other programs from seeing the keys: no desktop offers a hook
// chain to cut (under X11 any client can read the keyboard, under Wayland only
// the focused window gets keys).
#include <QLineEdit>

class CNoKeyLogEdit : public QLineEdit
{
    Q_OBJECT

public:
    explicit CNoKeyLogEdit(QWidget* parent = nullptr);
};
