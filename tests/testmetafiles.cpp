#include "testmetafiles.h"

#include <QtEndian>

namespace fusato::test {

namespace {

void put16(QByteArray &out, int value)
{
    char bytes[2];
    qToLittleEndian(quint16(value), bytes);
    out.append(bytes, 2);
}

void put32(QByteArray &out, qint64 value)
{
    char bytes[4];
    qToLittleEndian(quint32(value), bytes);
    out.append(bytes, 4);
}

void set32(QByteArray &out, qsizetype at, qint64 value)
{
    qToLittleEndian(quint32(value), out.data() + at);
}

} // namespace

QByteArray packedDib(const QImage &source)
{
    const QImage image = source.convertToFormat(QImage::Format_RGB32);
    const int stride = (image.width() * 3 + 3) & ~3;
    QByteArray dib;
    put32(dib, 40);
    put32(dib, image.width());
    put32(dib, image.height());
    put16(dib, 1);
    put16(dib, 24);
    put32(dib, 0); // BI_RGB
    put32(dib, qint64(stride) * image.height());
    put32(dib, 2835);
    put32(dib, 2835);
    put32(dib, 0);
    put32(dib, 0);
    for (int y = image.height() - 1; y >= 0; --y) {
        QByteArray row;
        for (int x = 0; x < image.width(); ++x) {
            const QRgb pixel = image.pixel(x, y);
            row.append(char(qBlue(pixel)));
            row.append(char(qGreen(pixel)));
            row.append(char(qRed(pixel)));
        }
        row.append(QByteArray(stride - row.size(), '\0'));
        dib.append(row);
    }
    return dib;
}

QByteArray dibHeader(int width, int height, int bitCount, quint32 compression, const QList<QRgb> &colours)
{
    QByteArray dib;
    put32(dib, 40);
    put32(dib, width);
    put32(dib, height);
    put16(dib, 1);
    put16(dib, bitCount);
    put32(dib, compression);
    put32(dib, 0);
    put32(dib, 2835);
    put32(dib, 2835);
    put32(dib, colours.size());
    put32(dib, 0);
    for (const QRgb colour : colours)
        put32(dib, colour & 0xFFFFFF); // blue, green, red, 0
    return dib;
}

QByteArray wmfWithBitmaps(QRect frame, const QList<WmfBitmap> &bitmaps)
{
    QByteArray records;
    const auto record = [&records](int function, const QByteArray &parameters) {
        QByteArray padded = parameters;
        if (padded.size() % 2)
            padded.append('\0');
        put32(records, 3 + padded.size() / 2);
        put16(records, function);
        records.append(padded);
    };
    QByteArray parameters;
    put16(parameters, frame.y());
    put16(parameters, frame.x());
    record(0x020B, parameters); // META_SETWINDOWORG
    parameters.clear();
    put16(parameters, frame.height());
    put16(parameters, frame.width());
    record(0x020C, parameters); // META_SETWINDOWEXT
    if (bitmaps.isEmpty()) {
        parameters.clear();
        put16(parameters, frame.bottom());
        put16(parameters, frame.right());
        record(0x0213, parameters); // META_LINETO
    }
    for (const WmfBitmap &bitmap : bitmaps) {
        parameters.clear();
        put32(parameters, 0x00CC0020); // SRCCOPY
        put16(parameters, 0);          // DIB_RGB_COLORS
        put16(parameters, bitmap.dib.isEmpty() ? bitmap.image.height() : 0);
        put16(parameters, bitmap.dib.isEmpty() ? bitmap.image.width() : 0);
        put16(parameters, 0);
        put16(parameters, 0);
        put16(parameters, bitmap.target.height());
        put16(parameters, bitmap.target.width());
        put16(parameters, bitmap.target.y());
        put16(parameters, bitmap.target.x());
        parameters.append(bitmap.dib.isEmpty() ? packedDib(bitmap.image) : bitmap.dib);
        record(0x0F43, parameters); // META_STRETCHDIB
    }
    record(0x0000, {}); // META_EOF

    QByteArray wmf;
    put16(wmf, 1);      // in memory
    put16(wmf, 9);      // header words
    put16(wmf, 0x0300); // Windows 3.0
    put32(wmf, (18 + records.size()) / 2);
    put16(wmf, 0);
    put32(wmf, records.size() / 2);
    put16(wmf, 0);
    return wmf + records;
}

QByteArray emfWithBitmap(const QImage &image)
{
    const QByteArray dib = packedDib(image);
    const QByteArray info = dib.first(40);
    const QByteArray bits = dib.sliced(40);
    const int width = image.width();
    const int height = image.height();

    QByteArray emf;
    put32(emf, 1);  // EMR_HEADER
    put32(emf, 88);
    for (const int v : {0, 0, width - 1, height - 1})
        put32(emf, v);
    for (const int v : {0, 0, width * 26, height * 26})
        put32(emf, v);
    put32(emf, 0x464D4520); // " EMF"
    put32(emf, 0x10000);
    put32(emf, 0);          // bytes, set below
    put32(emf, 3);          // records
    put16(emf, 1);
    put16(emf, 0);
    for (const int v : {0, 0, 0, 1024, 768, 320, 240})
        put32(emf, v);

    const qsizetype record = emf.size();
    put32(emf, 81); // EMR_STRETCHDIBITS
    put32(emf, 80 + info.size() + bits.size());
    for (const int v : {0, 0, width - 1, height - 1, 0, 0, 0, 0, width, height})
        put32(emf, v);
    put32(emf, 80);
    put32(emf, info.size());
    put32(emf, 80 + info.size());
    put32(emf, bits.size());
    put32(emf, 0);          // DIB_RGB_COLORS
    put32(emf, 0x00CC0020); // SRCCOPY
    put32(emf, width);
    put32(emf, height);
    emf.append(info);
    emf.append(bits);
    Q_ASSERT(emf.size() - record == 80 + info.size() + bits.size());

    for (const int v : {14, 20, 0, 16, 20}) // EMR_EOF
        put32(emf, v);
    set32(emf, 48, emf.size());
    return emf;
}

QByteArray words(std::initializer_list<int> values)
{
    QByteArray out;
    for (const int value : values)
        put16(out, value);
    return out;
}

QByteArray ints(std::initializer_list<qint64> values)
{
    QByteArray out;
    for (const qint64 value : values)
        put32(out, value);
    return out;
}

WmfBuilder &WmfBuilder::record(int function, const QByteArray &parameters)
{
    QByteArray padded = parameters;
    if (padded.size() % 2)
        padded.append('\0');
    put32(m_records, 3 + padded.size() / 2);
    put16(m_records, function);
    m_records.append(padded);
    return *this;
}

QByteArray WmfBuilder::bytes(int objects, QRect bounds, int inch) const
{
    QByteArray records = m_records;
    put32(records, 3);
    put16(records, 0); // META_EOF
    QByteArray wmf;
    if (!bounds.isEmpty()) {
        put32(wmf, 0x9AC6CDD7);
        put16(wmf, 0);
        for (const int v : {bounds.left(), bounds.top(), bounds.left() + bounds.width(), bounds.top() + bounds.height(), inch})
            put16(wmf, v);
        put32(wmf, 0);
        put16(wmf, 0); // checksum, which nobody checks
    }
    put16(wmf, 1);      // in memory
    put16(wmf, 9);      // header words
    put16(wmf, 0x0300); // Windows 3.0
    put32(wmf, (18 + records.size()) / 2);
    put16(wmf, objects);
    put32(wmf, records.size() / 2);
    put16(wmf, 0);
    return wmf + records;
}

EmfBuilder &EmfBuilder::record(int type, const QByteArray &fields)
{
    put32(m_records, type);
    put32(m_records, 8 + fields.size());
    m_records.append(fields);
    ++m_count;
    return *this;
}

QByteArray EmfBuilder::bytes(int objects) const
{
    QByteArray emf;
    put32(emf, 1); // EMR_HEADER
    put32(emf, 88);
    for (const int v : {m_bounds.left(), m_bounds.top(), m_bounds.right(), m_bounds.bottom()})
        put32(emf, v);
    for (const int v : {m_bounds.left() * 100, m_bounds.top() * 100, (m_bounds.right() + 1) * 100 - 1,
                        (m_bounds.bottom() + 1) * 100 - 1})
        put32(emf, v);
    put32(emf, 0x464D4520); // " EMF"
    put32(emf, 0x10000);
    put32(emf, 0); // bytes, set below
    put32(emf, m_count + 2);
    put16(emf, objects);
    put16(emf, 0);
    for (const int v : {0, 0, 0, 1000, 1000, 1000, 1000}) // a pixel a millimetre
        put32(emf, v);
    emf.append(m_records);
    for (const int v : {14, 20, 0, 16, 20}) // EMR_EOF
        put32(emf, v);
    set32(emf, 48, emf.size());
    return emf;
}

QByteArray hexLines(const QByteArray &bytes)
{
    QByteArray hex;
    const QByteArray all = bytes.toHex();
    for (qsizetype i = 0; i < all.size(); i += 128)
        hex += all.mid(i, 128) + "\r\n";
    return hex;
}

} // namespace fusato::test
