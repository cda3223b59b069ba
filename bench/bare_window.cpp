// The floor for start-up: a bare Qt Widgets program that shows one window
// holding one QTextEdit and puts a text on the clipboard.
#include <QApplication>
#include <QClipboard>
#include <QTextEdit>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QTextEdit edit;
    edit.setPlainText(QStringLiteral("Bonjour"));
    QGuiApplication::clipboard()->setText(edit.toPlainText());
    edit.resize(1101, 511);
    edit.show();
    return app.exec();
}
