#pragma once

#include <QString>
#include <QStringList>

#include <vector>

namespace kl::test {

// Other programs' files of names, the fields each person's main name gives
// (GIVN|MIDN|SURN|MAR_SURN, in file order) in a Russian and in an English
// project alike, and an edit of one name (SQL) with the NAME line it then
// leaves as. Every way into a project reads them by this one table.
struct ForeignNamesFile {
    const char* file; // below fixtures/gedcom
    QStringList fields;
    const char* changed;
    const char* nameAfter;
};

inline std::vector<ForeignNamesFile> foreignNamesFiles()
{
    const auto u = [](const char* s) { return QString::fromUtf8(s); };
    return {
        {"webtree-names.ged",
         {u("Sigurd|II \"Digri\"|(Hlodvesson), Orkneyjarl|"), u("elizabeth||martiau|martain"),
          u("Elizabeth|II Alexandra Mary|Windsor|"), u("(Baron)|Adam|Czartoryski|"), u("Thorfinn||Sigurdsson (the Mighty)|"),
          u("Ólöf||Hlodvesson|Grímsdóttir")},
         "UPDATE PERS SET GIVN = 'Bess' WHERE SURN = 'martiau'", "1 NAME Bess /martain/"},
        {"desktop-names.ged",
         {u("Иван|Петрович|Сидоров|"), u("Анна Мария|Ильинична|Сидорова|Кузнецова"), u("Mary|Ann|Coleman|Whitfield"),
          u("Jan||Berg|"), u("Ольга|Сергеевна|Сидорова|Лебедева")},
         "UPDATE PERS_NAME SET GIVN = 'Polly' WHERE SURN = 'Coleman'", "1 NAME Polly Ann /Coleman/"},
    };
}

} // namespace kl::test
