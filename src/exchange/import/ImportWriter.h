#pragma once

#include "common/dates/DateWords.h"
#include "common/dates/TDateStruct.h"
#include "database/persons/DisplayNames.h"
#include "exchange/import/GedcomModel.h"
#include "exchange/import/MediaFiles.h"
#include "platform/core/Error.h"
#include "platform/db/BoundValue.h"
#include "exchange/import/WriteLane.h"

#include <QByteArray>
#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <array>
#include <cstring>
#include <functional>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

namespace kl {
struct TPlaceDataObj;
}

namespace kl::db {
class Connection;
class Statement;
} // namespace kl::db

namespace kl::gedcom {

struct GedcomTag;
enum class FactValueKind : unsigned char;

// The run was cancelled by the user: never caught per record.
class Cancelled : public Error {
public:
    using Error::Error;
};

// What the writers need besides the model and the target connection.
struct WriterOptions {
    int dateFormat = 0;    // the target's "DATE_FORMAT"
    int julianMode = 0;    // the target's "JULIAN_DATE"
    QString langCode;      // the target's language code ("RU", "EN"...)
    QString docPath;       // the target's documents folder
    QString gedcomPath;    // the file being imported
    QString mediaFolder;   // where the file's package or a media archive beside it was unpacked, or empty
    QString downloadFolder; // this run's folder for downloaded media
    // Copies wait here until the run commits (the caller moves them into
    // docPath then); empty: straight into docPath.
    QString scratchFolder;
    // The folder the user chose for the file's media; empty: none.
    QString outsideFolder;
    // The files that did not come with the GEDCOM file the user saw listed
    // and agreed to (see outsideMediaFiles); no others of them are copied.
    // Unset: every one is copied (and each is listed in the report).
    std::optional<QSet<QString>> outsideApproved;
    qint64 maxCopyBytes = qint64(8) << 30; // the most one run copies
    int jpegQuality = 80;
    DateWords words;
    // Geocodes a place text; none when off or without an answer. Runs on the
    // import's thread.
    std::function<std::optional<TPlaceDataObj>(const QString&)> geocode;
    // Fetches an http(s) address into the folder; the file, or empty.
    std::function<QString(const QString& url, const QString& folder)> download;
    std::function<void()> checkCancel;              // may throw Cancelled
    std::function<void(int pos, int max)> progress; // one call per record
    // Test hook: runs inside each record's block after its main row; may throw.
    std::function<void(const QString& tag, const QString& xref)> afterRecordRow;
    // Persons parsed on another thread while the run writes them (unset: the
    // model is whole before the run starts). Moves persons [start, start +
    // count) out of the model into `batch` once each is parsed whole, fewer
    // at the end of the file, none after it; may throw (a failed parse, a
    // cancel).
    std::function<void(int start, int count, std::vector<TIndi>& batch)> takePersons;
    // Moves them back, written (whole: the families ask for their keys and
    // child links, the rest may be freed).
    std::function<void(int start, std::vector<TIndi>& batch)> returnPersons;
};

// Writes the whole model into the target project on `conn`, inside the
// caller's transaction: each record in a savepoint of its own, so that a
// record that fails is absent whole (its copied files too) and listed;
// references to it become null. Values are bound, never pasted.
class ImportWriter {
public:
    ImportWriter(db::Connection& conn, GedcomModel& model, const WriterOptions& options, std::vector<ImportNote>& notes);
    ~ImportWriter();

    void WriteToDatabase();
    // Every file this run copied (into the scratch folder) or downloaded.
    const QStringList& copiedFiles() const { return copied_; }
    // A copy made by the run: where it lies now and its path in the documents
    // folder, which the document rows hold.
    struct Copy {
        QString local;
        QString final;
    };
    // The copies of the committed records, to be moved into the documents
    // folder when the run commits.
    const QList<Copy>& pendingMoves() const { return moves_; }
    // The look-ups kept while the run writes (dates read, persons' birth and
    // adoption events, couples), taken out once it has written everything:
    // a large file's are many small pieces, which the caller frees where
    // they hold nothing up.
    std::shared_ptr<void> takeLookups();

