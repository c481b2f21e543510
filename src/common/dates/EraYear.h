#pragma once

#include <QString>
#include <QStringList>
#include <QStringView>

namespace kl {

// Years before the era: a date holds them with their sign (560 BC is -560;
// -1 stays an unknown year), its text writes the year with the era word
// after the date, as the file or the user wrote it ("about 560 BC",
// "15.03.44 B.C.").

// "BC", "B.C.", "BCE" or "B.C.E." in any case.
bool isEraWord(QStringView word);

// The era words of a text, in their order, as written.
QStringList eraWordsIn(QStringView text);

// `composed` (a date's text made anew from its parts, a year before the era
// written "-560") with each such year written as a year and the era word
// that `old` held for it, else "BC", after its date.
QString keepEraWords(const QString& composed, QStringView old);

} // namespace kl
