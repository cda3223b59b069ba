#pragma once

#include <QStringView>

namespace fusato {

// The two ready-made gateway command lines, double quotes included: each is
// the caption of its menu entry and the text that entry copies.
inline constexpr QStringView kStandardCommandLines[] = {
    u"\"£[SG:civilité]#;£[SG:nom]#;£[SG:prénom]#;£[SG:adresse]#;£[SG:code postal]#;£[SG:ville]#;£[SG:téléphone 1]#\"",
    u"\"£[SG:civilité]#;£[SG:nom]#;£[SG:prénom]#;£[SG : date de naissance]#;£[SG : age]#;£[SG:adresse]#;£[SG:code postal]#;£[SG:ville]#;£[SG:téléphone 1]#;£[SG : no securite sociale]#;£[MR : nom]#;£[MR : prenom]#;£[MR : titre]#;£[MR : adresse]#;£[MR : code postal]#;£[MR : ville]#;£[MR : telephone 1]#\"",
};

} // namespace fusato
