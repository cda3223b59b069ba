#pragma once

// What can be drawn of a Windows metafile without Windows.
//
// A picture pasted into WordPad or Word is usually stored as a metafile (WMF
// or EMF) that wraps one device-independent bitmap. These records are drawn,
// each bitmap at its place in the metafile's frame, when it copies its
// source (SRCCOPY):
//  - WMF: META_STRETCHDIB, META_DIBSTRETCHBLT, META_DIBBITBLT, META_SETDIBTODEV;
//  - EMF: EMR_STRETCHDIBITS, EMR_STRETCHBLT, EMR_BITBLT, EMR_SETDIBITSTODEVICE.
// A metafile that also draws lines, shapes or text (a logo) is played as GDI
// would, with QPainter: pens, brushes, fonts and stock objects, the window,
// viewport and world mappings, SaveDC and RestoreDC, lines, polylines,
// polygons, Bézier curves, rectangles, ellipses, arcs, chords and pies, EMF
// paths, text (ANSI or UTF-16, colours, background, alignment, advances),
// and the bitmaps above. Its canvas is the size the picture is shown at.
// Other records (regions, clipping but a text's, raster operations, pattern
// brushes, EMF+ comments, escapes) are skipped. A metafile with nothing
// drawable gives a null image, and its caller a stand-in.
//
// A bitmap is drawn only from all of its pixels: one whose bits are cut
// short, or whose kind Qt would fill only in part, is not drawn; what a
// run-length compressed bitmap skips stays transparent.
//
// What drawing costs is bounded by a budget of pixels, each of them 4 bytes
// held or drawn: every bitmap decoded, part copied, canvas and drawing is
// taken from it first (a shape by what it covers of the canvas, at least a
// few pixels, and so is each character), and a picture that would go beyond
// it gives a null image (its caller's stand-in). The number of records,
// objects and saved states is bounded, and coordinates are kept within some
// canvases of it.

#include <QByteArrayView>
#include <QImage>
#include <QSizeF>

#include <algorithm>

namespace fusato {

class PixelBudget
{
public:
    // A template's allowance: enough for any picture a letter shows (a page
    // at 200 dpi), however it is compressed.
    static constexpr qint64 kFreePixels = 4 * 1024 * 1024;
    // Beyond it, what a picture's own bytes buy: its pixels at one bit each,
    // so that drawing costs a small multiple of the template's size.
    static constexpr qint64 kPixelsPerByte = 8;

    // The pixels a picture's bytes add to the budget.
    void grant(qsizetype bytes) { m_left += kPixelsPerByte * std::max<qsizetype>(bytes, 0); }
    // False, taking nothing, when fewer pixels are left.
    bool take(qint64 pixels)
    {
        if (pixels < 0 || pixels > m_left)
            return false;
        m_left -= pixels;
        return true;
    }
    qint64 left() const { return m_left; }

private:
    qint64 m_left = kFreePixels;
};

// A WMF (with or without its placeable header) or an EMF, drawn on a
// transparent image of the metafile's frame. Bitmaps alone are drawn at the
// resolution of the finest (a single bitmap filling the frame is given as it
// is); lines, shapes and text at shown, the size in pixels the picture is
// shown at, else at the metafile's own size.
QImage drawMetafile(QByteArrayView metafile, PixelBudget &budget, QSizeF shown = {});

// A packed device-independent bitmap (a BITMAPINFO and its bits), as \dibitmap
// and the metafile records carry it.
QImage decodeDib(QByteArrayView dib, PixelBudget &budget);

} // namespace fusato
