/*
 * Turns a document's image resources into PNG or JPEG bytes for embedding, and works out the size
 * a picture is shown at. pictureData looks up the format's named resource and keeps PNG or JPEG
 * bytes as they are, reading only their size; other bytes, and QImage or QPixmap resources, are
 * re-encoded as PNG by encodePng. pictureDisplaySize needs only the format and the pixel size that
 * pictureData reports.
 */
#include "picturedata.h"

#include "rtfvocabulary.h"

#include <QBuffer>
#include <QImage>
#include <QImageReader>
#include <QPixmap>
#include <QTextDocument>
#include <QTextFormat>
#include <QUrl>

namespace fusato {

static PictureData::Type encodedType(const QByteArray &bytes)
{
    switch (pictureSignature(bytes)) {
    case PictureSignature::Png: return PictureData::Type::Png;
    case PictureSignature::Jpeg: return PictureData::Type::Jpeg;
    default: return PictureData::Type::None;
    }
}

// A null image gives an empty picture of type None, and so does a failed save, dropping whatever
// the buffer had taken.
static PictureData encodePng(const QImage &image)
{
    PictureData picture;
    if (image.isNull())
        return picture;
    QBuffer buffer(&picture.bytes);
    buffer.open(QIODevice::WriteOnly);
    if (!image.save(&buffer, "PNG"))
        return {};
    picture.type = PictureData::Type::Png;
    picture.pixelSize = image.size();
    return picture;
}

PictureData pictureData(const QTextDocument &document, const QTextImageFormat &format)
{
    const QString name = format.name();
    if (name.isEmpty())
        return {};
    const QVariant resource = document.resource(QTextDocument::ImageResource, QUrl(name));
    switch (resource.typeId()) {
    case QMetaType::QByteArray: {
        const QByteArray bytes = resource.toByteArray();
        const PictureData::Type type = encodedType(bytes);
        if (type == PictureData::Type::None) // GIF, BMP, ...: not embeddable as is
            return encodePng(QImage::fromData(bytes));
        QBuffer buffer;
        buffer.setData(bytes);
        buffer.open(QIODevice::ReadOnly);
        // The reader takes the size from the header without decoding the pixels.
        QImageReader reader(&buffer);
        const QSize size = reader.size();
        // Bytes whose signature matches but whose header cannot be read give nothing rather than a
        // picture of unknown size.
        if (!size.isValid())
            return {};
        return {type, bytes, size};
    }
    case QMetaType::QImage:
        return encodePng(resource.value<QImage>());
    case QMetaType::QPixmap:
        return encodePng(resource.value<QPixmap>().toImage());
    default:
        return {};
    }
}

QSizeF pictureDisplaySize(const QTextImageFormat &format, QSize pixelSize)
{
    const bool hasWidth = format.hasProperty(QTextFormat::ImageWidth) && format.width() > 0;
    const bool hasHeight = format.hasProperty(QTextFormat::ImageHeight) && format.height() > 0;
    if (hasWidth && hasHeight)
        return {format.width(), format.height()};
    // An empty pixel size returns here, so the scaling below never divides by zero.
    if (pixelSize.isEmpty())
        return {qreal(pixelSize.width()), qreal(pixelSize.height())};
    // Scales the other side by the aspect ratio: a width of 200 on a 400x300 picture gives
    // 200x150.
    if (hasWidth)
        return {format.width(), format.width() * pixelSize.height() / pixelSize.width()};
    if (hasHeight)
        return {format.height() * pixelSize.width() / pixelSize.height(), format.height()};
    return {qreal(pixelSize.width()), qreal(pixelSize.height())};
}

} // namespace fusato