    // Conversions, public for their tests.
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
    static QVariant RestrictionToResn(const QString& word);
    // The stored quality of a citation: none for an empty QUAY, 1 for one
    // that is no number from 0 to 4.
    static QVariant QuayText(const QString& quay);
    struct Description {
        QString height, weight, description, bloodGroup, eyes, hair;
    };
    static Description ParseDescription(const QString& text);
    // "N55.7558", "W0.5", "-0.5": degrees, south and west negative; none when unreadable.
    static std::optional<double> gedcomCoordinate(const QString& text);

private:
    // The given and middle names of a name whose given words stand before
    // its slash (`before`) or in its GIVN.
    static void givenParts(NameParts& p, const TPersonalName& n, const QString& before, const QString& producer);
    struct FactType {
        int id = -1;
        QString column;
        QString type;
        int size = 0;
        bool showInTable = false;
    };

    // The connection, once the rows handed to the lane are written: the one
    // way this thread reaches it.
    db::Connection& db()
    {
        lane_.wait();
        return conn_;
    }
    db::Statement& st(const QString& sql);
    // The statement of `sql`, reset, from whichever thread uses the connection.
    db::Statement& statementFor(const QString& sql);
    qint64 insert(const QString& sql, std::initializer_list<QVariant> values);
    void exec(const QString& sql, std::initializer_list<QVariant> values);

    void writeAll();
    void loadCaches();
    // A row of a table nothing reads back while the run writes (the
    // participants, children, family history, event values, citations):
    // kept until the record or batch ends, then written many rows to a
    // statement, each table's rows in the order they came (so their keys are
    // those of rows written one by one). A batch that rolls back drops them.
    // `sql` inserts one row: "INSERT INTO ... VALUES (...)". The row's
    // values can be changed through the answer until they are written.
    struct PendingRow {
        size_t table = 0;
        size_t first = 0;
    };
    PendingRow insertLater(const QString& sql, std::initializer_list<db::BoundValue> values);
    db::BoundValue& pendingValue(PendingRow row, int column) { return pending_[row.table].values[row.first + size_t(column)]; }
    void writePending();
    void dropPending();
    struct PendingRows {
        QString one; // one row
        // The statements of many rows: 100, then 64, 32 ... 2, so that what
        // is left after the hundreds takes a few statements, not one a row.
        std::vector<std::pair<size_t, QString>> many;
        int columns = 0;
        std::vector<db::BoundValue> values;
    };
    // The waiting rows, taken out (for the lane: the tables' texts come along).
    std::vector<PendingRows> takePending();
    void writeRows(std::vector<PendingRows>& tables);
    std::vector<PendingRows> pending_;
    // The tables by their SQL text, and by the address of the text they
    // hold (checked against the text on every hit, as the statements are).
    QHash<QString, size_t> pendingByText_;
    QHash<const void*, size_t> pendingBySql_;
    // The keys of the rows most of a file becomes, given by the import
    // itself: the ones SQLite would give them (nothing else writes these
    // tables during the run), so that the rows can wait to be written many to
    // a statement. A batch that rolls back gives its keys back.
    enum class Key { Dates, Pers, PersEven, Fam };
    qint64 newKey(Key table);
    // The key SQLite would give the next row of `table`.
    qint64 firstFreeKey(const char* table, const char* key);
    // With persons written while the file is parsed, sources are defined
    // later than the persons citing them: their keys follow the order they
    // were first named in (which is the order they are written in), from this
    // one on; 0 once they are written.
    qint64 sourKeyBase_ = 0;
    std::array<qint64, 4> nextKey_{}; // 0: not read yet
    // The family rows still waiting, by key: a later line of the file sets
    // their marriage and divorce in place.
    QHash<qint64, PendingRow> pendingFamilies_;
    // The history rows of the persons, events and facts written since the
    // last call, in one statement per table (their keys in order, as if
    // written one by one).
    void writeHistory();
    void tick();
    // With persons written while the file is parsed, a batch's rows, history
    // and savepoint end are written on the lane while the next batch is
    // made. A batch that fails there was written too early: the run starts
    // again without the lane, where a failing record is found and listed.
    bool pipelined() const { return static_cast<bool>(o_.takePersons); }
    void finishBatchOnLane();
    void guarded(const QString& tag, const RecordBase& rec, const std::function<void()>& write);
    // The files copied for the records being written go, with the run.
    void dropRecordFiles();
    // Records [0, count) in batches of one savepoint each; a batch that fails
    // is undone whole and written again record by record through guarded(),
    // so that only the failing record is lost.
    // `written` runs for each record once it is in (or listed as failed).
    static constexpr int kBatch = 256;
    void writeBatched(const QString& tag, int count, const std::function<RecordBase&(int)>& record,
                      const std::function<void(int)>& write, const std::function<void(int)>& written = {});

