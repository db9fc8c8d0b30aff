/*
 * Cuts a path to its last part and writes numbers as grouped text.
 */
#include "ui/documents/prompts/prompt_text.h"

#include "engine/foundation/utilities/vellumcrest_utilities_format.h"

#include <algorithm>

QString FileNamePart(const QString& path)
{
    const qsizetype separator =
        std::max(path.lastIndexOf(QLatin1Char('\\')), path.lastIndexOf(QLatin1Char('/')));
    // With no separator both searches give -1, so mid(0) returns the whole text.
    return path.mid(separator + 1);
}

QString GroupedNumber(std::int64_t value, PromptNumberFormat format)
{
    return QString::fromStdString((format != nullptr ? format : &NumberFormat)(value));
}
