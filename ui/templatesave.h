#pragma once

#include "templates.h"

class QTextDocument;

namespace fusato {

// A page's save action ("Enregistrer"): writes the page's template file and
// confirms with TemplateSavedMessage in ShowInfo. A failure goes to the error
// box instead. Once saved, the file holds the editor's content, so the
// page's state becomes Loaded, with the file as its baseline, and shutdown
// may write it back.
bool SaveTemplateAction(int page, const QTextDocument &document, TemplateFileState *state,
                        TemplateBaseline *baseline, const QString &directory = {});

// At shutdown, for a page whose template may not go into its file
// (mayWriteBackTemplate) although the user typed in it: keeps the text in a
// file beside it (KeepUnsavedTemplate) and gives the line that tells the
// user which page was not saved, why, and where the text went.
QString KeepUnsavedTemplateAtClose(int page, const QString &title, TemplateFileState state,
                                   const QTextDocument &document, const QString &directory = {});

// At shutdown, for a page whose template could not be written into its file
// (failure, SaveTemplateFile's message): keeps the text where it can be
// written (KeepUnsavedTemplate) and gives the line that names the page, the
// failure and where the text went.
QString KeepTemplateNotSavedAtClose(int page, const QString &title, const QString &failure,
                                    const QTextDocument &document, const QString &directory = {});

} // namespace fusato
