#include "metafile.h"

#include "rtfvocabulary.h"

#include <QBuffer>
#include <QFont>
#include <QFontMetricsF>
#include <QImageReader>
#include <QPainter>
#include <QPainterPath>
#include <QtEndian>
#include <QtMath>

#include <algorithm>
#include <bit>
#include <cmath>
#include <optional>
#include <vector>

namespace fusato {

namespace {

constexpr quint32 kSrcCopy = 0x00CC0020;
constexpr int kMaxSide = 20000;          // pixels of one bitmap, or of the drawn frame
constexpr qint64 kMaxCanvasPixels = 16 * 1024 * 1024;

// A bitmap's compression.
enum : quint32 { BiRgb = 0, BiRle8 = 1, BiRle4 = 2, BiBitfields = 3, BiJpeg = 4, BiPng = 5 };

// The bitmaps drawn, by their bits a pixel and compression: those that Qt's
// BMP reader fills whole from all their bits, and the run-length ones, which
// are expanded here. Qt leaves the pixels of any other kind as they were.
struct DibKind
{
    int bitCount;
    quint32 compression;
};
constexpr DibKind kDibKinds[] = {
    {1, BiRgb}, {4, BiRgb}, {8, BiRgb}, {16, BiRgb}, {24, BiRgb}, {32, BiRgb},
    {16, BiBitfields}, {32, BiBitfields}, {8, BiRle8}, {4, BiRle4},
};

// One picture's drawing: the budget it takes from, and whether it ran out,
// which ends the drawing.
struct Drawing
{
    PixelBudget &budget;
    bool over = false;

