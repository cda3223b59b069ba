#include "messages.h"

#include "windowgeometry.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>

namespace fusato {

QString applicationTitle()
{
    QString name = QFileInfo(QCoreApplication::applicationFilePath()).fileName();
    if (name.isEmpty())
        name = QCoreApplication::applicationName();
    name.truncate(name.indexOf(u'.') < 0 ? name.size() : name.indexOf(u'.'));
    if (name.size() > 1)
        name = name.left(1) + name.mid(1).toLower();
    return name;
}

namespace {

// A box centred on the screen, frame included. Qt places a dialog before it
// is shown, and a message box sizes itself only then: it is centred again on
// its final size, and once more when the window manager has framed it.
template<typename Dialog>
class Centred : public Dialog
{
public:
    using Dialog::Dialog;

protected:
    void showEvent(QShowEvent *event) override
    {
        Dialog::showEvent(event);
        centreWindow(this);
    }
};

} // namespace

// Boxes are parentless, and exec() keeps them modal for the whole program.
static int runBox(QMessageBox::Icon icon, const QString &caption, const QString &text, bool withCancel)
{
    Centred<QMessageBox> box(icon, caption, text, QMessageBox::NoButton);
    QPushButton *ok = box.addButton(QStringLiteral("OK"), QMessageBox::AcceptRole);
    box.setDefaultButton(ok);
    if (withCancel) {
        QPushButton *cancel = box.addButton(QStringLiteral("Annuler"), QMessageBox::RejectRole);
        box.setEscapeButton(cancel);
    } else {
        box.setEscapeButton(ok);
    }
    box.exec();
    return box.clickedButton() == ok;
}

void ShowInfo(const QString &text)
{
    runBox(QMessageBox::NoIcon, applicationTitle(), text, false);
}

bool showMessageDialog(MessageKind kind, const QString &text)
{
    switch (kind) {
    case MessageKind::Warning:
        return runBox(QMessageBox::Warning, QStringLiteral("Avertissement"), text, false);
    case MessageKind::Error:
        return runBox(QMessageBox::Critical, QStringLiteral("Erreur"), text, false);
    case MessageKind::Information:
        return runBox(QMessageBox::Information, QStringLiteral("Informations"), text, false);
    case MessageKind::Confirmation:
        return runBox(QMessageBox::Question, QStringLiteral("Confirmer"), text, true);
    }
    return false;
}

std::optional<QString> showInputDialog(const QString &caption, const QString &prompt, const QString &text,
                                       int maxLength)
{
    Centred<QInputDialog> dialog;
    dialog.setWindowTitle(caption);
    dialog.setLabelText(prompt);
    dialog.setInputMode(QInputDialog::TextInput);
    dialog.setOkButtonText(QStringLiteral("OK"));
    dialog.setCancelButtonText(QStringLiteral("Annuler"));
    if (auto *line = dialog.findChild<QLineEdit *>())
        line->setMaxLength(maxLength);
    // Shown, the box selects its whole text.
    dialog.setTextValue(text);
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return dialog.textValue();
}

QString errorBoxText(const QString &message)
{
    if (!message.isEmpty() && message.back().unicode() > u'.')
        return message + u'.';
    return message;
}

void showErrorBox(const QString &message)
{
    runBox(QMessageBox::Critical, applicationTitle(), errorBoxText(message), false);
}

} // namespace fusato
