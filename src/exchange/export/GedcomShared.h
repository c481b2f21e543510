#pragma once

// What the GEDCOM export reads of a project before it writes, shared by the
// writers of its records on every thread, and the numbering of its records.

#include "exchange/export/GedcomExportRows.h"
#include "exchange/export/GedcomMediaFolder.h"
#include "exchange/export/GedcomNoteRecords.h"
#include "exchange/export/GedcomWholeRecords.h"

#include <QPair>
#include <QSet>

#include <memory>

namespace kl::exchange::gedcomout {

// Whether a left-out document's lines as its file wrote them (docLines)
// leave as a media record, as the file wrote one; else as a link in place
// (which a 7.0 file turns into a media record of its own).
inline bool docLinesAreRecord(const QString& lines)
{
    return lines.startsWith(QLatin1String("0 "));
}

struct FamilyRow {
    qint64 id = 0, p1 = 0, p2 = 0;
    int resn = 0;
    QString notes, created, modified;
    // The family row's own marriage and divorce.
    qint64 startDate = 0, startPlace = 0, divorceDate = 0, divorcePlace = 0;
    bool divorced = false;
};

// Read on the calling thread before any record is written; then only read
// while workers write records. The cross-references of persons, sources and
// repositories are numbered on the calling thread alone (a worker leaves a
// slot for them); media go with a one-thread export only.
struct GedcomShared {
    // The DATE text of each DATES row, all in one buffer: (offset << 16 | length) by DATE_ID.
    QByteArray dateTexts;
    ById<quint64> dates;
    QHash<qint64, Place> places;
    QHash<qint64, EventType> eventTypes;
    QHash<qint64, FactType> factTypes;
    QHash<qint64, QString> causes, agencies;
    QByteArray uidSeed; // what makes the records' "_UID" the project's own
    // The export writes a submitter record: always in 5.5.1, which asks
    // for one; in 7.0 only where the project has one.
    bool submitter = true;
    QHash<qint64, Doc> docs;
    std::vector<qint64> docOrder;
    // The documents left out whose file was not found at import, by DOC_ID:
    // their lines as the file wrote them (a media record, or a link in
    // place), which leave where the document would stand.
    QHash<qint64, QString> docLines;
    ById<std::vector<Citation>> docCit;
    QSet<qint64> living;
    ById<std::vector<Citation>> persCit, mainNameCit, nameCit, evenCit, factCit, famCit;
    // Names as an imported file wrote them (GEDCOM_NAMES), by person for
    // the main names and by PERS_NAME_ID for the others.
    using KeptName = gedcom::HeldWritten;
    QHash<qint64, KeptName> keptMain, keptOther;
    // Events' own words as an imported file wrote them (GEDCOM_EVENTS), by
    // PERS_EVEN_ID.
    QHash<qint64, KeptName> keptEvents;
    // Facts a file wrote inside another line (GEDCOM_FACTS), by PERS_FACT_ID.
    QHash<qint64, KeptName> keptFacts;
    // Notes as an imported file wrote them in markup (GEDCOM_TEXTS), by the
    // digest of the plain text the import made of them.
    QHash<QString, QString> markupTexts;
    // The NOTE records kept from imported files: found from every thread,
    // numbered and written on the calling thread.
    GedcomNoteRecords noteRecords;
    // The records kept whole from imported files: pointed to from every
    // thread, chosen and written on the calling thread.
    GedcomWholeRecords wholeRecords;
    ById<std::vector<qint64>> persDocs, evenDocs, factDocs, famDocs;
    // Family events by their two participants; a missing partner matches NULL.
    QHash<QPair<qint64, qint64>, std::vector<Event>> famEvents;

    // The persons that get a record, by key.
    ById<char> written;
    XrefMap persons{QLatin1Char('I')}, families{QLatin1Char('F')}, sources{QLatin1Char('S')}, repos{QLatin1Char('R')},
        objects{QLatin1Char('O')};
    ById<std::vector<QString>> fams; // person -> FAMS pointers, by FAM_ID
    std::vector<FamilyRow> familyRows;
    // The first family of each (PERS1_ID, PERS2_ID), 0 for none.
    QHash<QPair<qint64, qint64>, qint64> couples;
    std::unique_ptr<MediaFolder> media;

    QByteArrayView dateText(qint64 dateId) const
    {
        const quint64* at = dates.find(dateId);
        if (!at)
            return {};
        return QByteArrayView(dateTexts.constData() + (*at >> 16), static_cast<qsizetype>(*at & 0xFFFF));
    }
};

} // namespace kl::exchange::gedcomout
