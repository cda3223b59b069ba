#include "startupguard.h"

#include <QByteArray>
#include <QString>
#include <QtGlobal>

#include <cstdio>
#include <cstdlib>

namespace fusato {

static const char *s_program = "";
static QtMessageHandler s_previous = nullptr;

static void reportStartupFailure(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (type != QtFatalMsg) {
        if (s_previous)
            s_previous(type, context, message);
        return;
    }
    std::fprintf(stderr, "%s\n%s : démarrage impossible, aucun affichage n'a pu être ouvert.\n",
                 message.toLocal8Bit().constData(), s_program);
    std::fflush(stderr);
    // Nothing has been made yet that needs taking down.
    std::_Exit(EXIT_FAILURE);
}

StartupGuard::StartupGuard(const char *program)
{
    s_program = program;
    s_previous = qInstallMessageHandler(reportStartupFailure);
}

void StartupGuard::end()
{
    if (!m_on)
        return;
    m_on = false;
    qInstallMessageHandler(s_previous);
}

} // namespace fusato
