#include "templatesave.h"

#include "messages.h"

using namespace Qt::StringLiterals;

namespace fusato {

bool SaveTemplateAction(int page, const QTextDocument &document, TemplateFileState *state,
                        const QString &directory)
{
    QString error;
    if (!SaveTemplateFile(page, document, &error, directory)) {
        showErrorBox(error);
        return false;
    }
    if (state)
        *state = TemplateFileState::Loaded;
    ShowInfo(TemplateSavedMessage(page));
    return true;
}

QString KeepUnsavedTemplateAtClose(int page, const QString &title, TemplateFileState state,
                                   const QTextDocument &document, const QString &directory)
{
    const QString why = state == TemplateFileState::Unreadable
                            ? u"n'a pas pu être chargé au démarrage"_s
                            : u"n'a pas été chargé au démarrage, après l'erreur d'une page précédente"_s;
    QString line = u"Modèle de la page « %1 » non enregistré : son fichier \"%2\" %3, il n'a pas été remplacé. "_s
                       .arg(title, TemplateFilePath(page, directory), why);
    const UnsavedTemplateCopy copy = KeepUnsavedTemplate(page, document, directory);
    if (copy)
        line += u"Votre texte a été gardé dans \"%1\"."_s.arg(copy.path);
    else
        line += u"Votre texte n'a pas pu être gardé : "_s + copy.errorMessage;
    return line;
}

} // namespace fusato
