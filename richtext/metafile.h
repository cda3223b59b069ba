#pragma once

// What can be drawn of a Windows metafile without Windows: its bitmaps.
//
// A picture pasted into WordPad or Word is usually stored as a metafile (WMF
// or EMF) that wraps one device-independent bitmap. These records are drawn,
// each bitmap at its place in the metafile's frame, when it copies its
// source (SRCCOPY):
//  - WMF: META_STRETCHDIB, META_DIBSTRETCHBLT, META_DIBBITBLT, META_SETDIBTODEV;
//  - EMF: EMR_STRETCHDIBITS, EMR_STRETCHBLT, EMR_BITBLT, EMR_SETDIBITSTODEVICE.
// Every other record (lines, shapes, text, masks, EMF+ comments) is not
// drawn: where they are the picture stays transparent. A metafile without
// a drawable bitmap gives a null image, and its caller a stand-in.

#include <QByteArrayView>
#include <QImage>

namespace fusato {

// The bitmaps of a WMF (with or without its placeable header) or an EMF,
// drawn on a transparent image of the metafile's frame, at the resolution of
// its finest bitmap (a single bitmap filling the frame is given as it is).
QImage drawMetafile(QByteArrayView metafile);

// A packed device-independent bitmap (a BITMAPINFO and its bits), as \dibitmap
// and the metafile records carry it.
QImage decodeDib(QByteArrayView dib);

} // namespace fusato
