#include "metafile.h"

#include "rtfvocabulary.h"

#include <QBuffer>
#include <QImageReader>
#include <QPainter>
#include <QtEndian>

#include <algorithm>
#include <cmath>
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

void place(Drawing &drawing, std::vector<Placed> &placed, const QImage &image, qreal x, qreal y, qreal width, qreal height)
{
    if (image.isNull() || width == 0 || height == 0)
        return;
    // A negative size mirrors the bitmap.
    QImage drawn = image;
    if (width < 0 || height < 0) {
        if (!drawing.take(qint64(image.width()) * image.height()))
            return;
        drawn = image.mirrored(width < 0, height < 0);
    }
    placed.push_back({drawn, QRectF(std::min(x, x + width), std::min(y, y + height), std::abs(width), std::abs(height))});
}

// WMF: a frame from the window's origin and extent, and the bitmap records.
void readWmf(Drawing &drawing, const Bytes &wmf, QRectF &frame, std::vector<Placed> &placed)
{
    qsizetype at = 0;
    QRectF placeable;
    if (wmf.u32(0) == 0x9AC6CDD7) {
        placeable = QRectF(QPointF(wmf.s16(6), wmf.s16(8)), QPointF(wmf.s16(10), wmf.s16(12))).normalized();
        at = 22;
    }
    const quint16 headerWords = wmf.u16(at + 2);
    if (headerWords != 9)
        return;
    at += 18;
    QPointF windowOrigin;
    QSizeF windowExtent;
    while (wmf.has(at, 6) && !drawing.over) {
        const qint64 words = wmf.u32(at);
        const quint16 function = wmf.u16(at + 4);
        if (function == 0 || words < 3)
            break; // META_EOF
        const qsizetype size = qsizetype(std::min<qint64>(words * 2, wmf.size() - at));
        const Bytes record(wmf.slice(at, size));
        const qsizetype p = 6; // the parameters, which the records list last first
        switch (function) {
        case 0x020B: // META_SETWINDOWORG
            windowOrigin = QPointF(record.s16(p + 2), record.s16(p));
            break;
        case 0x020C: // META_SETWINDOWEXT
            windowExtent = QSizeF(record.s16(p + 2), record.s16(p));
            break;
        case 0x0F43: { // META_STRETCHDIB
            if (record.u32(p) != kSrcCopy || record.u16(p + 4) != 0) // DIB_RGB_COLORS only
                break;
            const QByteArrayView dib = record.from(p + 22);
            const qsizetype offset = bitsOffset(Bytes(dib));
            if (offset < 0 || offset > dib.size())
                break;
            const QImage image = dibImage(drawing, dib.first(offset), dib.sliced(offset));
            place(drawing, placed, sourcePart(drawing, image, record.s16(p + 12), record.s16(p + 10), record.s16(p + 8),
                                              record.s16(p + 6), isBottomUp(dib)),
                  record.s16(p + 20), record.s16(p + 18), record.s16(p + 16), record.s16(p + 14));
            break;
        }
        case 0x0B41: // META_DIBSTRETCHBLT
        case 0x0940: { // META_DIBBITBLT
            const bool stretch = function == 0x0B41;
            const qsizetype fixed = stretch ? 20 : 16; // the parameters before the bitmap
            if (record.u32(p) != kSrcCopy || size <= p + fixed)
                break;
            const QByteArrayView dib = record.from(p + fixed);
            const qsizetype offset = bitsOffset(Bytes(dib));
            if (offset < 0 || offset > dib.size())
                break;
            const QImage image = dibImage(drawing, dib.first(offset), dib.sliced(offset));
            if (stretch) {
                place(drawing, placed, sourcePart(drawing, image, record.s16(p + 10), record.s16(p + 8), record.s16(p + 6),
                                                  record.s16(p + 4), isBottomUp(dib)),
                      record.s16(p + 18), record.s16(p + 16), record.s16(p + 14), record.s16(p + 12));
            } else {
                const int width = record.s16(p + 10);
                const int height = record.s16(p + 8);
                place(drawing, placed, sourcePart(drawing, image, record.s16(p + 6), record.s16(p + 4), width, height, isBottomUp(dib)),
                      record.s16(p + 14), record.s16(p + 12), width, height);
            }
            break;
        }
        case 0x0D33: { // META_SETDIBTODEV
            if (record.u16(p) != 0)
                break;
            const QByteArrayView dib = record.from(p + 18);
            const qsizetype offset = bitsOffset(Bytes(dib));
            if (offset < 0 || offset > dib.size())
                break;
            const QImage image = dibImage(drawing, dib.first(offset), dib.sliced(offset));
            const int width = record.s16(p + 12);
            const int height = record.s16(p + 10);
            place(drawing, placed, sourcePart(drawing, image, record.s16(p + 8), record.s16(p + 6), width, height, isBottomUp(dib)),
                  record.s16(p + 16), record.s16(p + 14), width, height);
            break;
        }
        default:
            break;
        }
        at += size;
    }
    if (!windowExtent.isEmpty())
        frame = QRectF(windowOrigin, windowExtent);
    else if (!placeable.isEmpty())
        frame = placeable;
}

