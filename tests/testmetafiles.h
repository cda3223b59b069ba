#pragma once

#include <QByteArray>
#include <QImage>
#include <QList>
#include <QRect>

namespace fusato::test {

// A packed DIB of an image: BITMAPINFOHEADER, 24 bits a pixel, bottom-up.
QByteArray packedDib(const QImage &image);

// A BITMAPINFOHEADER and its colour table, before bits made by hand.
QByteArray dibHeader(int width, int height, int bitCount, quint32 compression, const QList<QRgb> &colours = {});

// A WMF whose window is frame, with one META_STRETCHDIB record for each
// image, drawn at its rectangle; with a line and no bitmap when images is
// empty. A record copies the whole of dib instead, when it is given.
struct WmfBitmap
{
    QImage image;
    QRect target;
    QByteArray dib = {};
};
QByteArray wmfWithBitmaps(QRect frame, const QList<WmfBitmap> &bitmaps);

// An EMF of one EMR_STRETCHDIBITS record filling its bounds.
QByteArray emfWithBitmap(const QImage &image);

// Little-endian numbers, 16 or 32 bits each, as records hold them.
QByteArray words(std::initializer_list<int> values);
QByteArray ints(std::initializer_list<qint64> values);

// A WMF made record by record, each record's parameters as they are stored
// (most of them last first); the header gives it room for objects.
class WmfBuilder
{
public:
    WmfBuilder &record(int function, const QByteArray &parameters = {});
    // With a placeable header when bounds is not empty.
    QByteArray bytes(int objects = 16, QRect bounds = {}, int inch = 1440) const;

private:
    QByteArray m_records;
};

// An EMF made record by record (type and the fields after its size), on a
// device of one pixel a millimetre whose frame is bounds.
class EmfBuilder
{
public:
    explicit EmfBuilder(QRect bounds) : m_bounds(bounds) {}
    EmfBuilder &record(int type, const QByteArray &fields = {});
    QByteArray bytes(int objects = 16) const;

private:
    QRect m_bounds;
    QByteArray m_records;
    int m_count = 0;
};

// The bytes in hex, as a {\pict} group holds them.
QByteArray hexLines(const QByteArray &bytes);

} // namespace fusato::test
