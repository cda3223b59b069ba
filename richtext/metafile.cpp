#include "metafile.h"

#include "rtfvocabulary.h"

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
    qsizetype colours = used ? qsizetype(std::min<quint32>(used, 256)) : bitCount <= 8 ? qsizetype(1) << bitCount : 0;
    qsizetype masks = 0;
    if (headerSize == 40 && compression == 3) // BI_BITFIELDS
        masks = 12;
    else if (headerSize == 40 && compression == 6) // BI_ALPHABITFIELDS
        masks = 16;
    if (used > 256)
        colours = qsizetype(used);
    return qsizetype(headerSize) + masks + 4 * colours;
}

// A DIB from its header (with colour table) and its bits, through the BMP
// reader: a BMP file is the same with a file header in front.
QImage dibImage(QByteArrayView info, QByteArrayView bits)
{
    const Bytes header(info);
    const quint32 headerSize = header.u32(0);
    int width = 0;
    int height = 0;
    quint32 compression = 0;
    if (headerSize == 12) {
        width = header.u16(4);
        height = header.s16(6);
    } else if (headerSize >= 40 && header.has(0, 40)) {
        width = header.s32(4);
        height = header.s32(8);
        compression = header.u32(16);
    } else {
        return {};
    }
    if (width <= 0 || height == 0 || width > kMaxSide || std::abs(qint64(height)) > kMaxSide)
        return {};
    if (compression == 4 || compression == 5) // BI_JPEG, BI_PNG: the bits are the file
        return QImage::fromData(bits);
    QByteArray file;
    file.reserve(14 + info.size() + bits.size());
    file.append("BM");
    const auto append32 = [&file](quint32 value) {
        char bytes[4];
        qToLittleEndian(value, bytes);
        file.append(bytes, 4);
    };
    append32(quint32(14 + info.size() + bits.size()));
    append32(0);
    append32(quint32(14 + info.size()));
    file.append(info);
    file.append(bits);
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
// rows from the bottom.
QImage sourcePart(const QImage &image, int x, int y, int width, int height, bool bottomUp)
{
    if (width <= 0 || height <= 0 || (x == 0 && y == 0 && width >= image.width() && height >= image.height()))
        return image;
    const int top = bottomUp ? image.height() - y - height : y;
    const QRect part = QRect(x, top, width, height).intersected(image.rect());
    return part.isEmpty() ? QImage() : image.copy(part);
}

bool isBottomUp(QByteArrayView info)
{
    const Bytes header(info);
    return header.u32(0) == 12 ? header.s16(6) > 0 : header.s32(8) > 0;
}

void place(std::vector<Placed> &placed, const QImage &image, qreal x, qreal y, qreal width, qreal height)
{
    if (image.isNull() || width == 0 || height == 0)
        return;
    // A negative size mirrors the bitmap.
    QImage drawn = image;
    if (width < 0 || height < 0)
        drawn = image.mirrored(width < 0, height < 0);
    placed.push_back({drawn, QRectF(std::min(x, x + width), std::min(y, y + height), std::abs(width), std::abs(height))});
}

// WMF: a frame from the window's origin and extent, and the bitmap records.
void readWmf(const Bytes &wmf, QRectF &frame, std::vector<Placed> &placed)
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
    while (wmf.has(at, 6)) {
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
            const QImage image = dibImage(dib.first(offset), dib.sliced(offset));
            place(placed, sourcePart(image, record.s16(p + 12), record.s16(p + 10), record.s16(p + 8),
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
            const QImage image = dibImage(dib.first(offset), dib.sliced(offset));
            if (stretch) {
                place(placed, sourcePart(image, record.s16(p + 10), record.s16(p + 8), record.s16(p + 6),
                                         record.s16(p + 4), isBottomUp(dib)),
                      record.s16(p + 18), record.s16(p + 16), record.s16(p + 14), record.s16(p + 12));
            } else {
                const int width = record.s16(p + 10);
                const int height = record.s16(p + 8);
                place(placed, sourcePart(image, record.s16(p + 6), record.s16(p + 4), width, height, isBottomUp(dib)),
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
            const QImage image = dibImage(dib.first(offset), dib.sliced(offset));
            const int width = record.s16(p + 12);
            const int height = record.s16(p + 10);
            place(placed, sourcePart(image, record.s16(p + 8), record.s16(p + 6), width, height, isBottomUp(dib)),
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
void readEmf(const Bytes &emf, QRectF &frame, std::vector<Placed> &placed)
{
    const auto bounds = [](const Bytes &record, qsizetype at) {
        return QRectF(QPointF(record.s32(at), record.s32(at + 4)), QPointF(record.s32(at + 8) + 1, record.s32(at + 12) + 1));
    };
    frame = bounds(emf, 8).normalized();
    qsizetype at = 0;
    while (emf.has(at, 8)) {
        const quint32 type = emf.u32(at);
        const quint32 size = emf.u32(at + 4);
        if (size < 8 || size % 4 != 0 || !emf.has(at, size))
            break;
        const Bytes record(emf.slice(at, size));
        // The bitmap of a record: its header and its bits, wherever they are.
        const auto bitmap = [&record](qsizetype infoAt) {
            const QByteArrayView info = record.slice(record.u32(infoAt), record.u32(infoAt + 4));
            const QByteArrayView bits = record.slice(record.u32(infoAt + 8), record.u32(infoAt + 12));
            return std::pair{info.isEmpty() ? QImage() : dibImage(info, bits), isBottomUp(info)};
        };
        switch (type) {
        case 81: // EMR_STRETCHDIBITS
        case 80: { // EMR_SETDIBITSTODEVICE: the same fields up to the colours, without an operation
            if ((type == 81 && record.u32(68) != kSrcCopy) || record.u32(64) != 0)
                break;
            const auto [image, bottomUp] = bitmap(48);
            const QRectF target = bounds(record, 8);
            place(placed, sourcePart(image, record.s32(32), record.s32(36), record.s32(40), record.s32(44), bottomUp),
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
            place(placed, sourcePart(image, record.s32(44), record.s32(48), width, height, bottomUp),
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

QImage decodeDib(QByteArrayView dib)
{
    const qsizetype offset = bitsOffset(Bytes(dib));
    if (offset < 0 || offset > dib.size())
        return {};
    return dibImage(dib.first(offset), dib.sliced(offset));
}

QImage drawMetafile(QByteArrayView metafile)
{
    const Bytes bytes(metafile);
    QRectF frame;
    std::vector<Placed> placed;
    switch (pictureSignature(metafile)) {
    case PictureSignature::Wmf:
    case PictureSignature::PlaceableWmf:
        readWmf(bytes, frame, placed);
        break;
    case PictureSignature::Emf:
        readEmf(bytes, frame, placed);
        break;
    default:
        return {};
    }
    if (placed.empty())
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