// EMF: the frame is the header's bounds, and each bitmap record says where
// its bitmap lands on them.
void readEmf(Drawing &drawing, const Bytes &emf, QRectF &frame, std::vector<Placed> &placed)
{
    const auto bounds = [](const Bytes &record, qsizetype at) {
        return QRectF(QPointF(record.s32(at), record.s32(at + 4)),
                      QPointF(qreal(record.s32(at + 8)) + 1, qreal(record.s32(at + 12)) + 1));
    };
    frame = bounds(emf, 8).normalized();
    qsizetype at = 0;
    while (emf.has(at, 8) && !drawing.over) {
        const quint32 type = emf.u32(at);
        const quint32 size = emf.u32(at + 4);
        if (size < 8 || size % 4 != 0 || !emf.has(at, size))
            break;
        const Bytes record(emf.slice(at, size));
        // The bitmap of a record: its header and its bits, wherever they are.
        const auto bitmap = [&record, &drawing](qsizetype infoAt) {
            const QByteArrayView info = record.slice(record.u32(infoAt), record.u32(infoAt + 4));
            const QByteArrayView bits = record.slice(record.u32(infoAt + 8), record.u32(infoAt + 12));
            return std::pair{info.isEmpty() ? QImage() : dibImage(drawing, info, bits), isBottomUp(info)};
        };
        switch (type) {
        case 81: // EMR_STRETCHDIBITS
        case 80: { // EMR_SETDIBITSTODEVICE: the same fields up to the colours, without an operation
            if ((type == 81 && record.u32(68) != kSrcCopy) || record.u32(64) != 0)
                break;
            const auto [image, bottomUp] = bitmap(48);
            const QRectF target = bounds(record, 8);
            place(drawing, placed, sourcePart(drawing, image, record.s32(32), record.s32(36), record.s32(40), record.s32(44), bottomUp),
                  target.x(), target.y(), target.width(), target.height());
            break;
        }
        case 76: // EMR_BITBLT
        case 77: { // EMR_STRETCHBLT
            if (record.u32(40) != kSrcCopy || record.u32(88) == 0)
                break; // another operation, or a fill without a bitmap
            const auto [image, bottomUp] = bitmap(84);
            const int width = type == 77 ? record.s32(100) : record.s32(32);
            const int height = type == 77 ? record.s32(104) : record.s32(36);
            const QRectF target = bounds(record, 8);
            place(drawing, placed, sourcePart(drawing, image, record.s32(44), record.s32(48), width, height, bottomUp),
                  target.x(), target.y(), target.width(), target.height());
            break;
        }
        case 14: // EMR_EOF
            return;
        default:
            break;
        }
        at += size;
    }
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

QImage drawMetafile(QByteArrayView metafile, PixelBudget &budget)
{
    const Bytes bytes(metafile);
    Drawing drawing{budget};
    QRectF frame;
    std::vector<Placed> placed;
    switch (pictureSignature(metafile)) {
    case PictureSignature::Wmf:
    case PictureSignature::PlaceableWmf:
        readWmf(drawing, bytes, frame, placed);
        break;
    case PictureSignature::Emf:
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
