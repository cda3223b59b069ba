#include "platform.h"

#include "fieldtable.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

#include <qt_windows.h>
#include <ole2.h>

using namespace Qt::StringLiterals;

namespace fusato::platform {

QString fieldArgument(int, char *[])
{
    // The practice software's gateway quotes the whole field list; the raw
    // command line is read with the rule it was written for, not the C
    // runtime's, which treats backslashes and quotes differently.
    const auto *line = reinterpret_cast<const char16_t *>(GetCommandLineW());
    return fieldArgumentFromCommandLine(line ? QStringView(line) : QStringView());
}

void addNativeClipboardFormats(QMimeData *data)
{
    const QString rtf = u"text/rtf"_s;
    if (data->hasFormat(rtf))
        data->setData(u"application/x-qt-windows-mime;value=\"Rich Text Format\""_s, data->data(rtf));
}

void keepClipboardAlive()
{
    // Render every format now, so that the clipboard no longer needs us.
    if (QGuiApplication::clipboard()->ownsClipboard())
        OleFlushClipboard();
}

} // namespace fusato::platform
