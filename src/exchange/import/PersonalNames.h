#pragma once

#include "exchange/import/GedcomModel.h"

#include <QString>

namespace kl::gedcom {

// The words of a person's name and description as the import reads them.
class PersonalNames {
public:
    struct NameParts {
        QString display, surname, given, middle, second, prefix, suffix, nick, surnamePrefix;
        int kind = 6;
    };
    // `sex` as the file gives it: only a woman's name ("F") reads words in
    // parentheses after the surname as her surname at birth.
    static NameParts ConvertPersonalName(const TPersonalName& name, const QString& producerId, const QString& sex = QString());
    // One Cyrillic word of a patronymic's form ("Петрович", "Ильинична").
    static bool isPatronymic(const QString& word);
    // One rule of words for every part of a name: words are parted by white
    // space other than the no-break spaces; runs of it count as one.
    static QString firstWord(const QString& s);
    static QString laterWords(const QString& s);
    static QString collapseBlanks(const QString& s);
    struct Description {
        QString height, weight, description, bloodGroup, eyes, hair;
    };
    static Description ParseDescription(const QString& text);

private:
    // The given and middle names of a name whose given words stand before
    // its slash (`before`) or in its GIVN.
    static void givenParts(NameParts& p, const TPersonalName& n, const QString& before, const QString& producer);
};

} // namespace kl::gedcom