    QString joinedNotes(const std::vector<TNoteStr>& notes) const;
    QString resolveNote(const QString& text, int noteIndex) const;
    // The DATES row of a date value; `line` is where the value stands (0:
    // not known), for the list of dates kept as their text.
    QVariant dateId(const QString& text, TDateStruct* parsed = nullptr, int line = 0);
    // Lists the dates kept as their text, each once with how often it came.
    void listDatesKeptAsText();
    QVariant placeId(const QString& text, const QString& lati, const QString& lon);
    // The place tree the file's header lists: each place under its parent,
    // found by its text afterwards.
    void writeHeaderPlaces();
    int eventTypeId(const QString& tag, const QString& typeText);
    int findEventType(const QString& tag, const QString& typeText);
    // A built-in type for a standard tag the project has none for.
    int standardEventType(const GedcomTag& t, const QString& code, const QString& name);
    std::optional<int> roleOf(int typeId, int status);
    FactType factType(const QString& code);
    // A fact type made for an attribute the project has none for.
    FactType madeFactType(const QString& code);
    QVariant sourId(int index) const;
    qint64 objeDocId(int index) const;
    qint64 indiPersId(int index) const;

    // `ofMainName`: a person's citation (PERS_SOUR) of its main name.
    void citationRow(const QString& table, const QString& eventCol, qint64 owner, const TSourceCitation& c,
                     const QString& sourText, const QString& notes, bool ofMainName = false);
    // The text a citation quotes from its source, whichever way the file gives it.
    static QString citationText(const TSourceCitation& c);
    void nameCitationRow(qint64 nameId, const TSourceCitation& c);
    // The citations of an event or fact; a certainty written below the
    // event itself goes to those of them that give none.
    void eventCitationRows(const QString& table, qint64 owner, const TEvent& e);
    // The person's own citations: its record's, its main name's, and those
    // of lines with no citations of their own.
    void writePersonCitations(const TIndi& indi, qint64 persId);
    // The file a reference names, or empty. A reference that leads outside
    // the allowed folders (absolute, "..", a link, another scheme) is listed
    // and sets `refused`.
    QString resolveFile(const QString& reference, int line, bool* refused = nullptr);
    // One copy per source file and run, within the run's byte budget.
    Copy copyToDocuments(const QString& source);
    // A DOC row for a copy; without one, `reference` (a refused reference)
    // stands as its file name, or else the file name that `missing` (a file
    // not found) ends in, with its extension (or `form`).
    qint64 insertDoc(const Copy& copy, const QString& title, const QString& notes, const QString& reference = {},
                     const QString& missing = {}, const QString& form = {}, const QString& changed = {});
    // A record's own change time for MODIFY_DATE, null when the file has none.
    static QVariant changeDate(const RecordBase& rec) { return rec.Chan.isEmpty() ? QVariant() : QVariant(rec.Chan); }
    qint64 mediaLink(const TMultimediaLink& link, bool reuse, bool defaultTitle, int line, QString* file);
    void setThumbnail(const QString& file, qint64 docId, int line);
    void setPortrait(const QString& file, qint64 persId, const QString& area, int line);

