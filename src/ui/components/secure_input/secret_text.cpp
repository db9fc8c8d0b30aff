#include "ui/components/secure_input/secret_text.h"

#include "engine/foundation/memory/vellumcrest_clear_buffer.h"
#include "engine/foundation/memory/vellumcrest_obfuscated_string.h"

#include <QByteArrayView>
#include <QStringDecoder>

#include <algorithm>
#include <utility>

void ReserveSecretText(QString& text, qsizetype capacity)
{
    if (text.isDetached() && text.capacity() >= capacity)
        return;
    QString larger;
    larger.reserve(std::max(capacity, text.size()));
    larger.append(text);
    ZeroText(text);
    text = std::move(larger);
}

void AppendSecret(QString& text, const ObfuscatedString& secret)
{
    ClearString clear;
    secret.GetClearString(clear);
    if (clear.GetText() == nullptr || clear.GetLength() == 0)
        return;
    const qsizetype bytes = static_cast<qsizetype>(clear.GetLength());
    const qsizetype start = text.size();
    // A UTF-8 sequence never decodes into more UTF-16 units than it has bytes.
    ReserveSecretText(text, start + bytes);
    text.resize(start + bytes);
    // Stateless: an unfinished sequence at the end becomes U+FFFD instead of
    // waiting, with its bytes, in the decoder for more.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QChar* const begin = text.data();
    const QChar* end = decoder.appendToBuffer(begin + start, QByteArrayView(clear.GetText(), bytes));
    text.resize(end - begin);
}

void ZeroText(QString& text)
{
    if (text.isDetached())
        std::fill_n(text.data(), text.size(), QChar(0));
    text = QString();
}