    bool take(qint64 pixels)
    {
        over = over || !budget.take(pixels);
        return !over;
    }
};

// Reads little-endian numbers, giving 0 past the end.
class Bytes
{
public:
    explicit Bytes(QByteArrayView data) : m_data(data) {}
    qsizetype size() const { return m_data.size(); }
    bool has(qsizetype offset, qsizetype length) const
    {
        return offset >= 0 && length >= 0 && offset <= m_data.size() && length <= m_data.size() - offset;
    }
    quint8 u8(qsizetype offset) const { return has(offset, 1) ? quint8(m_data[offset]) : 0; }
    quint16 u16(qsizetype offset) const { return has(offset, 2) ? qFromLittleEndian<quint16>(m_data.data() + offset) : 0; }
    qint16 s16(qsizetype offset) const { return qint16(u16(offset)); }
    quint32 u32(qsizetype offset) const { return has(offset, 4) ? qFromLittleEndian<quint32>(m_data.data() + offset) : 0; }
    qint32 s32(qsizetype offset) const { return qint32(u32(offset)); }
    QByteArrayView slice(qsizetype offset, qsizetype length) const
    {
        return has(offset, length) ? m_data.sliced(offset, length) : QByteArrayView();
    }
    QByteArrayView from(qsizetype offset) const
    {
        return offset >= 0 && offset <= m_data.size() ? m_data.sliced(offset) : QByteArrayView();
    }

private:
    QByteArrayView m_data;
};

// Where the bits start in a packed DIB: after its header, its colour table
// and, for some headers, its colour masks. -1 when the header is not one.
qsizetype bitsOffset(const Bytes &dib)
{
    const quint32 headerSize = dib.u32(0);
    if (headerSize == 12) { // BITMAPCOREHEADER
        const int bitCount = dib.u16(10);
        return 12 + (bitCount <= 8 ? 3 * (qsizetype(1) << bitCount) : 0);
    }
    if (headerSize < 40 || headerSize > 124 || !dib.has(0, 40))
        return -1;
    const int bitCount = dib.u16(14);
    const quint32 compression = dib.u32(16);
    const quint32 used = dib.u32(32);
    // No colour table for 0 bits a pixel: the bits are a PNG or JPEG file.
    qsizetype colours = used ? qsizetype(std::min<quint32>(used, 256)) : bitCount >= 1 && bitCount <= 8 ? qsizetype(1) << bitCount : 0;
    qsizetype masks = 0;
    if (headerSize == 40 && compression == 3) // BI_BITFIELDS
        masks = 12;
    else if (headerSize == 40 && compression == 6) // BI_ALPHABITFIELDS
        masks = 16;
    if (used > 256)
        colours = qsizetype(used);
    return qsizetype(headerSize) + masks + 4 * colours;
}

// A bitmap whose bits are a PNG or JPEG file, as its compression says (no
// other format), sized before it is decoded.
QImage encodedImage(Drawing &drawing, QByteArrayView bits, quint32 compression)
{
    QByteArray data = bits.toByteArray();
    QBuffer buffer(&data);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, compression == BiPng ? "PNG" : "JPEG");
    reader.setAutoDetectImageFormat(false);
    const QSize size = reader.size();
    if (size.isEmpty() || size.width() > kMaxSide || size.height() > kMaxSide
        || !drawing.take(qint64(size.width()) * size.height()))
        return {};
    return reader.read();
}

// A run-length compressed bitmap (bottom-up, 8 or 4 bits a pixel) expanded
// on a transparent image: runs of one index, and literal runs padded to a
// word. What the ends of lines and of the bitmap, the jumps, and indexes
// beyond the colour table leave out stays transparent.
QImage rleImage(const Bytes &header, QByteArrayView bits, int width, int height, int bitCount)
{
    if (height < 0)
        return {};
    const quint32 used = header.u32(32);
    const int colourCount = used ? int(std::min<quint32>(used, 256)) : 1 << bitCount;
    const qsizetype table = header.u32(0);
    if (!header.has(table, 4 * qsizetype(colourCount)))
        return {};
    QImage image(width, height, QImage::Format_ARGB32);
    if (image.isNull())
        return {};
    image.fill(Qt::transparent);
    const Bytes data(bits);
    int x = 0;
    int y = 0; // from the bottom
    const auto put = [&](int index) {
        if (x < width && y < height && index < colourCount) {
            const qsizetype at = table + 4 * index;
            reinterpret_cast<QRgb *>(image.scanLine(height - 1 - y))[x]
                = qRgb(header.u8(at + 2), header.u8(at + 1), header.u8(at));
        }
        ++x;
    };
    // The index of a run's i-th pixel: a byte each, or two to a byte.
    const auto index = [bitCount](int byte, int i) { return bitCount == 8 ? byte : i % 2 ? byte & 0x0F : byte >> 4; };
    qsizetype at = 0;
    while (y < height && data.has(at, 2)) {
        const int count = data.u8(at);
        const int value = data.u8(at + 1);
        at += 2;
        if (count > 0) {
            for (int i = 0; i < count && x < width; ++i)
                put(index(value, i));
            continue;
        }
        switch (value) {
        case 0: // end of line
            x = 0;
            ++y;
            break;
        case 1: // end of bitmap
            y = height;
            break;
        case 2: // a jump right and up
            x = std::min(x + data.u8(at), width);
            y = std::min(y + data.u8(at + 1), height);
            at += 2;
            break;
        default: { // a literal run
            const qsizetype bytes = bitCount == 8 ? value : (value + 1) / 2;
            for (int i = 0; i < value && x < width; ++i)
                put(index(data.u8(at + (bitCount == 8 ? i : i / 2)), i));
            at += (bytes + 1) & ~qsizetype(1);
            break;
        }
        }
    }
    return image;
}

// A DIB from its header (with colour table) and its bits, through the BMP
// reader (a BMP file is the same with a file header in front), once its
// pixels are taken from the budget and its bits are known to be all there.
QImage dibImage(Drawing &drawing, QByteArrayView info, QByteArrayView bits)
{
    const Bytes header(info);
    const quint32 headerSize = header.u32(0);
    int width = 0;
    int height = 0;
    int bitCount = 0;
    quint32 compression = BiRgb;
    if (headerSize == 12) {
        width = header.u16(4);
        height = header.s16(6);
        bitCount = header.u16(10);
    } else if (headerSize >= 40 && header.has(0, 40)) {
        width = header.s32(4);
        height = header.s32(8);
        bitCount = header.u16(14);
        compression = header.u32(16);
    } else {
        return {};
    }
    const qint64 rows = std::abs(qint64(height));
    if (width <= 0 || rows == 0 || width > kMaxSide || rows > kMaxSide)
        return {};
    if (compression == BiJpeg || compression == BiPng)
        return encodedImage(drawing, bits, compression);
    const bool known = std::any_of(std::cbegin(kDibKinds), std::cend(kDibKinds), [&](const DibKind &kind) {
        return kind.bitCount == bitCount && kind.compression == compression;
    });
    if (!known || !drawing.take(width * rows))
        return {};
    if (compression == BiRle8 || compression == BiRle4)
        return rleImage(header, bits, width, height, bitCount);
    // Every row; the last one's padding may be missing.
    const qint64 rowBytes = (qint64(width) * bitCount + 7) / 8;
    const qint64 stride = (qint64(width) * bitCount + 31) / 32 * 4;
    if (bits.size() < stride * (rows - 1) + rowBytes)
        return {};
    const qsizetype padding = qsizetype(std::max<qint64>(stride * rows - bits.size(), 0));
    QByteArray file;
    file.reserve(14 + info.size() + bits.size() + padding);
    file.append("BM");
    const auto append32 = [&file](quint32 value) {
        char bytes[4];
        qToLittleEndian(value, bytes);
        file.append(bytes, 4);
    };
    append32(quint32(14 + info.size() + bits.size() + padding));
    append32(0);
    append32(quint32(14 + info.size()));
    file.append(info);
    file.append(bits);
    file.append(padding, '\0');
    return QImage::fromData(file, "BMP");
}

// A bitmap drawn by a record: the image, and where it goes in the
// metafile's logical coordinates.
struct Placed
{
    QImage image;
    QRectF target;
};

// The part of a DIB that a record copies. Bottom-up DIBs count their source
// rows from the bottom. The record's numbers may be any, hence 64 bits.
QImage sourcePart(Drawing &drawing, const QImage &image, qint64 x, qint64 y, qint64 width, qint64 height, bool bottomUp)
{
    if (width <= 0 || height <= 0 || (x == 0 && y == 0 && width >= image.width() && height >= image.height()))
        return image;
    const qint64 top = bottomUp ? image.height() - y - height : y;
    const qint64 left = std::max<qint64>(x, 0);
    const qint64 right = std::min<qint64>(x + width, image.width());
    const qint64 upper = std::max<qint64>(top, 0);
    const qint64 lower = std::min<qint64>(top + height, image.height());
    if (left >= right || upper >= lower || !drawing.take((right - left) * (lower - upper)))
        return {};
    return image.copy(int(left), int(upper), int(right - left), int(lower - upper));
}

bool isBottomUp(QByteArrayView info)
{
    const Bytes header(info);
    return header.u32(0) == 12 ? header.s16(6) > 0 : header.s32(8) > 0;
}

// A bitmap placed in logical coordinates; a negative size mirrors it.
std::optional<Placed> place(Drawing &drawing, const QImage &image, qreal x, qreal y, qreal width, qreal height)
{
    if (image.isNull() || width == 0 || height == 0)
        return {};
    QImage drawn = image;
    if (width < 0 || height < 0) {
        if (!drawing.take(qint64(image.width()) * image.height()))
            return {};
        drawn = image.mirrored(width < 0, height < 0);
    }
    return Placed{drawn, QRectF(std::min(x, x + width), std::min(y, y + height), std::abs(width), std::abs(height))};
}

// The bitmap that a WMF record draws, and where, when it is one of the
// bitmap records. The parameters come last first.
std::optional<Placed> wmfBitmap(Drawing &drawing, quint16 function, const Bytes &record)
{
    const qsizetype p = 6;
    switch (function) {
    case 0x0F43: { // META_STRETCHDIB
        if (record.u32(p) != kSrcCopy || record.u16(p + 4) != 0) // DIB_RGB_COLORS only
            return {};
        const QByteArrayView dib = record.from(p + 22);
        const qsizetype offset = bitsOffset(Bytes(dib));
        if (offset < 0 || offset > dib.size())
            return {};
        const QImage image = dibImage(drawing, dib.first(offset), dib.sliced(offset));
        return place(drawing, sourcePart(drawing, image, record.s16(p + 12), record.s16(p + 10), record.s16(p + 8),
                                         record.s16(p + 6), isBottomUp(dib)),
                     record.s16(p + 20), record.s16(p + 18), record.s16(p + 16), record.s16(p + 14));
    }
    case 0x0B41:   // META_DIBSTRETCHBLT
    case 0x0940: { // META_DIBBITBLT
        const bool stretch = function == 0x0B41;
        const qsizetype fixed = stretch ? 20 : 16; // the parameters before the bitmap
        if (record.u32(p) != kSrcCopy || record.size() <= p + fixed)
            return {};
        const QByteArrayView dib = record.from(p + fixed);
        const qsizetype offset = bitsOffset(Bytes(dib));
        if (offset < 0 || offset > dib.size())
            return {};
        const QImage image = dibImage(drawing, dib.first(offset), dib.sliced(offset));
        if (stretch) {
            return place(drawing, sourcePart(drawing, image, record.s16(p + 10), record.s16(p + 8), record.s16(p + 6),
                                             record.s16(p + 4), isBottomUp(dib)),
                         record.s16(p + 18), record.s16(p + 16), record.s16(p + 14), record.s16(p + 12));
        }
        const int width = record.s16(p + 10);
        const int height = record.s16(p + 8);
        return place(drawing, sourcePart(drawing, image, record.s16(p + 6), record.s16(p + 4), width, height, isBottomUp(dib)),
                     record.s16(p + 14), record.s16(p + 12), width, height);
    }
    case 0x0D33: { // META_SETDIBTODEV
        if (record.u16(p) != 0)
            return {};
        const QByteArrayView dib = record.from(p + 18);
        const qsizetype offset = bitsOffset(Bytes(dib));
        if (offset < 0 || offset > dib.size())
            return {};
        const QImage image = dibImage(drawing, dib.first(offset), dib.sliced(offset));
        const int width = record.s16(p + 12);
        const int height = record.s16(p + 10);
        return place(drawing, sourcePart(drawing, image, record.s16(p + 8), record.s16(p + 6), width, height, isBottomUp(dib)),
                     record.s16(p + 16), record.s16(p + 14), width, height);
    }
    default:
        return {};
    }
}

// An EMF rectangle, whose right and bottom edges are inside it.
QRectF inclusiveRect(const Bytes &record, qsizetype at)
{
    return QRectF(QPointF(record.s32(at), record.s32(at + 4)),
                  QPointF(qreal(record.s32(at + 8)) + 1, qreal(record.s32(at + 12)) + 1));
}

// The bitmap that an EMF record draws, and where, when it is one of the
// bitmap records.
std::optional<Placed> emfBitmap(Drawing &drawing, quint32 type, const Bytes &record)
{
    // The bitmap of a record: its header and its bits, wherever they are.
    const auto bitmap = [&record, &drawing](qsizetype infoAt) {
        const QByteArrayView info = record.slice(record.u32(infoAt), record.u32(infoAt + 4));
        const QByteArrayView bits = record.slice(record.u32(infoAt + 8), record.u32(infoAt + 12));
        return std::pair{info.isEmpty() ? QImage() : dibImage(drawing, info, bits), isBottomUp(info)};
    };
    switch (type) {
    case 81:   // EMR_STRETCHDIBITS
    case 80: { // EMR_SETDIBITSTODEVICE: the same fields up to the colours, without an operation
        if ((type == 81 && record.u32(68) != kSrcCopy) || record.u32(64) != 0)
            return {};
        const auto [image, bottomUp] = bitmap(48);
        const QRectF target = inclusiveRect(record, 8);
        return place(drawing, sourcePart(drawing, image, record.s32(32), record.s32(36), record.s32(40), record.s32(44), bottomUp),
                     target.x(), target.y(), target.width(), target.height());
    }
    case 76:   // EMR_BITBLT
    case 77: { // EMR_STRETCHBLT
        if (record.u32(40) != kSrcCopy || record.u32(88) == 0)
            return {}; // another operation, or a fill without a bitmap
        const auto [image, bottomUp] = bitmap(84);
        const int width = type == 77 ? record.s32(100) : record.s32(32);
        const int height = type == 77 ? record.s32(104) : record.s32(36);
        const QRectF target = inclusiveRect(record, 8);
        return place(drawing, sourcePart(drawing, image, record.s32(44), record.s32(48), width, height, bottomUp),
                     target.x(), target.y(), target.width(), target.height());
    }
    default:
        return {};
    }
}

// Where a WMF's records start, after its header (and placeable header), or -1.
qsizetype wmfRecords(const Bytes &wmf)
{
    const qsizetype header = wmf.u32(0) == 0x9AC6CDD7 ? 22 : 0;
    return wmf.u16(header + 2) == 9 ? header + 18 : -1;
}

// Each WMF record, until META_EOF, one too short to be a record, or visit
// returning false. The last record may be cut short by the end of the file.
template <typename Visit>
void forEachWmfRecord(const Bytes &wmf, Visit visit)
{
    qsizetype at = wmfRecords(wmf);
    if (at < 0)
        return;
    while (wmf.has(at, 6)) {
        const qint64 words = wmf.u32(at);
        const quint16 function = wmf.u16(at + 4);
        if (function == 0 || words < 3)
            break; // META_EOF
        const qsizetype size = qsizetype(std::min<qint64>(words * 2, wmf.size() - at));
        if (!visit(function, Bytes(wmf.slice(at, size))))
            break;
        at += size;
    }
}

// Each EMF record, the header included, until EMR_EOF, one whose size does
// not fit, or visit returning false.
template <typename Visit>
void forEachEmfRecord(const Bytes &emf, Visit visit)
{
    qsizetype at = 0;
    while (emf.has(at, 8)) {
        const quint32 type = emf.u32(at);
        const quint32 size = emf.u32(at + 4);
        if (size < 8 || size % 4 != 0 || !emf.has(at, size) || type == 14) // EMR_EOF
            break;
        if (!visit(type, Bytes(emf.slice(at, size))))
            break;
        at += size;
    }
}

QRectF placeableBounds(const Bytes &wmf)
{
    if (wmf.u32(0) != 0x9AC6CDD7)
        return {};
    return QRectF(QPointF(wmf.s16(6), wmf.s16(8)), QPointF(wmf.s16(10), wmf.s16(12))).normalized();
}

// WMF: a frame from the window's origin and extent, and the bitmap records.
void readWmf(Drawing &drawing, const Bytes &wmf, QRectF &frame, std::vector<Placed> &placed)
{
    QPointF windowOrigin;
    QSizeF windowExtent;
    forEachWmfRecord(wmf, [&](quint16 function, const Bytes &record) {
        if (function == 0x020B) // META_SETWINDOWORG
            windowOrigin = QPointF(record.s16(8), record.s16(6));
        else if (function == 0x020C) // META_SETWINDOWEXT
            windowExtent = QSizeF(record.s16(8), record.s16(6));
        else if (std::optional<Placed> bitmap = wmfBitmap(drawing, function, record))
            placed.push_back(*bitmap);
        return !drawing.over;
    });
    const QRectF placeable = placeableBounds(wmf);
    if (!windowExtent.isEmpty())
        frame = QRectF(windowOrigin, windowExtent);
    else if (!placeable.isEmpty())
        frame = placeable;
}

// EMF: the frame is the header's bounds, and each bitmap record says where
// its bitmap lands on them.
void readEmf(Drawing &drawing, const Bytes &emf, QRectF &frame, std::vector<Placed> &placed)
{
    frame = inclusiveRect(emf, 8).normalized();
    forEachEmfRecord(emf, [&](quint32 type, const Bytes &record) {
        if (std::optional<Placed> bitmap = emfBitmap(drawing, type, record))
            placed.push_back(*bitmap);
        return !drawing.over;
    });
}

// --- Lines, shapes and text ---------------------------------------------
//
// A metafile with lines, shapes or text is played record by record with
// QPainter, as GDI would: a device context's state (mapping, pen, brush,
// font, colours, position), saved and restored, and a table of the objects
// the metafile makes. What a record's numbers may be is unbounded, so each
// is checked against the record, the canvas, and the budget.

constexpr int kMaxRecords = 200000;     // records played, of any kind
constexpr int kMaxObjects = 4096;       // slots of a metafile's object table
constexpr int kMaxSavedStates = 256;    // SaveDC depth
constexpr int kMaxVectorSide = 4096;    // pixels of a drawing's canvas
constexpr qint64 kMaxVectorPixels = 4 * 1024 * 1024;
constexpr int kMaxFontPixels = 1024;    // a glyph's height on the canvas
constexpr qint64 kShapeCost = 16;       // pixels that each shape or glyph costs at least
constexpr qreal kFarOut = 16;           // coordinates stay within this many canvases of it

enum MapMode { MmText = 1, MmLoMetric, MmHiMetric, MmLoEnglish, MmHiEnglish, MmTwips, MmIsotropic, MmAnisotropic };
// The logical unit of the fixed mapping modes, from MM_LOMETRIC on, in millimetres.
constexpr qreal kFixedUnits[] = {0.1, 0.01, 0.254, 0.0254, 25.4 / 1440};

enum TextAlign : quint32 { TaUpdateCp = 1, TaRight = 2, TaCenter = 6, TaBottom = 8, TaBaseline = 24 };
enum TextOptions : quint32 { EtoOpaque = 2, EtoClipped = 4, EtoPdy = 0x2000 };

struct Pen
{
    Qt::PenStyle style = Qt::SolidLine;
    qreal width = 0; // logical units; 0 is one pixel whatever the mapping
    QColor colour = Qt::black;
    Qt::PenCapStyle cap = Qt::RoundCap;
    Qt::PenJoinStyle join = Qt::RoundJoin;
};

struct Font
{
    int height = 0; // < 0: the characters' height, > 0: the cell's, 0: the default
    int escapement = 0; // tenths of a degree, anticlockwise
    int weight = 400;
    bool italic = false;
    bool underline = false;
    bool strikeOut = false;
    QString face;
};

struct GdiObject
{
    enum class Kind { Empty, Pen, Brush, Font, Other } kind = Kind::Empty;
    Pen pen = {};
    QBrush brush = {};
    Font font = {};
};

// GDI's pen styles, line ends and joins, and hatches, in Qt's terms.
struct PenStyleRow { quint32 gdi; Qt::PenStyle qt; };
constexpr PenStyleRow kPenStyles[] = {
    {0, Qt::SolidLine}, {1, Qt::DashLine}, {2, Qt::DotLine}, {3, Qt::DashDotLine}, {4, Qt::DashDotDotLine},
    {5, Qt::NoPen}, {6, Qt::SolidLine} /* inside frame */, {7, Qt::SolidLine} /* user style */, {8, Qt::DotLine} /* alternate */,
};
struct PenCapRow { quint32 gdi; Qt::PenCapStyle qt; };
constexpr PenCapRow kPenCaps[] = {{0x000, Qt::RoundCap}, {0x100, Qt::SquareCap}, {0x200, Qt::FlatCap}};
struct PenJoinRow { quint32 gdi; Qt::PenJoinStyle qt; };
constexpr PenJoinRow kPenJoins[] = {{0x0000, Qt::RoundJoin}, {0x1000, Qt::BevelJoin}, {0x2000, Qt::MiterJoin}};
constexpr Qt::BrushStyle kHatches[] = {Qt::HorPattern, Qt::VerPattern, Qt::FDiagPattern,
                                       Qt::BDiagPattern, Qt::CrossPattern, Qt::DiagCrossPattern};

template <typename Row>
auto rowFor(const Row &rows, quint32 gdi, decltype(std::begin(rows)->qt) fallback)
{
    for (const auto &row : rows) {
        if (row.gdi == gdi)
            return row.qt;
    }
    return fallback;
}

QColor colourRef(quint32 ref)
{
    return QColor(int(ref & 0xFF), int((ref >> 8) & 0xFF), int((ref >> 16) & 0xFF));
}

GdiObject makePen(quint32 style, qint64 width, quint32 colour)
{
    GdiObject pen{GdiObject::Kind::Pen};
    pen.pen.style = rowFor(kPenStyles, style & 0x0F, Qt::SolidLine);
    pen.pen.cap = rowFor(kPenCaps, style & 0x0F00, Qt::RoundCap);
    pen.pen.join = rowFor(kPenJoins, style & 0xF000, Qt::RoundJoin);
    pen.pen.width = qreal(std::abs(width));
    pen.pen.colour = colourRef(colour);
    return pen;
}

GdiObject makeBrush(quint32 style, quint32 colour, quint32 hatch)
{
    GdiObject brush{GdiObject::Kind::Brush};
    if (style == 0) // BS_SOLID
        brush.brush = QBrush(colourRef(colour));
    else if (style == 2) // BS_HATCHED
        brush.brush = QBrush(colourRef(colour), hatch < std::size(kHatches) ? kHatches[hatch] : Qt::SolidPattern);
    // BS_NULL, and the patterns, which are not drawn.
    return brush;
}

// The stock objects (an EMF's object index with its top bit set).
struct StockRow { quint32 index; GdiObject::Kind kind; QRgb rgb; bool none; };
constexpr StockRow kStockObjects[] = {
    {0, GdiObject::Kind::Brush, 0xFFFFFF, false}, // WHITE_BRUSH
    {1, GdiObject::Kind::Brush, 0xC0C0C0, false}, // LTGRAY_BRUSH
    {2, GdiObject::Kind::Brush, 0x808080, false}, // GRAY_BRUSH
    {3, GdiObject::Kind::Brush, 0x404040, false}, // DKGRAY_BRUSH
    {4, GdiObject::Kind::Brush, 0x000000, false}, // BLACK_BRUSH
    {5, GdiObject::Kind::Brush, 0, true},         // NULL_BRUSH
    {6, GdiObject::Kind::Pen, 0xFFFFFF, false},   // WHITE_PEN
    {7, GdiObject::Kind::Pen, 0x000000, false},   // BLACK_PEN
    {8, GdiObject::Kind::Pen, 0, true},           // NULL_PEN
    {10, GdiObject::Kind::Font, 0, false},        // OEM_FIXED_FONT, and the other fonts
    {11, GdiObject::Kind::Font, 0, false},
    {12, GdiObject::Kind::Font, 0, false},
    {13, GdiObject::Kind::Font, 0, false},
    {14, GdiObject::Kind::Font, 0, false},
    {16, GdiObject::Kind::Font, 0, false},
    {17, GdiObject::Kind::Font, 0, false},
    {18, GdiObject::Kind::Brush, 0xFFFFFF, false}, // DC_BRUSH
    {19, GdiObject::Kind::Pen, 0x000000, false},   // DC_PEN
};

std::optional<GdiObject> stockObject(quint32 index)
{
    for (const StockRow &row : kStockObjects) {
        if (row.index != index)
            continue;
        GdiObject object{row.kind};
        if (row.kind == GdiObject::Kind::Pen)
            object.pen.style = row.none ? Qt::NoPen : Qt::SolidLine;
        object.pen.colour = QColor(row.rgb);
        if (row.kind == GdiObject::Kind::Brush && !row.none)
            object.brush = QBrush(QColor(row.rgb));
        return object;
    }
    return {};
}

// A device context's state, as SaveDC keeps it.
struct DcState
{
    int mapMode = MmText;
    QPointF windowOrigin;
    QSizeF windowExtent{1, 1};
    QPointF viewportOrigin;
    QSizeF viewportExtent{1, 1};
    QTransform world;
    Pen pen;
    QBrush brush{Qt::white};
    Font font;
    QColor textColour = Qt::black;
    QColor backgroundColour = Qt::white;
    bool opaque = true;
    quint32 textAlign = 0;
    Qt::FillRule fillRule = Qt::OddEvenFill;
    QPointF position;

