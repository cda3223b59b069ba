#include "clipboardpayload.h"

#include "htmlwriter.h"
#include "rtfreader.h"
#include "rtfwriter.h"

#include <QMimeData>
#include <QTextBlock>
#include <QTextDocument>

#include <optional>

using namespace Qt::StringLiterals;

namespace fusato {

// Table cells are paragraphs too.
QString clipboardPlainText(const QTextDocument &document)
{
    QString text;
    text.reserve(document.characterCount());
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        if (block != document.begin())
            text += u'\n';
        for (const QChar c : block.text()) {
            if (c == QChar::LineSeparator)
                text += u'\n';
            else if (c != QChar::ObjectReplacementCharacter)
                text += c;
        }
    }
    return text;
}

QString clipboardHtml(QByteArrayView rtf, const QString &plainText, const QFont &defaultFont, qreal indentWidth)
{
    QTextDocument letter;
    letter.setDefaultFont(defaultFont);
    letter.setIndentWidth(indentWidth);
    // Not loadRichText: bytes that are no RTF would come back as their text,
    // none at all as an empty letter.
    if (!readRtf(rtf, &letter))
        letter.setPlainText(plainText);
    return writeHtml(letter);
}

namespace {

// The HTML costs as much to write as the RTF and the text together, and a
// paste into a word processor takes the RTF: it is made when first asked
// for, from the RTF, which holds all it shows. A copy thus owns all it needs
// and stays right whatever becomes of the document.
class ClipboardPayload : public QMimeData
{
public:
    explicit ClipboardPayload(const QTextDocument &document)
        : m_rtf(writeRtf(document))
        , m_defaultFont(document.defaultFont())
        , m_indentWidth(document.indentWidth())
    {
        setData(kRtf, m_rtf);
        setText(clipboardPlainText(document));
    }

    bool hasFormat(const QString &mimeType) const override
    {
        return mimeType == kHtml || QMimeData::hasFormat(mimeType);
    }

    QStringList formats() const override
    {
        QStringList all = QMimeData::formats();
        all.insert(all.indexOf(kRtf) + 1, kHtml);
        return all;
    }

protected:
    QVariant retrieveData(const QString &mimeType, QMetaType type) const override
    {
        if (mimeType != kHtml)
            return QMimeData::retrieveData(mimeType, type);
        if (!m_html)
            m_html = clipboardHtml(m_rtf, text(), m_defaultFont, m_indentWidth);
        return *m_html;
    }

private:
    static inline const QString kRtf = u"text/rtf"_s;
    static inline const QString kHtml = u"text/html"_s;

    QByteArray m_rtf;
    QFont m_defaultFont;
    qreal m_indentWidth;
    mutable std::optional<QString> m_html;
};

} // namespace

QMimeData *createClipboardPayload(const QTextDocument &document)
{
    return new ClipboardPayload(document);
}

} // namespace fusato
