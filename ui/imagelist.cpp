#include "imagelist.h"

#include <QImage>
#include <QPixmap>

namespace fusato {

using namespace Qt::StringLiterals;

struct ImageRole
{
    Image image;
    QStringView picture; // resources/icons/<picture>.svg
};

// A picture drawn at one size, in rasters.inc.
struct ImageRaster
{
    QStringView picture;
    int size;
    const quint32 *pixels;
};

#include "rasters.inc"

static constexpr ImageRole kRoles[] = {
    {Image::Copy, u"copy"},
    {Image::Quit, u"quit"},
    {Image::Bold, u"bold"},
    {Image::Italic, u"italic"},
    {Image::Underline, u"underline"},
    {Image::Bullets, u"bullets"},
    {Image::AlignLeft, u"alignleft"},
    {Image::AlignRight, u"alignright"},
    {Image::StrikeOut, u"strikeout"},
    {Image::AlignCenter, u"aligncenter"},
    {Image::Cut, u"cut"},
    {Image::Paste, u"paste"},
    {Image::Undo, u"undo"},
    {Image::Delete, u"delete"},
    {Image::Save, u"save"},
    {Image::Preview, u"preview"},
};

static const ImageRole *role(Image image)
{
    for (const ImageRole &r : kRoles) {
        if (r.image == image)
            return &r;
    }
    return nullptr;
}

// The program's own pictures rather than the desktop's icon theme: looking
// a name up in the themes costs more than the rest of the window's creation.
// They come drawn at the sizes of the usual screen scales, which spares
// loading an SVG renderer and parsing the pictures at start-up.
QIcon imageListIcon(Image image)
{
    QIcon icon;
    const ImageRole *r = role(image);
    if (!r)
        return icon;
    for (const ImageRaster &raster : kRasters) {
        if (raster.picture == r->picture) {
            icon.addPixmap(QPixmap::fromImage(QImage(reinterpret_cast<const uchar *>(raster.pixels), raster.size,
                                                     raster.size, QImage::Format_ARGB32_Premultiplied)));
        }
    }
    return icon;
}

} // namespace fusato
