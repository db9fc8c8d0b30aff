/*
 * Checks the whole text on each edit. A single refused character makes it Invalid, so the line
 * edit rejects the change; empty text is Acceptable here.
 */
#include "ui/backup/dialogs/backup_job_name_validator.h"

#include "ui/components/store_path/store_path_text.h"

#include <algorithm>

bool IsRefusedJobNameCharacter(QChar character)
{
    return character == QChar(kStorePathSeparator) || IsRefusedFolderNameCharacter(character) ||
           character.category() == QChar::Other_Control;
}

QValidator::State BackupJobNameValidator::validate(QString& input, int&) const
{
    return std::any_of(input.cbegin(), input.cend(), IsRefusedJobNameCharacter) ? Invalid : Acceptable;
}