    // World to device coordinates, through the window and the viewport;
    // nothing while an extent is zero.
    std::optional<QTransform> toDevice(qreal devicePerMm) const
    {
        qreal sx = 1;
        qreal sy = 1;
        if (mapMode == MmIsotropic || mapMode == MmAnisotropic) {
            if (windowExtent.width() == 0 || windowExtent.height() == 0 || viewportExtent.width() == 0
                || viewportExtent.height() == 0)
                return {};
            sx = viewportExtent.width() / windowExtent.width();
            sy = viewportExtent.height() / windowExtent.height();
            if (mapMode == MmIsotropic) {
                const qreal s = std::min(std::abs(sx), std::abs(sy));
                sx = std::copysign(s, sx);
                sy = std::copysign(s, sy);
            }
        } else if (mapMode >= MmLoMetric && mapMode <= MmTwips) {
            sx = kFixedUnits[mapMode - MmLoMetric] * devicePerMm;
            sy = -sx; // y goes up
        }
        return world * QTransform::fromTranslate(-windowOrigin.x(), -windowOrigin.y()) * QTransform::fromScale(sx, sy)
            * QTransform::fromTranslate(viewportOrigin.x(), viewportOrigin.y());
    }
};

// How a metafile is played: the state it starts from, the frame of its
// device coordinates that the canvas shows, and its own size when it says.
struct VectorSetup
{
    DcState dc;
    QRectF frame;
    QSizeF physical; // pixels at 96 dpi
    qreal devicePerMm = 96 / 25.4;
    int objects = 0;
};

enum class ArcKind { Arc, Chord, Pie, ArcTo };

// The path of an arc of the ellipse in box, anticlockwise from where the
// line from its centre to start crosses it to where the line to end does.
QPainterPath arcPath(const QRectF &box, QPointF start, QPointF end, ArcKind kind, QPointF from)
{
    const QRectF rect = box.normalized();
    QPainterPath path;
    if (rect.width() <= 0 || rect.height() <= 0)
        return path;
    const QPointF centre = rect.center();
    const auto angle = [&](QPointF point) {
        return qRadiansToDegrees(std::atan2(-(point.y() - centre.y()) / rect.height(), (point.x() - centre.x()) / rect.width()));
    };
    const qreal first = angle(start);
    qreal sweep = angle(end) - first;
    if (sweep <= 0)
        sweep += 360;
    switch (kind) {
    case ArcKind::Pie:
        path.moveTo(centre);
        path.arcTo(rect, first, sweep);
        path.closeSubpath();
        break;
    case ArcKind::Chord:
        path.arcMoveTo(rect, first);
        path.arcTo(rect, first, sweep);
        path.closeSubpath();
        break;
    case ArcKind::Arc:
        path.arcMoveTo(rect, first);
        path.arcTo(rect, first, sweep);
        break;
    case ArcKind::ArcTo:
        path.moveTo(from);
        path.arcTo(rect, first, sweep);
        break;
    }
    return path;
}

QPainterPath polyPath(const QList<QPointF> &points, bool bezier, bool close)
{
    QPainterPath path;
    if (points.isEmpty())
        return path;
    path.moveTo(points.front());
    if (bezier) {
        for (qsizetype i = 1; i + 2 < points.size(); i += 3)
            path.cubicTo(points[i], points[i + 1], points[i + 2]);
    } else {
        for (qsizetype i = 1; i < points.size(); ++i)
            path.lineTo(points[i]);
    }
    if (close)
        path.closeSubpath();
    return path;
}

// The text of an ExtTextOut or TextOut record.
struct TextRun
{
    QPointF at;
    QString text;
    QList<qreal> advances = {}; // logical units, one a UTF-16 unit; empty: the font's own
    quint32 options = 0;
    QRectF rect = {};
};

class GdiPlayer
{
public:
    GdiPlayer(Drawing &drawing, QImage &canvas, const VectorSetup &setup)
        : m_drawing(drawing), m_painter(&canvas), m_canvas(canvas.rect()), m_devicePerMm(setup.devicePerMm),
          m_objects(std::clamp(setup.objects, 0, kMaxObjects)), m_dc(setup.dc)
    {
        m_toCanvas = QTransform::fromTranslate(-setup.frame.x(), -setup.frame.y())
            * QTransform::fromScale(canvas.width() / setup.frame.width(), canvas.height() / setup.frame.height());
        const qreal far = kFarOut * std::max(canvas.width(), canvas.height());
        m_far = m_canvas.adjusted(-far, -far, far, far);
        // 12 points, for a font of no height.
        m_defaultEm = 12 * 25.4 / 72 * setup.devicePerMm * std::abs(m_toCanvas.m22());
        m_painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing | QPainter::SmoothPixmapTransform);
    }

