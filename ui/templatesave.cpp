#include "templatesave.h"

#include "messages.h"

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

} // namespace fusato
