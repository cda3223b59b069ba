#include "imagelist.h"

#include "resources.h"

namespace fusato {

using namespace Qt::StringLiterals;

struct ImageRole
{
    Image image;
    QStringView fileName; // in :/icons
};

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

// The program's own drawings rather than the desktop's icon theme: looking
// a name up in the themes costs more than the rest of the window's creation.
QIcon imageListIcon(Image image)
{
    initUiResources();
    const ImageRole *r = role(image);
    return r ? QIcon(u":/icons/"_s + r->fileName + u".svg"_s) : QIcon();
}

} // namespace fusato