    DcState &dc() { return m_dc; }

    // Objects: a WMF's take the lowest free slot, an EMF's name theirs.
    void create(const GdiObject &object)
    {
        const auto free = std::find_if(m_objects.begin(), m_objects.end(),
                                       [](const GdiObject &slot) { return slot.kind == GdiObject::Kind::Empty; });
        if (free != m_objects.end())
            *free = object;
    }
    void createAt(quint32 index, const GdiObject &object)
    {
        if (index < m_objects.size())
            m_objects[index] = object;
    }
    void select(quint32 index)
    {
        std::optional<GdiObject> object = index & 0x80000000 ? stockObject(index & 0x7FFFFFFF)
            : index < m_objects.size()                     ? std::optional(m_objects[index])
                                                           : std::nullopt;
        if (!object)
            return;
        if (object->kind == GdiObject::Kind::Pen)
            m_dc.pen = object->pen;
        else if (object->kind == GdiObject::Kind::Brush)
            m_dc.brush = object->brush;
        else if (object->kind == GdiObject::Kind::Font)
            m_dc.font = object->font;
    }
    void remove(quint32 index)
    {
        if (index < m_objects.size())
            m_objects[index] = {};
    }

    void save()
    {
        if (m_saved.size() < kMaxSavedStates)
            m_saved.push_back(m_dc);
    }
    // A negative state counts back from the last saved, a positive one from the first.
    void restore(qint64 which)
    {
        const qint64 index = which < 0 ? qint64(m_saved.size()) + which : which - 1;
        if (which == 0 || index < 0 || index >= qint64(m_saved.size()))
            return;
        m_dc = m_saved[size_t(index)];
        m_saved.resize(size_t(index));
    }

    // Extents of zero would map everything to nothing: GDI refuses them.
    void setWindowExtent(QSizeF extent)
    {
        if (extent.width() != 0 && extent.height() != 0)
            m_dc.windowExtent = extent;
    }
    void setViewportExtent(QSizeF extent)
    {
        if (extent.width() != 0 && extent.height() != 0)
            m_dc.viewportExtent = extent;
    }
    void setWorld(const QTransform &world, quint32 mode)
    {
        const qreal values[] = {world.m11(), world.m12(), world.m21(), world.m22(), world.dx(), world.dy()};
        if (!std::all_of(std::begin(values), std::end(values), [](qreal v) { return std::isfinite(v); }))
            return;
        switch (mode) {
        case 1: m_dc.world = QTransform(); break;            // MWT_IDENTITY
        case 2: m_dc.world = world * m_dc.world; break;      // MWT_LEFTMULTIPLY
        case 3: m_dc.world = m_dc.world * world; break;      // MWT_RIGHTMULTIPLY
        case 4: m_dc.world = world; break;                   // MWT_SET
        default: break;
        }
    }

    void moveTo(QPointF point)
    {
        m_dc.position = point;
        m_figureOpen = false;
    }
    void lineTo(QPointF point) { polyTo({point}, false); }
    // Lines or Bézier curves from the current position, which ends at their end.
    void polyTo(const QList<QPointF> &points, bool bezier)
    {
        if (points.isEmpty())
            return;
        paint(polyPath(QList<QPointF>{m_dc.position} + points, bezier, false), false, true);
        m_dc.position = points.back();
    }
    void arcTo(const QRectF &box, QPointF start, QPointF end)
    {
        const QPainterPath path = arcPath(box, start, end, ArcKind::ArcTo, m_dc.position);
        paint(path, false, true);
        if (!path.isEmpty())
            m_dc.position = path.currentPosition();
    }
    // A figure of its own: filled and outlined when closed, else outlined.
    void shape(const QPainterPath &path, bool closed)
    {
        m_figureOpen = false;
        paint(path, closed, true, false);
    }

    // EMF paths: what draws between BeginPath and EndPath makes the path.
    void beginPath()
    {
        m_path = QPainterPath();
        m_inPath = true;
        m_figureOpen = false;
    }
    void endPath() { m_inPath = false; }
    void closeFigure()
    {
        if (m_inPath)
            m_path.closeSubpath();
        m_figureOpen = false;
    }
    void drawPath(bool fill, bool stroke)
    {
        m_inPath = false;
        if (const std::optional<QTransform> t = transform())
            render(m_path, fill, stroke, *t);
        m_path = QPainterPath();
    }

    void bitmap(const Placed &picture)
    {
        const std::optional<QTransform> t = transform();
        if (m_inPath || !t)
            return;
        const QRectF target = t->mapRect(picture.target);
        const QRectF reach = target.intersected(m_canvas);
        if (!m_far.contains(target) || !take(reach))
            return;
        m_painter.save();
        m_painter.setTransform(*t);
        m_painter.drawImage(picture.target, picture.image);
        m_painter.restore();
    }

    void text(const TextRun &run);

private:
    // Logical to canvas coordinates, or nothing when they cannot be drawn.
    std::optional<QTransform> transform() const
    {
        const std::optional<QTransform> device = m_dc.toDevice(m_devicePerMm);
        if (!device)
            return {};
        const QTransform t = *device * m_toCanvas;
        const qreal values[] = {t.m11(), t.m12(), t.m21(), t.m22(), t.dx(), t.dy(), t.determinant()};
        if (!std::all_of(std::begin(values), std::end(values), [](qreal v) { return std::isfinite(v); })
            || std::abs(t.determinant()) < 1e-12)
            return {};
        return t;
    }

    // Far coordinates are brought near: the raster engine would spend its
    // time on them, and nothing of a real picture lies that far out.
    QPainterPath mapped(const QPainterPath &path, const QTransform &t) const
    {
        QPainterPath out = t.map(path);
        for (int i = 0; i < out.elementCount(); ++i) {
            const QPainterPath::Element element = out.elementAt(i);
            out.setElementPositionAt(i, std::clamp(element.x, m_far.left(), m_far.right()),
                                     std::clamp(element.y, m_far.top(), m_far.bottom()));
        }
        return out;
    }

    bool take(const QRectF &reach, qint64 extra = 0)
    {
        const qint64 area = reach.isEmpty() ? 0 : qint64(reach.width() + 1) * qint64(reach.height() + 1);
        return m_drawing.take(kShapeCost + extra + area) && !reach.isEmpty();
    }

    // A path in logical coordinates: drawn, or added to the path being made.
    // continues: it starts at the current position, where a figure goes on.
    void paint(const QPainterPath &path, bool fill, bool stroke, bool continues = true)
    {
        const std::optional<QTransform> t = transform();
        if (!t || path.isEmpty())
            return;
        const QPainterPath out = mapped(path, *t);
        if (m_inPath) {
            if (continues && m_figureOpen)
                m_path.connectPath(out);
            else
                m_path.addPath(out);
            m_figureOpen = continues;
            return;
        }
        render(out, fill, stroke, *t);
    }

