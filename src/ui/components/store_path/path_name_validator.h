#pragma once
// Refuses any input holding a character that cannot be part of a folder
// name, so such a character typed or pasted into a line edit has no effect.
#include <QValidator>

class PathNameValidator : public QValidator
{
    Q_OBJECT

public:
    using QValidator::QValidator;
    State validate(QString& input, int& position) const override;
};
