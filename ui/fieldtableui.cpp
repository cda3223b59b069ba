#include "fieldtableui.h"

#include "fieldtable.h"
#include "messages.h"

using namespace Qt::StringLiterals;

namespace fusato {

QString fieldUsageMessage()
{
    return u"FUSATO ne peut être appelé directement\r\n\r\n"
           u"Vous devez préciser des arguments pour la passerelle\r\n\r\n"
           u"SYNTAXE :fusato \"£NOM#;£PRENOM#;...\r\n\r\n"
           u"Champs encadrés par des \"Double guillemets\", \"séparés;par;des;point-virgules\""_s;
}

void BuildFieldTable(FieldTable &table, const QString &fieldArgument)
{
    if (fieldArgument.isEmpty()) {
        showMessageDialog(MessageKind::Information, fieldUsageMessage());
        table.setEntries(defaultFieldEntries());
        return;
    }
    table.setEntries(fieldEntries(fieldArgument));
}

} // namespace fusato
