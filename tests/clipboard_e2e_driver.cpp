// Drives the real preview, copy and clipboard hand-over as Fusato's window
// does: previews a small template with the fields of its argument, says
// "ready", and ends when a line (or end of file) arrives on standard input.
// With --no-copy it ends without having copied anything. A message shown as
// it ends is written on standard error once closed, after "shown: ".

#include "fieldtable.h"
#include "messages.h"
#include "platform.h"
#include "preview.h"

#include <QApplication>
#include <QFile>
#include <QSocketNotifier>
#include <QTextEdit>
#include <QVBoxLayout>
#include <QWidget>

#include <cstdio>
#include <unistd.h>

using namespace fusato;
using namespace Qt::StringLiterals;

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    const QStringList arguments = QApplication::arguments();
    const bool copy = !arguments.contains(u"--no-copy"_s);

    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    auto *templateEditor = new QTextEdit;
    auto *previewEditor = new QTextEdit;
    previewEditor->setReadOnly(true);
    layout->addWidget(templateEditor);
    layout->addWidget(previewEditor);
    templateEditor->setHtml(u"<p>Bonjour <b>£0#</b> £1#,</p><p>£2#</p>"_s);
    window.show();

    if (copy) {
        FieldTable fields;
        fields.setEntries(fieldEntries(arguments.last()));
        const PreviewResult result = previewPage(*templateEditor, previewEditor, fields);
        if (!result) {
            std::fprintf(stderr, "%s\n", qPrintable(result.errorMessage));
            return 1;
        }
    }
    std::puts("ready");
    std::fflush(stdout);

    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, &app, [&] {
        input.setEnabled(false);
        app.quit();
    });
    const int status = app.exec();
    if (const Outcome kept = platform::keepClipboardAlive(); !kept) {
        ShowInfo(kept.errorMessage);
        // What the box said, once closed, for the test to read.
        std::fprintf(stderr, "shown: %s\n", qUtf8Printable(QString(kept.errorMessage).replace(u"\r\n"_s, u" "_s)));
    }
    return status;
}