    void render(QPainterPath path, bool fill, bool stroke, const QTransform &t)
    {
        const bool filling = fill && m_dc.brush.style() != Qt::NoBrush;
        const bool stroking = stroke && m_dc.pen.style != Qt::NoPen;
        if (!filling && !stroking)
            return;
        // A pen of no width, or thinner than a pixel, draws one pixel.
        const qreal width = std::clamp(m_dc.pen.width * std::sqrt(std::abs(t.determinant())), 1.0,
                                       qreal(2 * std::max(m_canvas.width(), m_canvas.height())));
        const qreal margin = stroking ? width : 0;
        if (!take(path.controlPointRect().adjusted(-margin, -margin, margin, margin).intersected(m_canvas)))
            return;
        path.setFillRule(m_dc.fillRule);
        if (filling) {
            if (m_dc.opaque && m_dc.brush.style() != Qt::SolidPattern) // a hatch's gaps
                m_painter.fillPath(path, m_dc.backgroundColour);
            m_painter.fillPath(path, m_dc.brush);
        }
        if (stroking)
            m_painter.strokePath(path, QPen(m_dc.pen.colour, width, m_dc.pen.style, m_dc.pen.cap, m_dc.pen.join));
    }

    Drawing &m_drawing;
    QPainter m_painter;
    QRectF m_canvas;
    QRectF m_far;
    QTransform m_toCanvas;
    qreal m_devicePerMm;
    qreal m_defaultEm = 16;
    std::vector<GdiObject> m_objects;
    std::vector<DcState> m_saved;
    DcState m_dc;
    QPainterPath m_path;
    bool m_inPath = false;
    bool m_figureOpen = false;
};

// Text at its reference point, in the font, colours and alignment of the
// state. Glyphs stay upright whatever the mapping, as in GDI's compatible
// mode; an anisotropic mapping stretches them.
void GdiPlayer::text(const TextRun &run)
{
    const std::optional<QTransform> t = transform();
    if (m_inPath || !t)
        return;
    if ((run.options & EtoOpaque) && !run.rect.isEmpty()) {
        QPainterPath rect;
        rect.addRect(run.rect.normalized());
        const QPainterPath out = mapped(rect, *t);
        if (take(out.controlPointRect().intersected(m_canvas)))
            m_painter.fillPath(out, m_dc.backgroundColour);
    }
    if (run.text.isEmpty())
        return;
    const qreal xScale = std::hypot(t->m11(), t->m12());
    const qreal yScale = std::hypot(t->m21(), t->m22());
    const Font &logical = m_dc.font;
    // A cell height holds the internal leading too: about a fifth of it.
    const qreal em = logical.height == 0 ? m_defaultEm
        : logical.height < 0           ? -qreal(logical.height) * yScale
                                       : logical.height * 0.8 * yScale;
    const qreal stretch = xScale / yScale;
    if (!std::isfinite(em) || em < 0.5 || !std::isfinite(stretch) || stretch < 0.01 || stretch > 100)
        return;
    QFont font(logical.face.isEmpty() ? QStringList() : QStringList{logical.face});
    const qreal pixels = std::min(em, qreal(kMaxFontPixels));
    font.setPixelSize(std::max(1, qRound(pixels)));
    font.setWeight(QFont::Weight(std::clamp(logical.weight ? logical.weight : 400, 100, 900)));
    font.setItalic(logical.italic);
    font.setUnderline(logical.underline);
    font.setStrikeOut(logical.strikeOut);
    const QFontMetricsF metrics(font, m_painter.device());

    const bool advances = run.advances.size() >= run.text.size();
    qreal width = 0;
    if (advances) {
        for (qsizetype i = 0; i < run.text.size(); ++i)
            width += run.advances[i] * xScale / stretch;
    } else {
        width = metrics.horizontalAdvance(run.text);
    }
    const quint32 horizontal = m_dc.textAlign & TaCenter;
    const quint32 vertical = m_dc.textAlign & TaBaseline;
    const qreal left = horizontal == TaCenter ? -width / 2 : horizontal == TaRight ? -width : 0;
    const qreal baseline = vertical == TaBaseline ? 0 : vertical == TaBottom ? -metrics.descent() : metrics.ascent();
    const bool fromPosition = m_dc.textAlign & TaUpdateCp;
    const QPointF origin = t->map(fromPosition ? m_dc.position : run.at);
    if (!m_far.contains(origin))
        return;
    QTransform local;
    local.translate(origin.x(), origin.y());
    local.rotate(-logical.escapement / 10.0);
    local.scale(stretch, 1);
    const QRectF cell(left, baseline - metrics.ascent(), width, metrics.ascent() + metrics.descent());
    // Each glyph is drawn whole, on the canvas or not: it costs its square.
    const qint64 glyph = std::max<qint64>(kShapeCost, qint64(pixels * pixels));
    if (take(local.mapRect(cell).intersected(m_canvas), glyph * run.text.size())) {
        m_painter.save();
        if (run.options & EtoClipped) {
            QPainterPath clip;
            clip.addRect(run.rect.normalized());
            m_painter.setClipPath(mapped(clip, *t));
        }
        m_painter.setTransform(local);
        if (m_dc.opaque)
            m_painter.fillRect(cell, m_dc.backgroundColour);
        m_painter.setFont(font);
        m_painter.setPen(m_dc.textColour);
        if (advances) {
            qreal x = left;
            for (qsizetype i = 0; i < run.text.size(); ++i) {
                const bool pair = run.text[i].isHighSurrogate() && i + 1 < run.text.size() && run.text[i + 1].isLowSurrogate();
                m_painter.drawText(QPointF(x, baseline), run.text.mid(i, pair ? 2 : 1));
                x += run.advances[i] * xScale / stretch;
                if (pair)
                    x += run.advances[++i] * xScale / stretch;
            }
        } else {
            m_painter.drawText(QPointF(left, baseline), run.text);
        }
        m_painter.restore();
    }
    if (fromPosition && horizontal != TaCenter)
        m_dc.position.rx() += (horizontal == TaRight ? -width : width) / yScale;
}

// --- The records played ---------------------------------------------------

// A WMF record's parameters: 16-bit words after its size and function, most
// of them listed last first.
struct WmfParams
{
    const Bytes &record;

    qint64 words() const { return (record.size() - 6) / 2; }
    bool has(qint64 first, qint64 count) const { return first >= 0 && count >= 0 && first + count <= words(); }
    qint16 s(qint64 i) const { return record.s16(qsizetype(6 + 2 * i)); }
    quint16 u(qint64 i) const { return record.u16(qsizetype(6 + 2 * i)); }
    quint32 u32(qint64 i) const { return record.u32(qsizetype(6 + 2 * i)); }
    QPointF yx(qint64 i) const { return QPointF(s(i + 1), s(i)); }
    QSizeF extent(qint64 i) const { return QSizeF(s(i + 1), s(i)); }
    // Bottom, right, top, left.
    QRectF rect(qint64 i) const { return QRectF(QPointF(s(i + 3), s(i + 2)), QPointF(s(i + 1), s(i))); }
    QByteArrayView bytes(qint64 i, qint64 count) const { return record.slice(qsizetype(6 + 2 * i), qsizetype(count)); }
    // Points, x before y, from word i on; nothing unless they are all there.
    std::optional<QList<QPointF>> points(qint64 i, qint64 count) const
    {
        if (!has(i, 2 * count))
            return {};
        QList<QPointF> points;
        points.reserve(qsizetype(count));
        for (qint64 k = 0; k < count; ++k)
            points.append(QPointF(s(i + 2 * k), s(i + 2 * k + 1)));
        return points;
    }
};

Font wmfFont(const WmfParams &r)
{
    Font font;
    font.height = r.s(0);
    font.escapement = r.s(2);
    font.weight = r.s(4);
    font.italic = r.record.u8(16);
    font.underline = r.record.u8(17);
    font.strikeOut = r.record.u8(18);
    QByteArrayView face = r.record.from(24);
    face = face.first(std::min<qsizetype>(face.size(), 32));
    font.face = decodeWindows1252(face.first(face.indexOf('\0') < 0 ? face.size() : face.indexOf('\0')));
    return font;
}

void wmfPolyPolygon(GdiPlayer &player, const WmfParams &r)
{
    const qint64 polygons = r.u(0);
    if (!r.has(1, polygons))
        return;
    QPainterPath path;
    qint64 at = 1 + polygons;
    for (qint64 i = 0; i < polygons; ++i) {
        const std::optional<QList<QPointF>> points = r.points(at, r.u(1 + i));
        if (!points)
            return;
        path.addPath(polyPath(*points, false, true));
        at += 2 * points->size();
    }
    player.shape(path, true);
}

void wmfTextOut(GdiPlayer &player, const WmfParams &r)
{
    const qint64 count = r.u(0);
    const qint64 after = 1 + (count + 1) / 2;
    if (r.has(after, 2))
        player.text({r.yx(after), decodeWindows1252(r.bytes(1, count))});
}

void wmfExtTextOut(GdiPlayer &player, const WmfParams &r)
{
    const qint64 count = r.u(2);
    const quint32 options = r.u(3);
    const bool hasRect = options & (EtoOpaque | EtoClipped);
    const qint64 text = hasRect ? 8 : 4;
    if (!r.has(text, (count + 1) / 2))
        return;
    TextRun run{r.yx(0), decodeWindows1252(r.bytes(text, count)), {}, options};
    if (hasRect)
        run.rect = QRectF(QPointF(r.s(4), r.s(5)), QPointF(r.s(6), r.s(7)));
    const qint64 dx = text + (count + 1) / 2;
    if (r.has(dx, count)) {
        for (qint64 i = 0; i < count; ++i)
            run.advances.append(r.s(dx + i));
    }
    player.text(run);
}

using WmfPlay = void (*)(GdiPlayer &, const WmfParams &);
struct WmfRecord
{
    quint16 function;
    bool draws; // lines, shapes or text
    WmfPlay play;
};

// Objects that nothing draws still take their slot.
const GdiObject kOtherObject{GdiObject::Kind::Other};

