#pragma once

#include <QString>

#include <optional>

class QWidget;

namespace fusato {

// The executable's file name cut at its first '.', lower case after the first
// character: "FUSATO.EXE" gives "Fusato".
QString applicationTitle();

// The plain message box: modal, no icon, one "OK" button, captioned with the
// application title.
void ShowInfo(const QString &text);

enum class MessageKind { Warning, Error, Information, Confirmation };

// The message dialog of the given kind, captioned and iconed by its kind
// ("Avertissement", "Erreur", "Informations", "Confirmer"). A confirmation
// offers "OK" (default) and "Annuler" (Escape); the others offer "OK".
// Returns true when the user chose OK.
bool showMessageDialog(MessageKind kind, const QString &text);

// The input dialog: the caption, the prompt beside a one-line box that
// holds text wholly selected and takes at most maxLength characters, "OK"
// (default) and "Annuler" (Escape). The text as typed when the user chose
// OK, nothing otherwise.
std::optional<QString> showInputDialog(const QString &caption, const QString &prompt, const QString &text,
                                       int maxLength);

// The box for an error that no command caught: captioned with the
// application title, with the stop icon. A full stop is added when the
// message ends with a character above '.'.
void showErrorBox(const QString &message);
QString errorBoxText(const QString &message);

} // namespace fusato
