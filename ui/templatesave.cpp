#include "templatesave.h"

#include "messages.h"

using namespace Qt::StringLiterals;

namespace fusato {

bool SaveTemplateAction(int page, const QTextDocument &document, TemplateFileState *state,
                        TemplateBaseline *baseline, const QString &directory)
{
    if (const Outcome saved = SaveTemplateFile(page, document, directory, baseline); !saved) {
        showErrorBox(saved.errorMessage);
        return false;
    }
    if (state)
        *state = TemplateFileState::Loaded;
    ShowInfo(TemplateSavedMessage(page));
    return true;
}

// Keeps the text and says where it went.
static QString keepText(int page, const QTextDocument &document, const QString &directory)
{
    const UnsavedTemplateCopy copy = KeepUnsavedTemplate(page, document, directory);
    if (copy)
        return u"Votre texte a été gardé dans \"%1\"."_s.arg(copy.path);
    return u"Votre texte n'a pas pu être gardé : "_s + copy.errorMessage;
}

static QString notSaved(const QString &title)
{
    return u"Modèle de la page « %1 » non enregistré : "_s.arg(title);
}

QString KeepUnsavedTemplateAtClose(int page, const QString &title, TemplateFileState state,
                                   const QTextDocument &document, const QString &directory)
{
    const QString why = state == TemplateFileState::Unreadable
                            ? u"n'a pas pu être chargé au démarrage"_s
                            : u"n'a pas été chargé au démarrage, après l'erreur d'une page précédente"_s;
    return notSaved(title)
           + u"son fichier \"%1\" %2, il n'a pas été remplacé. "_s.arg(TemplateFilePath(page, directory), why)
           + keepText(page, document, directory);
}

QString KeepTemplateNotSavedAtClose(int page, const QString &title, const QString &failure,
                                    const QTextDocument &document, const QString &directory)
{
    return notSaved(title) + failure + u". "_s + keepText(page, document, directory);
}

} // namespace fusato
