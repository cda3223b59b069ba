#include "clipboardtransfer.h"

#include <QDataStream>
#include <QIODevice>
#include <QMimeData>
#include <QStringList>

namespace fusato {

static constexpr quint32 kMagic = 0x46534350; // "FSCP"
static constexpr quint32 kVersion = 1;

QByteArray packMimeData(const QMimeData &data)
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out.setVersion(QDataStream::Qt_6_4);
    const QStringList formats = data.formats();
    out << kMagic << kVersion << quint32(formats.size());
    for (const QString &format : formats)
        out << format << data.data(format);
    return bytes;
}

std::unique_ptr<QMimeData> unpackMimeData(const QByteArray &bytes)
{
    QDataStream in(bytes);
    in.setVersion(QDataStream::Qt_6_4);
    quint32 magic = 0, version = 0, count = 0;
    in >> magic >> version >> count;
    if (in.status() != QDataStream::Ok || magic != kMagic || version != kVersion)
        return {};
    auto data = std::make_unique<QMimeData>();
    for (quint32 i = 0; i < count; ++i) {
        QString format;
        QByteArray content;
        in >> format >> content;
        if (in.status() != QDataStream::Ok || format.isEmpty())
            return {};
        data->setData(format, content);
    }
    if (!in.atEnd())
        return {};
    return data;
}

} // namespace fusato
