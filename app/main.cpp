#include "mainwindow.h"
#include "messages.h"
#include "platform.h"
#include "startupguard.h"
#include "stylemanager.h"
#include "translations.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    // The menu bar stays in the window, as designed; a desktop's global menu
    // would be looked for over D-Bus, at a cost the start-up cannot afford.
    QApplication::setAttribute(Qt::AA_DontUseNativeMenuBar);
    fusato::StartupGuard guard("fusato");
    QApplication app(argc, argv);
    guard.end();
    if (const fusato::Outcome registered = fusato::platform::registerClipboardFormats(); !registered)
        fusato::ShowInfo(registered.errorMessage);
    fusato::installQtTranslations(app);
    fusato::applyStyle(app, QString::fromUtf16(fusato::kDefaultStyleName));
    TForm1::Startup startup;
    startup.fieldArgument = fusato::platform::fieldArgument(argc, argv);
    TForm1 window(startup);
    window.show();
    // From here on the user can type: a session that ends, or a display
    // that goes away, keeps what was typed.
    fusato::platform::onSessionEnd(&window, [&window] { window.endSession(); });
    fusato::platform::onDisplayLost(&window, [&window] { window.keepTemplatesAtDisplayLoss(); });
    const int status = app.exec();
    // The letter copied last must still paste once the program is gone.
    if (const fusato::Outcome kept = fusato::platform::keepClipboardAlive(); !kept)
        fusato::ShowInfo(kept.errorMessage);
    return status;
}
