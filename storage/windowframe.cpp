#include "windowframe.h"

#include "integertext.h"
#include "splitstring.h"

namespace fusato {

using namespace Qt::StringLiterals;

QString formatWindowGeometry(const WindowFrame &frame)
{
    return QString::number(frame.left) + u':' + QString::number(frame.top) + u':'
           + QString::number(frame.width) + u':' + QString::number(frame.height);
}

Outcome applyWindowGeometry(const QString &stored, const QSize &workArea,
                            const std::function<WindowFrame()> &frame,
                            const std::function<void(const WindowFrame &)> &setFrame)
{
    const QStringList parts = SplitString(stored, u":"_s);

    // One step per part, in the stored order: set the part, read the window
    // back, and set the clamped value when the window is now out of bounds.
    struct Step
    {
        void (*assign)(WindowFrame &, int value);
        bool (*clamp)(WindowFrame &, const QSize &workArea);
    };
    static constexpr Step steps[] = {
        {[](WindowFrame &f, int left) { f.left = left; },
         [](WindowFrame &f, const QSize &area) {
             if (f.left <= area.width())
                 return false;
             f.left = area.width() - f.width;
             return true;
         }},
        {[](WindowFrame &f, int top) { f.top = top; },
         [](WindowFrame &f, const QSize &) {
             if (f.top >= 0)
                 return false;
             f.top = 0;
             return true;
         }},
        {[](WindowFrame &f, int width) { f.width = width; },
         [](WindowFrame &f, const QSize &area) {
             if (area.width() >= f.width)
                 return false;
             f.width = area.width();
             return true;
         }},
        {[](WindowFrame &f, int height) { f.height = height; },
         [](WindowFrame &f, const QSize &area) {
             if (area.height() >= f.height)
                 return false;
             f.height = area.height();
             return true;
         }},
    };

    for (qsizetype i = 0; i < qsizetype(std::size(steps)) && i < parts.size(); ++i) {
        const std::optional<qint32> value = parseInteger(parts.at(i));
        if (!value)
            return {notAnIntegerMessage(parts.at(i))};
        WindowFrame wanted = frame();
        steps[i].assign(wanted, *value);
        setFrame(wanted);
        wanted = frame();
        if (steps[i].clamp(wanted, workArea))
            setFrame(wanted);
    }
    return {};
}

} // namespace fusato
