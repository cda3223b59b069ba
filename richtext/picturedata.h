#pragma once

#include <QByteArray>
#include <QList>
#include <QSize>
#include <QTextFormat>

class QTextDocument;

namespace fusato {

// A picture of a document as encoded bytes, ready to embed in RTF or HTML.
struct PictureData
{
    enum class Type { None, Png, Jpeg };

    Type type = Type::None;
    QByteArray bytes;
    QSize pixelSize;

    explicit operator bool() const { return type != Type::None; }
};

// The picture an image format shows: the original PNG or JPEG bytes that the
// document's image resource holds, otherwise the image encoded as PNG.
// Gives nothing when the document has no picture under that name.
PictureData pictureData(const QTextDocument &document, const QTextImageFormat &format);

// The size, in pixels at 96 dpi, at which an image format shows a picture:
// its width and height when set, the picture's own size otherwise, keeping
// the aspect ratio when only one of them is set.
QSizeF pictureDisplaySize(const QTextImageFormat &format, QSize pixelSize);

// A run of a document's text that shows a picture: each of its characters
// is an object replacement character showing the format's picture.
struct PictureRun
{
    int position = 0;
    int length = 0;
    QTextImageFormat format;
};

// The document's picture runs, in document order.
QList<PictureRun> pictureRuns(const QTextDocument &document);

} // namespace fusato