const WmfRecord kWmfRecords[] = {
    {0x001E, false, [](GdiPlayer &g, const WmfParams &) { g.save(); }},                              // META_SAVEDC
    {0x0127, false, [](GdiPlayer &g, const WmfParams &r) { g.restore(r.s(0)); }},                    // META_RESTOREDC
    // A WMF stretches to its frame whatever mode it names, unless it keeps its proportions.
    {0x0103, false, [](GdiPlayer &g, const WmfParams &r) {                                           // META_SETMAPMODE
         g.dc().mapMode = r.u(0) == MmIsotropic ? MmIsotropic : MmAnisotropic; }},
    {0x0102, false, [](GdiPlayer &g, const WmfParams &r) { g.dc().opaque = r.u(0) == 2; }},          // META_SETBKMODE
    {0x0106, false, [](GdiPlayer &g, const WmfParams &r) {                                           // META_SETPOLYFILLMODE
         g.dc().fillRule = r.u(0) == 2 ? Qt::WindingFill : Qt::OddEvenFill; }},
    {0x012E, false, [](GdiPlayer &g, const WmfParams &r) { g.dc().textAlign = r.u(0); }},            // META_SETTEXTALIGN
    {0x0209, false, [](GdiPlayer &g, const WmfParams &r) { g.dc().textColour = colourRef(r.u32(0)); }}, // META_SETTEXTCOLOR
    {0x0201, false, [](GdiPlayer &g, const WmfParams &r) { g.dc().backgroundColour = colourRef(r.u32(0)); }}, // META_SETBKCOLOR
    {0x020B, false, [](GdiPlayer &g, const WmfParams &r) { g.dc().windowOrigin = r.yx(0); }},        // META_SETWINDOWORG
    {0x020C, false, [](GdiPlayer &g, const WmfParams &r) { g.setWindowExtent(r.extent(0)); }},       // META_SETWINDOWEXT
    {0x020D, false, [](GdiPlayer &g, const WmfParams &r) { g.dc().viewportOrigin = r.yx(0); }},      // META_SETVIEWPORTORG
    {0x020E, false, [](GdiPlayer &g, const WmfParams &r) { g.setViewportExtent(r.extent(0)); }},     // META_SETVIEWPORTEXT
    {0x020F, false, [](GdiPlayer &g, const WmfParams &r) { g.dc().windowOrigin += r.yx(0); }},       // META_OFFSETWINDOWORG
    {0x0211, false, [](GdiPlayer &g, const WmfParams &r) { g.dc().viewportOrigin += r.yx(0); }},     // META_OFFSETVIEWPORTORG
    {0x0410, false, [](GdiPlayer &g, const WmfParams &r) {                                           // META_SCALEWINDOWEXT
         if (r.s(0) != 0 && r.s(2) != 0)
             g.setWindowExtent(QSizeF(g.dc().windowExtent.width() * r.s(3) / r.s(2),
                                      g.dc().windowExtent.height() * r.s(1) / r.s(0))); }},
    {0x0412, false, [](GdiPlayer &g, const WmfParams &r) {                                           // META_SCALEVIEWPORTEXT
         if (r.s(0) != 0 && r.s(2) != 0)
             g.setViewportExtent(QSizeF(g.dc().viewportExtent.width() * r.s(3) / r.s(2),
                                        g.dc().viewportExtent.height() * r.s(1) / r.s(0))); }},
    {0x0214, false, [](GdiPlayer &g, const WmfParams &r) { g.moveTo(r.yx(0)); }},                   // META_MOVETO
    {0x0213, true, [](GdiPlayer &g, const WmfParams &r) { g.lineTo(r.yx(0)); }},                    // META_LINETO
    {0x0325, true, [](GdiPlayer &g, const WmfParams &r) {                                           // META_POLYLINE
         if (const auto points = r.points(1, r.u(0)))
             g.shape(polyPath(*points, false, false), false); }},
    {0x0324, true, [](GdiPlayer &g, const WmfParams &r) {                                           // META_POLYGON
         if (const auto points = r.points(1, r.u(0)))
             g.shape(polyPath(*points, false, true), true); }},
    {0x0538, true, wmfPolyPolygon},                                                                   // META_POLYPOLYGON
    {0x041B, true, [](GdiPlayer &g, const WmfParams &r) {                                           // META_RECTANGLE
         QPainterPath path;
         path.addRect(r.rect(0).normalized());
         g.shape(path, true); }},
    {0x061C, true, [](GdiPlayer &g, const WmfParams &r) {                                           // META_ROUNDRECT
         QPainterPath path;
         path.addRoundedRect(r.rect(2).normalized(), std::abs(r.s(1)) / 2.0, std::abs(r.s(0)) / 2.0);
         g.shape(path, true); }},
    {0x0418, true, [](GdiPlayer &g, const WmfParams &r) {                                           // META_ELLIPSE
         QPainterPath path;
         path.addEllipse(r.rect(0).normalized());
         g.shape(path, true); }},
    {0x0817, true, [](GdiPlayer &g, const WmfParams &r) {                                           // META_ARC
         g.shape(arcPath(r.rect(4), r.yx(2), r.yx(0), ArcKind::Arc, {}), false); }},
    {0x081A, true, [](GdiPlayer &g, const WmfParams &r) {                                           // META_PIE
         g.shape(arcPath(r.rect(4), r.yx(2), r.yx(0), ArcKind::Pie, {}), true); }},
    {0x0830, true, [](GdiPlayer &g, const WmfParams &r) {                                           // META_CHORD
         g.shape(arcPath(r.rect(4), r.yx(2), r.yx(0), ArcKind::Chord, {}), true); }},
    {0x0521, true, wmfTextOut},                                                                       // META_TEXTOUT
    {0x0A32, true, wmfExtTextOut},                                                                    // META_EXTTEXTOUT
    {0x02FA, false, [](GdiPlayer &g, const WmfParams &r) { g.create(makePen(r.u(0), r.s(1), r.u32(3))); }}, // META_CREATEPENINDIRECT
    {0x02FC, false, [](GdiPlayer &g, const WmfParams &r) { g.create(makeBrush(r.u(0), r.u32(1), r.u(3))); }}, // META_CREATEBRUSHINDIRECT
    {0x02FB, false, [](GdiPlayer &g, const WmfParams &r) {                                           // META_CREATEFONTINDIRECT
         g.create(GdiObject{GdiObject::Kind::Font, {}, {}, wmfFont(r)}); }},
    {0x00F7, false, [](GdiPlayer &g, const WmfParams &) { g.create(kOtherObject); }},               // META_CREATEPALETTE
    {0x01F9, false, [](GdiPlayer &g, const WmfParams &) { g.create(kOtherObject); }},               // META_CREATEPATTERNBRUSH
    {0x0142, false, [](GdiPlayer &g, const WmfParams &) { g.create(kOtherObject); }},               // META_DIBCREATEPATTERNBRUSH
    {0x06FF, false, [](GdiPlayer &g, const WmfParams &) { g.create(kOtherObject); }},               // META_CREATEREGION
    {0x012D, false, [](GdiPlayer &g, const WmfParams &r) { g.select(r.u(0)); }},                    // META_SELECTOBJECT
    {0x01F0, false, [](GdiPlayer &g, const WmfParams &r) { g.remove(r.u(0)); }},                    // META_DELETEOBJECT
};

// An EMF record's fields, by their offset in the record.
struct EmfParams
{
    const Bytes &record;

    qint32 s(qsizetype at) const { return record.s32(at); }
    quint32 u(qsizetype at) const { return record.u32(at); }
    float f(qsizetype at) const { return std::bit_cast<float>(record.u32(at)); }
    QPointF point(qsizetype at) const { return QPointF(s(at), s(at + 4)); }
    QSizeF extent(qsizetype at) const { return QSizeF(s(at), s(at + 4)); }
    // Left, top, right, bottom.
    QRectF rect(qsizetype at) const { return QRectF(point(at), point(at + 8)); }
    QTransform transform(qsizetype at) const { return QTransform(f(at), f(at + 4), f(at + 8), f(at + 12), f(at + 16), f(at + 20)); }
    // Points of 16 or 32-bit numbers; nothing unless they are all there.
    std::optional<QList<QPointF>> points(qsizetype at, qint64 count, bool small) const
    {
        const qint64 size = small ? 4 : 8;
        if (count < 0 || !record.has(at, qsizetype(count * size)))
            return {};
        QList<QPointF> points;
        points.reserve(qsizetype(count));
        for (qint64 k = 0; k < count; ++k) {
            const qsizetype p = qsizetype(at + k * size);
            points.append(small ? QPointF(record.s16(p), record.s16(p + 2)) : point(p));
        }
        return points;
    }
};

// Polygons and lines: bounds, a count, the points.
void emfPoly(GdiPlayer &player, const EmfParams &r, bool small, bool bezier, bool closed)
{
    if (const std::optional<QList<QPointF>> points = r.points(28, r.u(24), small))
        player.shape(polyPath(*points, bezier, closed), closed);
}

void emfPolyTo(GdiPlayer &player, const EmfParams &r, bool small, bool bezier)
{
    if (const std::optional<QList<QPointF>> points = r.points(28, r.u(24), small))
        player.polyTo(*points, bezier);
}

// Bounds, the number of figures, of points, the figures' counts, the points.
void emfPolyPoly(GdiPlayer &player, const EmfParams &r, bool small, bool closed)
{
    const qint64 figures = r.u(24);
    if (!r.record.has(32, qsizetype(figures * 4)))
        return;
    QPainterPath path;
    qint64 at = 32 + 4 * figures;
    for (qint64 i = 0; i < figures; ++i) {
        const std::optional<QList<QPointF>> points = r.points(qsizetype(at), r.u(qsizetype(32 + 4 * i)), small);
        if (!points)
            return;
        path.addPath(polyPath(*points, false, closed));
        at += points->size() * (small ? 4 : 8);
    }
    player.shape(path, closed);
}

Font emfFont(const EmfParams &r)
{
    Font font;
    font.height = r.s(12);
    font.escapement = r.s(20);
    font.weight = r.s(28);
    font.italic = r.record.u8(32);
    font.underline = r.record.u8(33);
    font.strikeOut = r.record.u8(34);
    for (qsizetype i = 0; i < 32; ++i) {
        const quint16 c = r.record.u16(40 + 2 * i);
        if (c == 0)
            break;
        font.face += QChar(c);
    }
    return font;
}

