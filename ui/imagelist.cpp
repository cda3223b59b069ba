#include "imagelist.h"

#include "resources.h"

namespace fusato {

using namespace Qt::StringLiterals;

struct ImageRole
{
    Image image;
    QStringView themeName; // freedesktop icon naming
    QStringView fileName;  // in :/icons
};

static constexpr ImageRole kRoles[] = {
    {Image::Copy, u"edit-copy", u"copy"},
    {Image::Quit, u"application-exit", u"quit"},
    {Image::Bold, u"format-text-bold", u"bold"},
    {Image::Italic, u"format-text-italic", u"italic"},
    {Image::Underline, u"format-text-underline", u"underline"},
    {Image::Bullets, u"format-list-unordered", u"bullets"},
    {Image::AlignLeft, u"format-justify-left", u"alignleft"},
    {Image::AlignRight, u"format-justify-right", u"alignright"},
    {Image::StrikeOut, u"format-text-strikethrough", u"strikeout"},
    {Image::AlignCenter, u"format-justify-center", u"aligncenter"},
    {Image::Cut, u"edit-cut", u"cut"},
    {Image::Paste, u"edit-paste", u"paste"},
    {Image::Undo, u"edit-undo", u"undo"},
    {Image::Delete, u"edit-delete", u"delete"},
    {Image::Save, u"document-save", u"save"},
    {Image::Preview, u"document-print-preview", u"preview"},
};

static const ImageRole *role(Image image)
{
    for (const ImageRole &r : kRoles) {
        if (r.image == image)
            return &r;
    }
    return nullptr;
}

QIcon imageListFallbackIcon(Image image)
{
    initUiResources();
    const ImageRole *r = role(image);
    return r ? QIcon(u":/icons/"_s + r->fileName + u".svg"_s) : QIcon();
}

QIcon imageListIcon(Image image)
{
    const ImageRole *r = role(image);
    if (!r)
        return QIcon();
    return QIcon::fromTheme(r->themeName.toString(), imageListFallbackIcon(image));
}

} // namespace fusato
