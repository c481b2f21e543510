#pragma once

#include "common/dates/TDateStruct.h"
#include "database/persons/DisplayNames.h"
#include "exchange/import/ImportLookups.h"
#include "exchange/import/PersonalNames.h"
#include "exchange/import/RecordBatches.h"

#include <QHash>
#include <QSet>
#include <QString>
#include <QVariant>

#include <array>
#include <memory>
#include <optional>
#include <vector>

namespace kl::gedcom {

class CitationWriter;
class MediaCopier;
class RecordKeys;
enum class FactValueKind : unsigned char;

// The persons the import writes: the person row, its names and citations,
// and each event or attribute line where the tag table keeps it.
class PersonWriter : public ImportPart {
public:
    PersonWriter(ImportRunState& run, const RecordKeys& keys, ImportLookups& lookups, CitationWriter& citations, MediaCopier& media,
                 RecordBatches& batches);

    void writeIndividuals();
    // The persons' birth and adoption events, by the person's key, for their
    // families' child links.
    const QHash<qint64, qint64>& birthEvents() const { return birthEvent_; }
    const QHash<qint64, qint64>& adoptionEvents() const { return adoptionEvent_; }
    // Those events, taken out once the run has written everything.
    std::shared_ptr<void> takeLookups();

private:
    using NameParts = PersonalNames::NameParts;
    using Description = PersonalNames::Description;
    using FactType = ImportLookups::FactType;
    static constexpr int kBatch = RecordBatches::kBatch;

    void writeIndividual(TIndi& indi);
    // The parts of the person's main name (its first).
    NameParts mainNameParts(const TIndi& indi);
    // The name as the file wrote it, with the digest of the fields it was
    // read into (`nameId` null: the main name).
    void keepNameAsWritten(const TPersonalName& n, qint64 persId, const QVariant& nameId, const QVariantList& fields);
    // The person's event and attribute lines.
    void writePersonLines(TIndi& indi, qint64 persId, const QString& sex);
    void writePersonLine(TIndi& indi, qint64 persId, const QString& sex, const TEvent& e, bool own);
    // Whether a person's line `e` is written with the facts, after the
    // events.
    bool withFacts(const TEvent& e, bool own) const;
    // The person's own citations: its record's, its main name's, and those
    // of lines with no citations of their own.
    void writePersonCitations(const TIndi& indi, qint64 persId);
    // An event of the person; `placeOverride` in place of the event's PLAC,
    // `address` as its notes when the line has no value.
    // A `bare` event keeps only what its twin fact cannot (the agency and
    // the cause of an occupation): its notes, citations and media are the
    // fact's.
    void writeEvent(TIndi& indi, qint64 persId, const QString& sex, const TEvent& e, const QVariant* placeOverride = nullptr,
                    const QString& address = {}, bool bare = false, const QString& contacts = {});
    // `contacts` the phone, e-mail and web lines the file wrote inside it,
    // whose facts were kept so (writeContactsAsWritten).
    void writeResidence(TIndi& indi, qint64 persId, const QString& sex, const TEvent& e, const QString& contacts = {});
    // The fact's row, or 0 when the project has no fact of that code.
    qint64 writeFact(const QString& code, const QString& value, qint64 persId, const TEvent& e);
    // A fact's value as the column of its kind keeps it.
    QVariant storedFactValue(FactValueKind kind, const QString& value, int line);
    qint64 writeFactRow(const FactType& type, const QString& column, const QVariant& value, qint64 persId, const TEvent& e,
                        const QString& showValue);
    // The phones, web and e-mail addresses of a residence line: their facts,
    // kept as written inside the residence line; whether they were. A `bare`
    // fact takes nothing else of the line (the residence event keeps that).
    bool writeContactsAsWritten(const TEvent& e, qint64 persId, bool bare);
    // The facts of a residence's phones, e-mail and web addresses; inside
    // an `event` of the residence, the lines the event keeps for them.
    QString writeResidenceContacts(const TEvent& e, qint64 persId, bool event);
    void writeResidenceFact(const TEvent& e, qint64 persId);
    // Birth and death of the person being written, stored once at its end.
    struct LifeDates {
        bool any = false;
        bool hasBirth = false;
        bool dead = false;
        QVariant birthDate, birthPlace, deathDate, deathPlace;
        TDateStruct birth, death;
    };
    static QVariant lifeTime(const LifeDates& life);
    // The display name of a person: the file's own text when it gives one,
    // else the project's template of the sex applied to the name parts.
    QString displayName(const QString& sex, const NameParts& parts, const QString& fileText);

    const RecordKeys& keys_;
    ImportLookups& lookups_;
    CitationWriter& citations_;
    MediaCopier& media_;
    RecordBatches& batches_;
    // The look-up tables the lines are kept by, read once at the start.
    const QHash<QString, int>& typeByCode_;
    const QHash<QString, FactType>& factByCode_;
    const QHash<QString, FactType>& factByName_;
    const QHash<qint64, int>& fieldByTypeCode_;
    const QSet<QString>& persColumns_;
    // The templates by sex (men, women, the rest), read at their first use:
    // nothing changes them while the run writes.
    std::array<std::optional<DisplayNameTemplate>, 3> nameTemplates_;
    // The date and place rows of a person's births and deaths, made before the
    // person row so that it is written whole at once.
    struct EventPlaceDate {
        const TEvent* event = nullptr;
        QVariant date, place;
    };
    // A person has few: a list costs less than a table made for each person.
    std::vector<EventPlaceDate> lifeEvents_;
    QHash<qint64, qint64> birthEvent_, adoptionEvent_;
};

} // namespace kl::gedcom
