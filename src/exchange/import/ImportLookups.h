#pragma once

#include "common/dates/TDateStruct.h"
#include "exchange/import/ImportPart.h"
#include "exchange/import/ParsedDates.h"
#include "platform/db/BoundValue.h"

#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <cstring>
#include <memory>
#include <optional>

namespace kl::gedcom {

struct GedcomTag;

// The places, dates and event and fact types the import writes into, found
// or made as the tag table names them, and kept in step with the rows.
class ImportLookups : public ImportPart {
public:
    explicit ImportLookups(ImportRunState& run) : ImportPart(run) {}

    struct FactType {
        int id = -1;
        QString column;
        QString type;
        int size = 0;
        bool showInTable = false;
    };

    void loadCaches();
    // The place tree the file's header lists: each place under its parent,
    // found by its text afterwards.
    void writeHeaderPlaces();
    QVariant placeId(const QString& text, const QString& lati, const QString& lon);
    // The place of an address's city, state and country, made with its parents.
    QVariant addressPlaceId(const TEvent& e);
    // The DATES row of a date value; `line` is where the value stands (0:
    // not known), for the list of dates kept as their text.
    QVariant dateId(const QString& text, TDateStruct* parsed = nullptr, int line = 0);
    // Lists the dates kept as their text, each once with how often it came.
    void listDatesKeptAsText();
    int eventTypeId(const QString& tag, const QString& typeText);
    std::optional<int> roleOf(int typeId, int status);
    FactType factType(const QString& code);

    // The tables read at the start, for the persons' lines.
    const QHash<QString, int>& typeByCode() const { return typeByCode_; }
    const QHash<QString, FactType>& factByCode() const { return factByCode_; }
    const QHash<QString, FactType>& factByName() const { return factByName_; }
    // The CAUS and AGNC fields by their type and code.
    const QHash<qint64, int>& fieldByTypeCode() const { return fieldByTypeCode_; }
    static qint64 fieldKey(qint64 type, const char* code) { return type * 2 + (std::strcmp(code, "AGNC") == 0 ? 1 : 0); }
    const QSet<QString>& persColumns() const { return persColumns_; }
    // The dates read, taken out once the run has written everything.
    std::shared_ptr<void> takeDates();

private:
    int findEventType(const QString& tag, const QString& typeText);
    // A built-in type for a standard tag the project has none for.
    int standardEventType(const GedcomTag& t, const QString& code, const QString& name);
    // A fact type made for an attribute the project has none for.
    FactType madeFactType(const QString& code);

    // Look-ups kept in step with inserts; each record's additions are undone
    // when it rolls back.
    QHash<QString, qint64> placeByName_; // by upper-cased GOOGLE_NAME
    QHash<QString, qint64> placeByText_; // by the file's text as it stands
    // Parsed date values: a file repeats its dates, the run's format is fixed.
    ParsedDates dateByText_;
    // The values kept as their text: where each was first met and how often.
    struct KeptDate {
        int line = 0;
        int count = 0;
    };
    QHash<QString, KeptDate> keptDates_;
    QStringList keptDateOrder_;
    QHash<QString, int> typeByCode_;
    QHash<QString, int> typeByName_;
    QHash<QString, int> typeByTag_; // the type of each tag but EVEN, as the file writes it
    QHash<qint64, int> roleByTypeStatus_; // type * 8 + status
    QHash<QString, FactType> factByCode_;
    QHash<QString, FactType> factByName_;
    QHash<qint64, int> fieldByTypeCode_;
    QSet<QString> persColumns_;
    int evenCatId_ = 0;
};

} // namespace kl::gedcom
