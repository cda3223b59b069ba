#include "clipboardpayload.h"

#include "carriednotes.h"
#include "htmlwriter.h"
#include "rtfreader.h"
#include "rtfwriter.h"
#include "textmodel.h"

#include <QHash>
#include <QMimeData>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextList>
#include <QTextTable>

#include <optional>

using namespace Qt::StringLiterals;

namespace fusato {

namespace {

// The letter as text for a plain text field: one line per paragraph and per
// line break; list items with their label as LibreOffice's text export
// writes them, four blanks a level, then the label and a blank (a tab would
// not survive every web form); a table row on one line, its cells separated
// by tabs, as spreadsheets and forms take them, and within a cell its
// paragraphs separated by blanks, and so are the cells and rows of a table
// nested in it, which the tabs of a line cannot nest. A text box's text
// stands where the box does, on lines of its own; a footnote's mark stays in
// the text (as LibreOffice's text export has it) and its text comes at the
// end, after its mark, endnotes after footnotes.
class PlainTextWriter
{
public:
    explicit PlainTextWriter(const QTextDocument &document) { m_out.reserve(document.characterCount()); }

    QString write(const QTextDocument &document)
    {
        writeFrame(document.rootFrame()->begin());
        // One blank line between the letter and its notes.
        const QString notes = carriedNotesText(m_notes);
        if (!notes.isEmpty()) {
            while (m_out.endsWith(u'\n'))
                m_out.chop(1);
            m_out += u"\n\n"_s + notes;
        }
        return std::move(m_out);
    }

private:
    void writeFrame(QTextFrame::iterator it)
    {
        for (; !it.atEnd(); ++it) {
            if (const QTextFrame *frame = it.currentFrame()) {
                if (const auto *table = qobject_cast<const QTextTable *>(frame))
                    writeTable(table);
                else
                    writeFrame(frame->begin());
            } else if (const QTextBlock block = it.currentBlock(); block.isValid() && !isTableLeadIn(block)) {
                startLine();
                writeBlock(block);
            }
        }
    }

    void writeTable(const QTextTable *table)
    {
        for (int row = 0; row < table->rows(); ++row) {
            startLine();
            const QChar outerBreak = m_break;
            const QChar separator = outerBreak == u'\n' ? u'\t' : u' ';
            m_break = u' ';
            // A cell that spans columns leaves their fields empty, so that
            // the next cells stay in their columns.
            for (int column = 0; column < table->columns(); ++column) {
                if (column > 0)
                    m_out += separator;
                const QTextTableCell cell = table->cellAt(row, column);
                if (cell.row() == row && cell.column() == column) {
                    m_lineStarted = false;
                    writeFrame(cell.begin());
                }
            }
            m_break = outerBreak;
            m_lineStarted = true;
        }
    }

    void writeBlock(const QTextBlock &block)
    {
        if (const QTextList *list = block.textList()) {
            const QTextListFormat format = list->format();
            m_out += QString(4 * (format.intProperty(ListLevel) + 1), u' ');
            m_out += listItemLabel(format, m_items[list]++);
            m_out += u' ';
        }
        m_lineStart = m_out.size();
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            const QTextCharFormat format = fragment.charFormat();
            if (format.objectType() == CarriedGroupObject) {
                for (int i = 0; i < fragment.length(); ++i)
                    writeCarried(format);
                continue;
            }
            for (const QChar c : fragment.text()) {
                if (c == QChar::LineSeparator) {
                    m_out += m_break;
                    m_lineStart = m_out.size();
                    m_boxEnded = false;
                } else if (c != QChar::ObjectReplacementCharacter) {
                    if (m_boxEnded)
                        m_out += m_break;
                    m_boxEnded = false;
                    m_out += c;
                }
            }
        }
        m_boxEnded = false;
    }

    void writeCarried(const QTextCharFormat &format)
    {
        switch (carriedKind(format)) {
        case CarriedGroupKind::TextBox:
            if (m_out.size() > m_lineStart || m_boxEnded)
                m_out += m_break;
            m_out += QString(format.stringProperty(CarriedText)).replace(u'\n', m_break);
            m_boxEnded = true;
            break;
        case CarriedGroupKind::Footnote:
        case CarriedGroupKind::Endnote:
            if (m_boxEnded)
                m_out += m_break;
            m_boxEnded = false;
            m_out += format.stringProperty(CarriedMark);
            m_notes.append(format);
            break;
        default:
            break;
        }
    }

    void startLine()
    {
        if (m_lineStarted)
            m_out += m_break;
        m_lineStarted = true;
    }

    QString m_out;
    QChar m_break = u'\n'; // between paragraphs: a blank within a table cell
    bool m_lineStarted = false;
    qsizetype m_lineStart = 0; // where the line being written starts
    bool m_boxEnded = false;   // a text box ends the line
    QHash<const QTextList *, int> m_items; // items written, by list
    QList<QTextCharFormat> m_notes;
};

} // namespace

QString clipboardPlainText(const QTextDocument &document)
{
    return PlainTextWriter(document).write(document);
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
