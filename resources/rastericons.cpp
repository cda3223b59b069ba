// Draws each picture of the image list once, at each size the window asks
// for (16 pixels at 100 %, 24 at 150 %, 32 at 200 %), into rasters.inc beside
// the pictures. The window takes its images from there: it neither loads an
// SVG renderer nor parses a picture while it starts. Drawn through QIcon, as
// the pictures were drawn when the window loaded them itself.
//
// Run it whenever a picture changes; tst_form checks that the rasters match:
//   cmake --build build --target raster_icons
//   build/resources/raster_icons resources/icons

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QIcon>
#include <QImage>
#include <QPixmap>

#include <cstdio>

using namespace Qt::StringLiterals;

static constexpr int kSizes[] = {16, 24, 32};

static QString arrayName(const QString &picture, int size)
{
    return u"k"_s + picture.left(1).toUpper() + picture.mid(1) + QString::number(size);
}

int main(int argc, char *argv[])
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: raster_icons <folder of the SVG pictures>\n");
        return 2;
    }
    const QDir folder(QString::fromLocal8Bit(argv[1]));
    const QStringList pictures = folder.entryList({u"*.svg"_s}, QDir::Files, QDir::Name);
    if (pictures.isEmpty()) {
        std::fprintf(stderr, "no SVG picture in %s\n", argv[1]);
        return 1;
    }

    QString out = u"// Drawn by resources/rastericons.cpp from the SVG pictures beside this\n"
                  "// file: do not edit. Premultiplied ARGB, row after row.\n"_s;
    QString table;
    for (const QString &file : pictures) {
        const QString picture = file.chopped(4);
        const QIcon drawing(folder.filePath(file));
        for (int size : kSizes) {
            const QImage image = drawing.pixmap(QSize(size, size), 1.0)
                                     .toImage()
                                     .convertToFormat(QImage::Format_ARGB32_Premultiplied);
            if (image.size() != QSize(size, size)) {
                std::fprintf(stderr, "%s: cannot draw it at %d pixels\n", qPrintable(file), size);
                return 1;
            }
            out += u"\nstatic const quint32 %1[] = {"_s.arg(arrayName(picture, size));
            for (int y = 0; y < size; ++y) {
                const auto *row = reinterpret_cast<const QRgb *>(image.constScanLine(y));
                out += u"\n   "_s;
                for (int x = 0; x < size; ++x)
                    out += row[x] ? u" 0x%1,"_s.arg(uint(row[x]), 8, 16, QChar(u'0')) : u" 0,"_s;
            }
            out += u"\n};\n"_s;
            table += u"    {u\"%1\", %2, %3},\n"_s.arg(picture).arg(size).arg(arrayName(picture, size));
        }
    }
    out += u"\nstatic const ImageRaster kRasters[] = {\n"_s + table + u"};\n"_s;

    QFile inc(folder.filePath(u"rasters.inc"_s));
    if (!inc.open(QIODevice::WriteOnly | QIODevice::Truncate) || inc.write(out.toUtf8()) < 0 || !inc.flush()) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(inc.fileName()));
        return 1;
    }
    std::printf("%s: %d pictures\n", qPrintable(QDir::toNativeSeparators(inc.fileName())), int(pictures.size()));
    return 0;
}
