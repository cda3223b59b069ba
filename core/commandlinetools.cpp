#include "commandlinetools.h"

namespace fusato {

using namespace Qt::StringLiterals;

std::optional<QString> reworkCommandLine(const QString &clipboardText)
{
    if (!clipboardText.contains(u'£'))
        return std::nullopt;
    QString text = clipboardText;
    text.replace(u"£ #"_s, u"£;#"_s);
    text.replace(u"£#"_s, u"£;#"_s);
    if (!text.startsWith(u'"'))
        text = u'"' + text + u'"';
    return text;
}

QStringList standardCommandLines()
{
    return {
        u"\"£[SG:civilité]#;£[SG:nom]#;£[SG:prénom]#;£[SG:adresse]#;£[SG:code postal]#;"
        "£[SG:ville]#;£[SG:téléphone 1]#\""_s,
        u"\"£[SG:civilité]#;£[SG:nom]#;£[SG:prénom]#;£[SG : date de naissance]#;£[SG : age]#;"
        "£[SG:adresse]#;£[SG:code postal]#;£[SG:ville]#;£[SG:téléphone 1]#;"
        "£[SG : no securite sociale]#;£[MR : nom]#;£[MR : prenom]#;£[MR : titre]#;"
        "£[MR : adresse]#;£[MR : code postal]#;£[MR : ville]#;£[MR : telephone 1]#\""_s,
    };
}

} // namespace fusato
