#include "mainwindow.h"
#include "stylemanager.h"
#include "translations.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    fusato::installQtTranslations(app);
    fusato::applyStyle(app, QString::fromUtf16(fusato::kDefaultStyleName));
    TForm1 window;
    window.show();
    return app.exec();
}
