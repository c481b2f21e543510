#pragma once

#include <QDate>
#include <QString>
#include <QVariant>

namespace kl {
struct DmDatasets;
namespace db {
class Query;
}
} // namespace kl

namespace kl::datasets {

class CalcLookups;

// The age of a living person born on the date, on `today`; null for the dead
// or an unknown birth year.
QVariant personAgeOn(const QDate& today, bool living, int birthDateId);
// The span text of a LIFE_TIME value alone (see DmDatasets::lifeSpanText).
QString lifeSpanText(const QVariant& value);
// The shown text of a length of life (see DmDatasets::lifeTimeText).
QString lifeTimeText(const QVariant& value, const QVariant& type, bool isLife);

// The person list's ages, parents' names and length of life.
void attachPersonFields(DmDatasets& d);
// The family list's partners' ages, years together and lengths of life.
void attachFamilyFields(DmDatasets& d);
// The date lookup the calculated fields read: the project's date cache when
// the program keeps one (found through `persons`' connection), else the table.
void attachDateLookup(db::Query& persons, CalcLookups& lookups);

} // namespace kl::datasets
