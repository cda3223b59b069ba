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

// The bytes in hex, as a {\pict} group holds them.
QByteArray hexLines(const QByteArray &bytes);

} // namespace fusato::test
