/*
 * Rejects a whole input for one refused character and accepts everything else, the empty text
 * included.
 */
#include "ui/components/store_path/path_name_validator.h"

#include "ui/components/store_path/store_path_text.h"

QValidator::State PathNameValidator::validate(QString& input, int& /*position*/) const
{
    for (QChar character : input) {
        if (IsRefusedFolderNameCharacter(character))
            return Invalid;
    }
    return Acceptable;
}
