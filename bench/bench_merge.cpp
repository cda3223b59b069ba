// Merges 17 fields into a 1 MB formatted template holding 10 000
// placeholders, and prints the time beside the floor: QString::replace of
// the same placeholders over the template's plain text, in the same run.

#include "fieldtable.h"
#include "merge.h"
#include "placeholder.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QTextCursor>
#include <QTextDocument>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

using namespace fusato;
using namespace Qt::StringLiterals;

static constexpr int kFields = 17;
static constexpr int kPlaceholders = 10000;
static constexpr int kTemplateChars = 1000000;
static constexpr int kRuns = 7;

static std::unique_ptr<QTextDocument> makeTemplate()
{
    auto document = std::make_unique<QTextDocument>();
    QTextCursor cursor(document.get());
    QTextCharFormat plain;
    QTextCharFormat bold;
    bold.setFontWeight(QFont::Bold);
    QTextCharFormat coloured;
    coloured.setForeground(Qt::darkBlue);
    coloured.setFontItalic(true);
    const QString words = u"Le patient a été reçu en consultation ce jour. "_s;
    const int fillPerPlaceholder = kTemplateChars / kPlaceholders - 3; // placeholders average 3.4
    cursor.beginEditBlock();
    for (int i = 0; i < kPlaceholders; ++i) {
        QString fill;
        while (fill.size() < fillPerPlaceholder)
            fill += words;
        fill.truncate(fillPerPlaceholder);
        cursor.insertText(fill, i % 3 ? plain : coloured);
        cursor.insertText(placeholder(i % kFields), i % 2 ? bold : plain);
        if (i % 8 == 7)
            cursor.insertBlock();
    }
    cursor.endEditBlock();
    return document;
}

static double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

int main(int argc, char *argv[])
{
    // Documents need fonts, not a screen: run anywhere, display or not.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const std::unique_ptr<QTextDocument> source = makeTemplate();
    FieldTable fields;
    QStringList entries;
    for (int n = 0; n < kFields; ++n)
        entries.append(QString::number(n) + u"=Valeur du champ "_s + QString::number(n));
    fields.setEntries(entries);
    const QString plainText = source->toPlainText();

    std::vector<double> mergeMs, floorMs;
    int replaced = 0;
    qsizetype floorSize = 0;
    for (int run = 0; run < kRuns; ++run) {
        std::unique_ptr<QTextDocument> document(source->clone());
        QElapsedTimer timer;
        timer.start();
        replaced = mergeFields(document.get(), fields).replacements;
        mergeMs.push_back(timer.nsecsElapsed() / 1e6);

        QString text = plainText;
        timer.start();
        for (int n = 0; n < kFields; ++n)
            text.replace(placeholder(n), fields.FieldValue(n));
        floorMs.push_back(timer.nsecsElapsed() / 1e6);
        floorSize = text.size();
    }
    const double merge = median(mergeMs);
    const double floor = median(floorMs);
    std::printf("template: %lld characters, %d placeholders, %d fields; replaced %d (plain text after: %lld)\n",
                static_cast<long long>(plainText.size()), kPlaceholders, kFields, replaced,
                static_cast<long long>(floorSize));
    std::printf("merge (QTextDocument, median of %d): %.1f ms\n", kRuns, merge);
    std::printf("floor (QString::replace on the plain text, median of %d): %.1f ms\n", kRuns, floor);
    std::printf("ratio: %.1fx (goal: within 5x)\n", merge / floor);
    return replaced == kPlaceholders ? 0 : 1;
}