void emfText(GdiPlayer &player, const EmfParams &r, bool wide)
{
    const qint64 count = r.u(44);
    const quint32 offset = r.u(48);
    if (!r.record.has(offset, qsizetype(count * (wide ? 2 : 1))))
        return;
    TextRun run{r.point(36), {}, {}, r.u(52), r.rect(56)};
    if (wide) {
        run.text.resize(qsizetype(count));
        for (qint64 i = 0; i < count; ++i)
            run.text[qsizetype(i)] = QChar(r.record.u16(qsizetype(offset + 2 * i)));
    } else {
        run.text = decodeWindows1252(r.record.slice(offset, qsizetype(count)));
    }
    // One advance a character, or an advance and a rise.
    const qint64 step = run.options & EtoPdy ? 8 : 4;
    const quint32 dx = r.u(72);
    if (dx != 0 && r.record.has(dx, qsizetype(count * step))) {
        for (qint64 i = 0; i < count; ++i)
            run.advances.append(r.s(qsizetype(dx + i * step)));
    }
    player.text(run);
}

using EmfPlay = void (*)(GdiPlayer &, const EmfParams &);
struct EmfRecord
{
    quint32 type;
    bool draws; // lines, shapes or text
    EmfPlay play;
};

const EmfRecord kEmfRecords[] = {
    {2, true, [](GdiPlayer &g, const EmfParams &r) { emfPoly(g, r, false, true, false); }},          // EMR_POLYBEZIER
    {3, true, [](GdiPlayer &g, const EmfParams &r) { emfPoly(g, r, false, false, true); }},          // EMR_POLYGON
    {4, true, [](GdiPlayer &g, const EmfParams &r) { emfPoly(g, r, false, false, false); }},         // EMR_POLYLINE
    {5, true, [](GdiPlayer &g, const EmfParams &r) { emfPolyTo(g, r, false, true); }},               // EMR_POLYBEZIERTO
    {6, true, [](GdiPlayer &g, const EmfParams &r) { emfPolyTo(g, r, false, false); }},              // EMR_POLYLINETO
    {7, true, [](GdiPlayer &g, const EmfParams &r) { emfPolyPoly(g, r, false, false); }},            // EMR_POLYPOLYLINE
    {8, true, [](GdiPlayer &g, const EmfParams &r) { emfPolyPoly(g, r, false, true); }},             // EMR_POLYPOLYGON
    {85, true, [](GdiPlayer &g, const EmfParams &r) { emfPoly(g, r, true, true, false); }},          // EMR_POLYBEZIER16
    {86, true, [](GdiPlayer &g, const EmfParams &r) { emfPoly(g, r, true, false, true); }},          // EMR_POLYGON16
    {87, true, [](GdiPlayer &g, const EmfParams &r) { emfPoly(g, r, true, false, false); }},         // EMR_POLYLINE16
    {88, true, [](GdiPlayer &g, const EmfParams &r) { emfPolyTo(g, r, true, true); }},               // EMR_POLYBEZIERTO16
    {89, true, [](GdiPlayer &g, const EmfParams &r) { emfPolyTo(g, r, true, false); }},              // EMR_POLYLINETO16
    {90, true, [](GdiPlayer &g, const EmfParams &r) { emfPolyPoly(g, r, true, false); }},            // EMR_POLYPOLYLINE16
    {91, true, [](GdiPlayer &g, const EmfParams &r) { emfPolyPoly(g, r, true, true); }},             // EMR_POLYPOLYGON16
    {9, false, [](GdiPlayer &g, const EmfParams &r) { g.setWindowExtent(r.extent(8)); }},            // EMR_SETWINDOWEXTEX
    {10, false, [](GdiPlayer &g, const EmfParams &r) { g.dc().windowOrigin = r.point(8); }},         // EMR_SETWINDOWORGEX
    {11, false, [](GdiPlayer &g, const EmfParams &r) { g.setViewportExtent(r.extent(8)); }},         // EMR_SETVIEWPORTEXTEX
    {12, false, [](GdiPlayer &g, const EmfParams &r) { g.dc().viewportOrigin = r.point(8); }},       // EMR_SETVIEWPORTORGEX
    {17, false, [](GdiPlayer &g, const EmfParams &r) {                                             // EMR_SETMAPMODE
         if (r.u(8) >= MmText && r.u(8) <= MmAnisotropic)
             g.dc().mapMode = int(r.u(8)); }},
    {18, false, [](GdiPlayer &g, const EmfParams &r) { g.dc().opaque = r.u(8) == 2; }},              // EMR_SETBKMODE
    {19, false, [](GdiPlayer &g, const EmfParams &r) {                                             // EMR_SETPOLYFILLMODE
         g.dc().fillRule = r.u(8) == 2 ? Qt::WindingFill : Qt::OddEvenFill; }},
    {22, false, [](GdiPlayer &g, const EmfParams &r) { g.dc().textAlign = r.u(8); }},                // EMR_SETTEXTALIGN
    {24, false, [](GdiPlayer &g, const EmfParams &r) { g.dc().textColour = colourRef(r.u(8)); }},    // EMR_SETTEXTCOLOR
    {25, false, [](GdiPlayer &g, const EmfParams &r) { g.dc().backgroundColour = colourRef(r.u(8)); }}, // EMR_SETBKCOLOR
    {27, false, [](GdiPlayer &g, const EmfParams &r) { g.moveTo(r.point(8)); }},                    // EMR_MOVETOEX
    {33, false, [](GdiPlayer &g, const EmfParams &) { g.save(); }},                                 // EMR_SAVEDC
    {34, false, [](GdiPlayer &g, const EmfParams &r) { g.restore(r.s(8)); }},                       // EMR_RESTOREDC
    {35, false, [](GdiPlayer &g, const EmfParams &r) { g.setWorld(r.transform(8), 4); }},           // EMR_SETWORLDTRANSFORM
    {36, false, [](GdiPlayer &g, const EmfParams &r) { g.setWorld(r.transform(8), r.u(32)); }},     // EMR_MODIFYWORLDTRANSFORM
    {37, false, [](GdiPlayer &g, const EmfParams &r) { g.select(r.u(8)); }},                        // EMR_SELECTOBJECT
    {38, false, [](GdiPlayer &g, const EmfParams &r) { g.createAt(r.u(8), makePen(r.u(12), r.s(16), r.u(24))); }}, // EMR_CREATEPEN
    {95, false, [](GdiPlayer &g, const EmfParams &r) {                                             // EMR_EXTCREATEPEN
         g.createAt(r.u(8), makePen(r.u(36) == 1 ? 5 : r.u(28), r.u(32), r.u(40))); }},
    {39, false, [](GdiPlayer &g, const EmfParams &r) {                                             // EMR_CREATEBRUSHINDIRECT
         g.createAt(r.u(8), makeBrush(r.u(12), r.u(16), r.u(20))); }},
    {82, false, [](GdiPlayer &g, const EmfParams &r) {                                             // EMR_EXTCREATEFONTINDIRECTW
         g.createAt(r.u(8), GdiObject{GdiObject::Kind::Font, {}, {}, emfFont(r)}); }},
    {49, false, [](GdiPlayer &g, const EmfParams &r) { g.createAt(r.u(8), kOtherObject); }},        // EMR_CREATEPALETTE
    {93, false, [](GdiPlayer &g, const EmfParams &r) { g.createAt(r.u(8), kOtherObject); }},        // EMR_CREATEMONOBRUSH
    {94, false, [](GdiPlayer &g, const EmfParams &r) { g.createAt(r.u(8), kOtherObject); }},        // EMR_CREATEDIBPATTERNBRUSHPT
    {40, false, [](GdiPlayer &g, const EmfParams &r) { g.remove(r.u(8)); }},                        // EMR_DELETEOBJECT
    {42, true, [](GdiPlayer &g, const EmfParams &r) {                                              // EMR_ELLIPSE
         QPainterPath path;
         path.addEllipse(r.rect(8).normalized());
         g.shape(path, true); }},
    {43, true, [](GdiPlayer &g, const EmfParams &r) {                                              // EMR_RECTANGLE
         QPainterPath path;
         path.addRect(r.rect(8).normalized());
         g.shape(path, true); }},
    {44, true, [](GdiPlayer &g, const EmfParams &r) {                                              // EMR_ROUNDRECT
         QPainterPath path;
         path.addRoundedRect(r.rect(8).normalized(), std::abs(qreal(r.s(24))) / 2, std::abs(qreal(r.s(28))) / 2);
         g.shape(path, true); }},
    {45, true, [](GdiPlayer &g, const EmfParams &r) {                                              // EMR_ARC
         g.shape(arcPath(r.rect(8), r.point(24), r.point(32), ArcKind::Arc, {}), false); }},
    {46, true, [](GdiPlayer &g, const EmfParams &r) {                                              // EMR_CHORD
         g.shape(arcPath(r.rect(8), r.point(24), r.point(32), ArcKind::Chord, {}), true); }},
    {47, true, [](GdiPlayer &g, const EmfParams &r) {                                              // EMR_PIE
         g.shape(arcPath(r.rect(8), r.point(24), r.point(32), ArcKind::Pie, {}), true); }},
    {55, true, [](GdiPlayer &g, const EmfParams &r) { g.arcTo(r.rect(8), r.point(24), r.point(32)); }}, // EMR_ARCTO
    {54, true, [](GdiPlayer &g, const EmfParams &r) { g.lineTo(r.point(8)); }},                     // EMR_LINETO
    {59, false, [](GdiPlayer &g, const EmfParams &) { g.beginPath(); }},                           // EMR_BEGINPATH
    {60, false, [](GdiPlayer &g, const EmfParams &) { g.endPath(); }},                             // EMR_ENDPATH
    {61, false, [](GdiPlayer &g, const EmfParams &) { g.closeFigure(); }},                         // EMR_CLOSEFIGURE
    {62, true, [](GdiPlayer &g, const EmfParams &) { g.drawPath(true, false); }},                  // EMR_FILLPATH
    {63, true, [](GdiPlayer &g, const EmfParams &) { g.drawPath(true, true); }},                   // EMR_STROKEANDFILLPATH
    {64, true, [](GdiPlayer &g, const EmfParams &) { g.drawPath(false, true); }},                  // EMR_STROKEPATH
    {68, false, [](GdiPlayer &g, const EmfParams &) { g.beginPath(); g.endPath(); }},              // EMR_ABORTPATH
    {83, true, [](GdiPlayer &g, const EmfParams &r) { emfText(g, r, false); }},                    // EMR_EXTTEXTOUTA
    {84, true, [](GdiPlayer &g, const EmfParams &r) { emfText(g, r, true); }},                     // EMR_EXTTEXTOUTW
};

