#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>

// The Windows clipboard as another program finds it: read by clipboard_reader,
// which sits beside the test programs, through the plain Win32 clipboard.
namespace fusato::test {

// The names of the formats on offer, in the clipboard's order.
QStringList nativeClipboardFormats();
// The bytes of one format ("Rich Text Format", "HTML Format",
// "CF_UNICODETEXT"), up to its terminating NUL; nothing when it is absent.
std::optional<QByteArray> nativeClipboardData(const QString &format);
// CF_UNICODETEXT, decoded; empty when absent.
QString nativeClipboardText();

// "HTML Format": a header of "Name:value" lines giving byte offsets, then
// the HTML, the copied part between two comments.
struct HtmlClipboardFormat
{
    QByteArray html;     // from StartHTML to EndHTML
    QByteArray fragment; // from StartFragment to EndFragment
    QString problem;     // what is wrong with the offsets, if anything
    explicit operator bool() const { return problem.isEmpty(); }
};
HtmlClipboardFormat readHtmlClipboardFormat(const QByteArray &bytes);

} // namespace fusato::test
