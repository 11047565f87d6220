/*
 * Turns a text file's bytes into a QString, reading UTF-16LE when the first two bytes are FF FE
 * and UTF-8 otherwise, and writes text back as UTF-16LE with a byte order mark. The two functions
 * share no state.
 */
#include "platform/TextCodec.h"

#include <QStringDecoder>
#include <QStringEncoder>

namespace platform {

QString decodeText(const QByteArray& bytes) {
    if (bytes.size() >= 2 && static_cast<unsigned char>(bytes[0]) == 0xFF &&
        static_cast<unsigned char>(bytes[1]) == 0xFE) {
        QStringDecoder decoder(QStringDecoder::Utf16LE, QStringDecoder::Flag::Default);
        // An odd trailing byte is half a character: drop it rather than guess.
        const qsizetype evenSize = (bytes.size() - 2) & ~qsizetype(1);
        // Decoding starts past the FF FE mark. For example, 7 bytes leave 5 after the mark, which
        // the mask rounds down to 4 bytes, two characters.
        return decoder.decode(QByteArrayView(bytes.constData() + 2, evenSize));
    }
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Default);
    QByteArrayView view(bytes);
    if (view.startsWith("\xEF\xBB\xBF"))
        view = view.sliced(3);
    return decoder.decode(view);
}

QByteArray encodeUtf16LeWithBom(const QString& text) {
    QStringEncoder encoder(QStringEncoder::Utf16LE, QStringEncoder::Flag::WriteBom);
    return encoder.encode(text);
}

} // namespace platform
