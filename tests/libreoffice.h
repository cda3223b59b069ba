#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

namespace fusato::test {

struct ConversionResult
{
    QByteArray output;    // the converted document's bytes
    QString errorMessage; // why there are none
    explicit operator bool() const { return errorMessage.isEmpty(); }
};

// Converts an RTF document with LibreOffice (soffice, headless), in a
// throwaway profile and folder. format is what soffice's --convert-to takes:
// "fodt" (flat ODF text, XML), "html", "txt:Text (encoded):UTF8", ...
ConversionResult convertRtfWithLibreOffice(const QByteArray &rtf, const QString &format,
                                           int timeoutMs = 240000);

// Converts many RTF documents, in each of the formats, with one start of
// LibreOffice per format: results[format][document].
QList<QList<ConversionResult>> convertRtfsWithLibreOffice(const QList<QByteArray> &rtfs, const QStringList &formats,
                                                          int timeoutMs = 480000);

} // namespace fusato::test