    void writeRepositories();
    void writeSources();
    void writeMediaObjects();
    void writeIndividuals();
    void writeIndividual(TIndi& indi);
    // The parts of the person's main name (its first).
    NameParts mainNameParts(const TIndi& indi);
    // The name as the file wrote it, with the digest of the fields it was
    // read into (`nameId` null: the main name).
    void keepNameAsWritten(const TPersonalName& n, qint64 persId, const QVariant& nameId, const QVariantList& fields);
    // An event's value, TYPE words and notes as the file wrote them
    // (GEDCOM_EVENTS), for an event whose NOTES are `notes` as stored.
    void keepEventAsWritten(const TEvent& e, qint64 evenId, int type, const QString& notes);
    // The person's documents and portrait.
    void writePersonMedia(const TIndi& indi, qint64 persId);
    // The person's event and attribute lines.
    void writePersonLines(TIndi& indi, qint64 persId, const QString& sex);
    // An event of the person; `placeOverride` in place of the event's PLAC,
    // `address` as its notes when the line has no value.
    // A `bare` event keeps only what its twin fact cannot (the agency and
    // the cause of an occupation): its notes, citations and media are the
    // fact's.
    void writeEvent(TIndi& indi, qint64 persId, const QString& sex, const TEvent& e, const QVariant* placeOverride = nullptr,
                    const QString& address = {}, bool bare = false);
    void writeResidence(TIndi& indi, qint64 persId, const QString& sex, const TEvent& e);
    // The place of an address's city, state and country, made with its parents.
    QVariant addressPlaceId(const TEvent& e);
    void writeFact(const QString& code, const QString& value, qint64 persId, const TEvent& e);
    // A fact's value as the column of its kind keeps it.
    QVariant storedFactValue(FactValueKind kind, const QString& value, int line);
    void writeFactRow(const FactType& type, const QString& column, const QVariant& value, qint64 persId, const TEvent& e,
                      const QString& showValue);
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
    void writeFamilies();
    void writeFamily(TFAM& fam, int famIndex);
    void writeFamilyChildren(const TFAM& fam, int famIndex, qint64 famId, qint64 husb, qint64 wife);
    void addFamilyNotes(qint64 famId, const QString& notes);
    void writeSubmitter();
    // The lines no reader maps, once every record has its key: their
    // pointers name the records made.
    void writeHeldLines();
    void listFailure(int line, const QString& tag, const QString& xref, const QString& why);

    db::Connection& conn_;
    GedcomModel& m_;
    WriterOptions o_;
    std::vector<ImportNote>& notes_;
    QString producer_;
    QString nowLiteral_; // the run's time, for the rows' change dates
    QString gedFolder_;
    QHash<QString, std::shared_ptr<db::Statement>> statements_;
    // The same statements by the address of their SQL text (checked against
    // the text on every hit), so that repeated literals skip hashing.
    QHash<const void*, std::pair<QString, std::shared_ptr<db::Statement>>> byAddress_;
    int total_ = 0;
    int counter_ = 0;

    // Look-ups kept in step with inserts; each record's additions are undone
    // when it rolls back.
    QHash<QString, qint64> placeByName_; // by upper-cased GOOGLE_NAME
    QHash<QString, qint64> placeByText_; // by the file's text as it stands
    // Parsed date values: a file repeats its dates, the run's format is fixed.
    // Keyed by the address of the text: the parser gives a repeated value one
    // shared copy, and the map holds a copy of each text it keys (so no other
    // text can take that address while it lives); a text met at another
    // address is only parsed once more. Hashing and comparing the texts cost
    // more than parsing a fresh one.
    struct ParsedDate {
        QString text;
        TDateStruct value;
        bool keptAsText = false;
    };
    std::unordered_map<const QChar*, ParsedDate> dateByText_;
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
    // The CAUS and AGNC fields by their type and code.
    QHash<qint64, int> fieldByTypeCode_;
    static qint64 fieldKey(qint64 type, const char* code) { return type * 2 + (std::strcmp(code, "AGNC") == 0 ? 1 : 0); }
    QSet<QString> persColumns_;
    QHash<QString, std::pair<qint64, QString>> docBySource_; // person media copied once
    QHash<qint64, qint64> birthEvent_, adoptionEvent_;
    QHash<QString, qint64> familyOfCouple_;
    QSet<QString> oneSidedCouples_; // the one-partner couples whose events a family of this run holds
    int evenCatId_ = 0;
    // The last key of PERS, PERS_EVEN and PERS_FACT with its history row.
    std::array<qint64, 3> historyDone_{};
    std::vector<std::function<void()>> undo_;
    QStringList recordFiles_;
    QStringList copied_;
    QList<Copy> recordMoves_;
    QList<Copy> moves_;
    QHash<QString, Copy> copyBySource_;     // by the source's canonical path
    MediaContentCache mediaContent_;        // what each named file holds, examined once
    QHash<QString, QString> localByFinal_;  // a copy's scratch path by its documents path
    QSet<QString> reservedNames_;           // lower-cased names this run gave
    qint64 copiedBytes_ = 0;
    bool copyCapReached_ = false;
    // Last: gone (its jobs ended) before anything a job uses.
    WriteLane lane_;
};

} // namespace kl::gedcom