const WmfRecord *wmfRecord(quint16 function)
{
    const auto row = std::find_if(std::begin(kWmfRecords), std::end(kWmfRecords),
                                  [function](const WmfRecord &r) { return r.function == function; });
    return row == std::end(kWmfRecords) ? nullptr : row;
}

const EmfRecord *emfRecord(quint32 type)
{
    const auto row = std::find_if(std::begin(kEmfRecords), std::end(kEmfRecords), [type](const EmfRecord &r) { return r.type == type; });
    return row == std::end(kEmfRecords) ? nullptr : row;
}

// A WMF is played when it draws lines, shapes or text: stretched from its
// window (where the first of them is drawn) or its placeable header's
// bounds to the canvas, as a program showing it sets its device.
std::optional<VectorSetup> wmfSetup(const Bytes &wmf)
{
    bool draws = false;
    QPointF origin;
    QSizeF extent;
    forEachWmfRecord(wmf, [&](quint16 function, const Bytes &record) {
        const WmfRecord *row = wmfRecord(function);
        draws = row && row->draws;
        if (function == 0x020B) // META_SETWINDOWORG
            origin = QPointF(record.s16(8), record.s16(6));
        else if (function == 0x020C) // META_SETWINDOWEXT
            extent = QSizeF(record.s16(8), record.s16(6));
        return !draws;
    });
    if (!draws)
        return {};
    VectorSetup setup;
    const QRectF placeable = placeableBounds(wmf);
    if (!placeable.isEmpty()) {
        origin = placeable.topLeft();
        extent = placeable.size();
        const int inch = wmf.u16(14);
        if (inch > 0) {
            setup.physical = extent * 96.0 / inch;
            setup.devicePerMm = inch / 25.4;
        }
    } else if (extent.width() == 0 || extent.height() == 0) {
        return {};
    }
    setup.dc.mapMode = MmAnisotropic;
    setup.dc.windowOrigin = origin;
    setup.dc.windowExtent = extent;
    setup.dc.viewportExtent = QSizeF(std::abs(extent.width()), std::abs(extent.height()));
    setup.frame = QRectF(QPointF(), setup.dc.viewportExtent);
    setup.objects = wmf.u16(wmfRecords(wmf) - 18 + 10);
    return setup;
}

// An EMF is played when it draws lines, shapes or text: its device is the
// one it was recorded on, and its frame (in hundredths of a millimetre) the
// part of it that the canvas shows.
std::optional<VectorSetup> emfSetup(const Bytes &emf)
{
    bool draws = false;
    forEachEmfRecord(emf, [&draws](quint32 type, const Bytes &) {
        const EmfRecord *row = emfRecord(type);
        draws = row && row->draws;
        return !draws;
    });
    if (!draws)
        return {};
    VectorSetup setup;
    const QRectF bounds = inclusiveRect(emf, 8).normalized();
    const QRectF frame = inclusiveRect(emf, 24).normalized();
    const qreal device[] = {qreal(emf.s32(72)), qreal(emf.s32(76))};
    const qreal millimetres[] = {qreal(emf.s32(80)), qreal(emf.s32(84))};
    if (device[0] > 0 && device[1] > 0 && millimetres[0] > 0 && millimetres[1] > 0) {
        const qreal x = device[0] / millimetres[0] / 100;
        const qreal y = device[1] / millimetres[1] / 100;
        setup.frame = QRectF(frame.x() * x, frame.y() * y, frame.width() * x, frame.height() * y);
        setup.devicePerMm = device[0] / millimetres[0];
    }
    if (setup.frame.isEmpty())
        setup.frame = bounds;
    if (setup.frame.isEmpty())
        return {};
    setup.physical = !frame.isEmpty() ? frame.size() * 96 / 2540 : bounds.size() * 96 / 25.4 / setup.devicePerMm;
    setup.objects = emf.u16(56);
    return setup;
}

// The canvas: the size the picture is shown at, else its own at 96 dpi, else
// its frame's units as pixels, within bounds.
QSize vectorCanvas(QSizeF shown, const VectorSetup &setup)
{
    QSizeF size = !shown.isEmpty() ? shown : !setup.physical.isEmpty() ? setup.physical : setup.frame.size();
    if (shown.isEmpty() && setup.physical.isEmpty()) {
        const qreal longest = std::max(size.width(), size.height());
        size *= std::clamp(longest, 64.0, 1024.0) / longest;
    }
    if (!std::isfinite(size.width()) || !std::isfinite(size.height()) || size.isEmpty())
        return {};
    const qreal fit = std::min({1.0, kMaxVectorSide / size.width(), kMaxVectorSide / size.height(),
                                std::sqrt(kMaxVectorPixels / (size.width() * size.height()))});
    return QSize(std::max(1, qRound(size.width() * fit)), std::max(1, qRound(size.height() * fit)));
}

QImage playVector(Drawing &drawing, const Bytes &bytes, const VectorSetup &setup, QSizeF shown, bool wmf)
{
    const QSize size = vectorCanvas(shown, setup);
    if (size.isEmpty() || !drawing.take(qint64(size.width()) * size.height()))
        return {};
    QImage canvas(size, QImage::Format_ARGB32_Premultiplied);
    if (canvas.isNull())
        return {};
    canvas.fill(Qt::transparent);
    {
        GdiPlayer player(drawing, canvas, setup);
        int records = 0;
        const auto counted = [&records, &drawing] {
            drawing.over = drawing.over || ++records > kMaxRecords;
            return !drawing.over;
        };
        if (wmf) {
            forEachWmfRecord(bytes, [&](quint16 function, const Bytes &record) {
                if (!counted())
                    return false;
                if (const WmfRecord *row = wmfRecord(function))
                    row->play(player, WmfParams{record});
                else if (const std::optional<Placed> bitmap = wmfBitmap(drawing, function, record))
                    player.bitmap(*bitmap);
                return !drawing.over;
            });
        } else {
            forEachEmfRecord(bytes, [&](quint32 type, const Bytes &record) {
                if (!counted())
                    return false;
                if (const EmfRecord *row = emfRecord(type))
                    row->play(player, EmfParams{record});
                else if (const std::optional<Placed> bitmap = emfBitmap(drawing, type, record))
                    player.bitmap(*bitmap);
                return !drawing.over;
            });
        }
    }
    return drawing.over ? QImage() : canvas;
}

} // namespace

QImage decodeDib(QByteArrayView dib, PixelBudget &budget)
{
    const qsizetype offset = bitsOffset(Bytes(dib));
    if (offset < 0 || offset > dib.size())
        return {};
    Drawing drawing{budget};
    return dibImage(drawing, dib.first(offset), dib.sliced(offset));
}

QImage drawMetafile(QByteArrayView metafile, PixelBudget &budget, QSizeF shown)
{
    const Bytes bytes(metafile);
    Drawing drawing{budget};
    QRectF frame;
    std::vector<Placed> placed;
    switch (pictureSignature(metafile)) {
    case PictureSignature::Wmf:
    case PictureSignature::PlaceableWmf:
        if (const std::optional<VectorSetup> setup = wmfSetup(bytes))
            return playVector(drawing, bytes, *setup, shown, true);
        readWmf(drawing, bytes, frame, placed);
        break;
    case PictureSignature::Emf:
        if (const std::optional<VectorSetup> setup = emfSetup(bytes))
            return playVector(drawing, bytes, *setup, shown, false);
        readEmf(drawing, bytes, frame, placed);
        break;
    default:
        return {};
    }
    if (drawing.over || placed.empty())
        return {};
    QRectF covered;
    for (const Placed &picture : placed)
        covered = covered.united(picture.target);
    if (frame.isEmpty())
        frame = covered;
    // One bitmap that fills the frame is the picture.
    if (placed.size() == 1 && std::abs(covered.width() - frame.width()) <= 1 && std::abs(covered.height() - frame.height()) <= 1)
        return placed.front().image;

    // The frame at the finest bitmap's resolution, within bounds.
    qreal scale = 0;
    for (const Placed &picture : placed)
        scale = std::max(scale, picture.image.width() / picture.target.width());
    scale = std::min({scale, kMaxSide / frame.width(), kMaxSide / frame.height(),
                      std::sqrt(kMaxCanvasPixels / (frame.width() * frame.height()))});
    const QSize size(std::max(1, qRound(frame.width() * scale)), std::max(1, qRound(frame.height() * scale)));
    // The canvas, and what each bitmap covers of it once drawn.
    qint64 work = qint64(size.width()) * size.height();
    for (const Placed &picture : placed) {
        const QRectF drawn = picture.target.intersected(frame);
        work += (qint64(drawn.width() * scale) + 1) * (qint64(drawn.height() * scale) + 1);
    }
    if (!drawing.take(work))
        return {};
    QImage canvas(size, QImage::Format_ARGB32_Premultiplied);
    if (canvas.isNull())
        return {};
    canvas.fill(Qt::transparent);
    QPainter painter(&canvas);
    painter.scale(scale, scale);
    painter.translate(-frame.topLeft());
    for (const Placed &picture : placed)
        painter.drawImage(picture.target, picture.image);
    painter.end();
    return canvas;
}

} // namespace fusato
