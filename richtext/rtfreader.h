#pragma once

#include <QByteArrayView>
#include <QString>

class QTextDocument;

namespace fusato {

// The outcome of reading RTF, in the manner of a parser result: a status, the
// offset where reading stopped when it failed, and a description for logs.
//
// What is accepted: bytes that begin, after optional white space (and an
// optional UTF-8 byte-order mark), with the group opening "{\rtf". Everything
// past that is read with recovery, never as a failure: unknown control words
// and destinations are skipped, a '}' that closes the outermost group ends the
// document (whatever follows it is ignored), missing '}' are closed at the
// end, groups nested deeper than a few hundred levels are skipped whole, and
// \bin lengths, numeric parameters and table sizes are bounded.
struct RtfReadResult
{
    enum class Status {
        Ok,
        NotRtf,      // the bytes do not begin with "{\rtf"
        Undecodable, // loadRichText: nor are they text in the encoding of their byte-order mark
    };
    Status status = Status::Ok;
    qsizetype offset = 0; // where reading stopped, on failure
    explicit operator bool() const { return status == Status::Ok; }
    QString description() const;
};

// Replaces the document's whole content with the RTF's. On failure the
// document is left as it was. Undo is off during the load and the undo
// history is cleared; the document is left unmodified.
RtfReadResult readRtf(QByteArrayView rtf, QTextDocument *document);

} // namespace fusato
