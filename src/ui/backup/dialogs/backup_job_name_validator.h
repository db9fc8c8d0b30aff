#pragma once
// A job's name becomes a folder name of every file the job backs up, so the
// name edit refuses, as typed or pasted, every character a folder name
// cannot hold: the store path separator "\", the characters the store paths
// refuse in folder names (/ : * ? " < > |) and control characters.
#include <QValidator>

bool IsRefusedJobNameCharacter(QChar character);

class BackupJobNameValidator : public QValidator
{
    Q_OBJECT

public:
    explicit BackupJobNameValidator(QObject* parent = nullptr) : QValidator(parent) {}

    State validate(QString& input, int& position) const override;
};
