#include "ui/components/warnings/load_rtf.h"

#include "engine/foundation/diagnostics/vellumcrest_fatal_error.h"
#include "engine/foundation/diagnostics/vellumcrest_trace_log.h"

#include <QFile>

// The texts live in vc_ui, a static library: naming the resource's
// initialiser keeps its object file in every program that loads a text. (The
// initialiser cannot be named inside a namespace.)
static bool RegisterBuiltInTexts()
{
    Q_INIT_RESOURCE(warning_texts);
    return true;
}

namespace {

void EnsureBuiltInTexts()
{
    static const bool registered = RegisterBuiltInTexts();
    (void)registered;
}

[[noreturn]] void Fail(const char* step)
{
    LogMessageFormat("LoadRTF: %s failed", step);
    VC_FATAL("LoadRTF");
}

} // namespace

QString BuiltInTextPath(int id, const char* type)
{
    return QStringLiteral(":/vellumcrest/texts/%1/%2")
        .arg(QString::fromLatin1(type != nullptr ? type : "RTF"))
        .arg(id);
}

void LoadRTF(int id, const char* type, std::string& text)
{
    EnsureBuiltInTexts();
    QFile resource(BuiltInTextPath(id, type));
    if (!resource.exists())
        Fail("FindResource");
    if (!resource.open(QIODevice::ReadOnly))
        Fail("LoadResource");
    const qint64 size = resource.size();
    if (size <= 0)
        Fail("SizeofResource");
    const QByteArray bytes = resource.read(size);
    if (bytes.size() != size)
        Fail("LockResource");
    text.assign(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}
