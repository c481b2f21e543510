#include "exchange/export/ExportGedcom.h"

#include "exchange/export/GedcomValues.h"
#include "platform/core/FolderFile.h"
#include "platform/core/Error.h"
#include "platform/db/Connection.h"
#include "platform/db/Statement.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSaveFile>
#include <QSet>

#include <algorithm>
#include <vector>

namespace kl::exchange {

namespace {

using db::Statement;

// The family event codes: written in family records, never in individual ones.
bool isFamilyCode(const QString& code)
{
    static const QSet<QString> codes{QStringLiteral("ANUL"), QStringLiteral("DIV"),  QStringLiteral("DIVF"), QStringLiteral("ENGA"),
                                     QStringLiteral("MARB"), QStringLiteral("MARC"), QStringLiteral("MARR"),
                                     QStringLiteral("MARL"), QStringLiteral("MARS"), QStringLiteral("SLGS")};
    return codes.contains(code);
}

bool isResidenceCode(const QString& code)
{
    const QString u = code.toUpper();
    return u == QLatin1String("RESI") || u.startsWith(QLatin1String("PHON")) || u.startsWith(QLatin1String("FAX"))
        || u.startsWith(QLatin1String("EMAIL")) || u.startsWith(QLatin1String("WWW"));
}

// A text column: null and empty alike.
QString str(const Statement& s, int i)
{
    return s.isNull(i) ? QString() : s.text(i);
}

int intOr(const Statement& s, int i, int fallback = 0)
{
    return s.isNull(i) ? fallback : static_cast<int>(s.int64(i));
}

// A key column: keys are 64-bit, 0 for none.
qint64 idOr(const Statement& s, int i)
{
    return s.isNull(i) ? 0 : s.int64(i);
}

// Walks a query ordered by owner id (column 0) in step with an owner loop
// that visits owners in ascending order.
class Stepper {
public:
    Stepper(db::Connection& c, const QString& sql) : st_(c, sql) { more_ = st_.step(); }
    template <class F>
    void each(qint64 owner, F&& f)
    {
        while (more_ && (st_.isNull(0) || st_.int64(0) < owner))
            more_ = st_.step();
        while (more_ && !st_.isNull(0) && st_.int64(0) == owner) {
            f(st_);
            more_ = st_.step();
        }
    }

private:
    Statement st_;
    bool more_ = false;
};

// Values by record id: a vector indexed by id while the ids are dense (keys
// count up from 1), a hash for ids far beyond the number of entries (a damaged
// or hand-made project), so memory stays bounded by the entries.
template <class T>
class ById {
public:
    T& operator[](qint64 id)
    {
        if (id >= 0 && (id < static_cast<qint64>(dense_.size()) || id <= 4 * count_ + 65536)) {
            if (id >= static_cast<qint64>(dense_.size())) {
                dense_.resize(static_cast<size_t>(id) + 1);
                has_.resize(static_cast<size_t>(id) + 1, false);
            }
            if (!has_[static_cast<size_t>(id)]) {
                has_[static_cast<size_t>(id)] = true;
                ++count_;
            }
            return dense_[static_cast<size_t>(id)];
        }
        if (!sparse_.contains(id))
            ++count_;
        return sparse_[id];
    }
    const T* find(qint64 id) const
    {
        if (id >= 0 && id < static_cast<qint64>(dense_.size()))
            return has_[static_cast<size_t>(id)] ? &dense_[static_cast<size_t>(id)] : nullptr;
        auto it = sparse_.constFind(id);
        return it == sparse_.constEnd() ? nullptr : &*it;
    }

private:
    std::vector<T> dense_;
    std::vector<bool> has_;
    QHash<qint64, T> sparse_;
    qint64 count_ = 0;
};

struct Citation {
    qint64 source = 0;
    QString page, date, text, notes, event, role;
    int quay = -1;
};

// The root of the place tree every project has.
constexpr qint64 kRootPlace = 1;

struct Place {
    QString name, notes;
    QByteArray lat, lon; // with their hemisphere letters; empty when not set
    QString shortName, longName, type;
    qint64 parent = -1;
};

struct EventType {
    QString code, name;
    QByteArray tag;        // the tag of an individual event, or "EVEN"
    bool asTag = false;    // written under its own tag (no TYPE line)
    bool family = false;   // a family event code
};

struct FactType {
    QString code, name, columnType;
};

struct Doc {
    QString name, fileName, filePath, ext, notes, created, modified;
};

struct Fact;

struct Event {
    qint64 id = 0, type = 0, dateId = 0, placeId = 0;
    int resn = 0;
    QString notes;
    // A fact that says the same as the event (another program's occupation
    // is kept as both): its value goes on the event's line, its notes in
    // place of the event's, and the fact is not written apart.
    const Fact* twin = nullptr;
};

struct Fact {
    qint64 id = 0, type = 0, dateId = 0, placeId = 0;
    int resn = 0;
    QString valueText, memo, notes;
    QVariant number;
};

// An insertion-ordered map from a record id to its cross-reference.
class XrefMap {
public:
    explicit XrefMap(QChar letter) : letter_(letter) {}
    QString add(qint64 id)
    {
        if (const int* at = index_.find(id))
            return order_[*at].second;
        const QString xref = QLatin1Char('@') + letter_ + QString::number(order_.size() + 1) + QLatin1Char('@');
        index_[id] = static_cast<int>(order_.size());
        order_.emplace_back(id, xref);
        return xref;
    }
    QString find(qint64 id) const
    {
        const int* at = index_.find(id);
        return at ? order_[*at].second : QString();
    }
    const std::vector<std::pair<qint64, QString>>& order() const { return order_; }

private:
    QChar letter_;
    ById<int> index_;
    std::vector<std::pair<qint64, QString>> order_;
};

// Copies media files into the export's media folder under unique names.
class MediaFolder {
public:
    MediaFolder(const QString& folder, const QString& relative, const QString& docFolder, bool behindLink)
        : folder_(folder), relative_(relative), docFolder_(docFolder), behindLink_(behindLink)
    {
    }

    // The FILE path of a document's copy; "" when the document names no file
    // or nothing was copied.
    QString document(const QString& fileName, const QString& source)
    {
        QString name = fileName;
        name.replace(QLatin1Char('\\'), QLatin1Char('/'));
        name = name.section(QLatin1Char('/'), -1);
        if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String(".."))
            return {};
        const QString key = source.isEmpty() ? QString() : QFileInfo(source).absoluteFilePath();
        if (!key.isEmpty()) {
            auto it = copies_.constFind(key);
            if (it != copies_.constEnd())
                return relative_ + *it;
        }
        // Gone from disk, a link, or outside the project's documents: nothing
        // is copied.
        std::unique_ptr<QFile> in = key.isEmpty() || behindLink_ ? nullptr : openInsideFolder(key, docFolder_);
        if (!in)
            return {};
        const QString copy = unique(name);
        const QString target = folder_ + QLatin1Char('/') + copy;
        makeFolder();
        QFile out(target);
        // Holes stay holes; a file over the copy limit or without room on the disk stops the export.
        FileRefusal why = FileRefusal::Unreadable;
        if (!out.open(QIODevice::WriteOnly | QIODevice::NewOnly | QIODevice::Unbuffered) || !copyFileData(*in, out, folder_, &why)) {
            out.remove();
            if (why == FileRefusal::TooLarge)
                throw Error(QStringLiteral("The file %1 is larger than the %2 MB the program copies")
                                .arg(key)
                                .arg(documentCopyLimit() / (1024 * 1024)));
            throw Error(QStringLiteral("The file %1 cannot be copied to %2: %3").arg(key, target, QString::fromLatin1(refusalName(why))));
        }
        used_.insert(copy);
        copies_.insert(key, copy);
        return relative_ + copy;
    }

    // The document's file can be copied: document() will give it a path.
    bool available(const QString& fileName, const QString& source) const
    {
        const QString name = QString(fileName).replace(QLatin1Char('\\'), QLatin1Char('/')).section(QLatin1Char('/'), -1);
        if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String("..") || source.isEmpty() || behindLink_)
            return false;
        return checkInsideFolder(QFileInfo(source).absoluteFilePath(), docFolder_) == FileRefusal::None;
    }

    QString bytes(const QString& name, const QByteArray& content)
    {
        const QString copy = unique(name);
        makeFolder();
        QFile f(folder_ + QLatin1Char('/') + copy);
        if (!f.open(QIODevice::WriteOnly) || f.write(content) != content.size())
            throw Error(QStringLiteral("The file %1 cannot be written: %2").arg(f.fileName(), f.errorString()));
        used_.insert(copy);
        return relative_ + copy;
    }

private:
    // Made with the first file: an export that copies nothing leaves no folder.
    void makeFolder()
    {
        if (!made_ && !QDir().mkpath(folder_))
            throw Error(QStringLiteral("The folder %1 cannot be created").arg(folder_));
        made_ = true;
    }
    QString unique(const QString& name) const
    {
        if (!used_.contains(name))
            return name;
        const int dot = name.lastIndexOf(QLatin1Char('.'));
        const QString base = dot > 0 ? name.left(dot) : name;
        const QString ext = dot > 0 ? name.mid(dot) : QString();
        for (int n = 1;; ++n) {
            const QString candidate = base + QStringLiteral("(Copy ") + QString::number(n) + QLatin1Char(')') + ext;
            if (!used_.contains(candidate))
                return candidate;
        }
    }

    QString folder_, relative_, docFolder_;
    bool behindLink_ = false;
    bool made_ = false;
    QHash<QString, QString> copies_;
    QSet<QString> used_;
};

// A stored time stamp: "yyyy-MM-ddTHH:mm:ss" (or with a space), read by hand
// because QDateTime's parser is slow for a hundred thousand records.
QDateTime parseStamp(const QString& s)
{
    if (s.isEmpty())
        return {};
    if (s.size() >= 19 && s.at(4) == QLatin1Char('-') && s.at(7) == QLatin1Char('-')
        && (s.at(10) == QLatin1Char('T') || s.at(10) == QLatin1Char(' ')) && s.at(13) == QLatin1Char(':')
        && s.at(16) == QLatin1Char(':')) {
        auto num = [&s](int from, int len) {
            int v = 0;
            for (int i = from; i < from + len; ++i) {
                if (!s.at(i).isDigit())
                    return -1;
                v = v * 10 + s.at(i).digitValue();
            }
            return v;
        };
        const QDate d(num(0, 4), num(5, 2), num(8, 2));
        const QTime t(num(11, 2), num(14, 2), num(17, 2));
        if (d.isValid() && t.isValid())
            return QDateTime(d, t);
    }
    QDateTime t = QDateTime::fromString(s, Qt::ISODate);
    if (!t.isValid())
        t = QDateTime::fromString(s, QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    if (!t.isValid())
        t = QDateTime::fromString(s.left(19), QStringLiteral("yyyy-MM-ddTHH:mm:ss"));
    return t;
}

class GedcomRun {
public:
    GedcomRun(db::Connection& c, const ExportOptions& o) : c_(c), o_(o) {}
    bool run();

private:
    QString privacy(const char* prefix) const
    {
        if (o_.includePrivate)
            return QStringLiteral("1 = 1");
        const QString p = QString::fromLatin1(prefix);
        return QStringLiteral("(%1RESN IS NULL OR %1RESN <> 1)").arg(p);
    }
    bool inScope(qint64 persId) const { return !o_.persons || o_.persons->contains(persId); }
    // Every person, nothing hidden: what nothing cites is written too.
    bool wholeProject() const { return !o_.persons && !o_.hideLiving && o_.includePrivate; }

    void loadLookups();
    // The citations of `table` by owner; where `ofMainName` is given, the
    // person's citations of its main name (NAME_CITED) go there instead.
    ById<std::vector<Citation>> loadCitations(const char* table, const char* owner, const char* key,
                                              ById<std::vector<Citation>>* ofMainName = nullptr);
    ById<std::vector<qint64>> loadDocLinks(const char* table, const char* owner, const char* key);
    void writeHeader();
    void writePlaceTree();
    void writeSubmitter();
    void numberFamilies();
    void writePersons();
    void writeFamilies();
    void writeSources();
    void writeRepositories();
    void writeMediaObjects();

    // "1 NAME" with the given words and the surname, single blanks only.
    void nameLines(const QString& givn, const QString& midn, const QString& surn, const QString& nsfx = {});
    // "2 GIVN" with every given word; "2 _MIDN" names the middle name apart,
    // so that a given name of several words comes back as it was.
    void givenLines(const QString& givn, const QString& midn);
    // "1 ALIA" for a name the person is also known by that has no more than
    // its words (as ALIA lines bring them): it leaves as it came.
    bool aliasLine(const Statement& name);
    void date(int level, qint64 dateId);
    void place(qint64 placeId);
    void change(const QString& created, const QString& modified);
    void citations(int level, const std::vector<Citation>* list);
    void media(int level, const std::vector<qint64>* docIds);
    void event(int level, const Event& e, bool family);
    // The fact of `facts` not yet taken that says the same as the event: of
    // the code of the event's type, on the same date and place, its value
    // opening the event's notes.
    const Fact* twinFact(const Event& e, std::vector<Fact>& facts, std::vector<bool>& taken) const;
    QString factValue(const Fact& f, const FactType& t) const;
    void flush();

    db::Connection& c_;
    const ExportOptions& o_;
    GedcomLineWriter w_;
    std::unique_ptr<QSaveFile> file_;
    std::unique_ptr<MediaFolder> media_;

    // The DATE text of each DATES row, all in one buffer: (offset << 16 | length) by DATE_ID.
    QByteArray dateTexts_;
    ById<quint64> dates_;
    QByteArrayView dateText(qint64 dateId) const
    {
        const quint64* at = dates_.find(dateId);
        if (!at)
            return {};
        return QByteArrayView(dateTexts_.constData() + (*at >> 16), static_cast<qsizetype>(*at & 0xFFFF));
    }
    QHash<qint64, Place> places_;
    QHash<qint64, EventType> eventTypes_;
    QHash<qint64, FactType> factTypes_;
    QHash<qint64, QString> causes_, agencies_;
    QByteArray uidSeed_; // what makes the records' "_UID" the project's own
    QHash<qint64, Doc> docs_;
    std::vector<qint64> docOrder_;
    ById<std::vector<Citation>> docCit_;
    XrefMap objects_{QLatin1Char('O')};
    QSet<qint64> living_;

    ById<std::vector<Citation>> persCit_, mainNameCit_, nameCit_, evenCit_, factCit_, famCit_;
    template <class T>
    static const T* find(const ById<T>& map, qint64 key)
    {
        return map.find(key);
    }
    ById<std::vector<qint64>> persDocs_, evenDocs_, factDocs_, famDocs_;

    XrefMap persons_{QLatin1Char('I')}, families_{QLatin1Char('F')}, sources_{QLatin1Char('S')},
        repos_{QLatin1Char('R')};
    ById<std::vector<QString>> fams_;  // person -> FAMS pointers, by FAM_ID
    struct FamilyRow {
        qint64 id = 0, p1 = 0, p2 = 0;
        int resn = 0;
        QString notes, created, modified;
        // The family row's own marriage and divorce.
        qint64 startDate = 0, startPlace = 0, divorceDate = 0, divorcePlace = 0;
        bool divorced = false;
    };
    std::vector<FamilyRow> familyRows_;
    // The first family of each (PERS1_ID, PERS2_ID), 0 for none.
    QHash<QPair<qint64, qint64>, qint64> couples_;
    // A family event is tied to its family by the couple's ids, which a
    // family without partners does not have; several families of one lone
    // partner share them, and the first of them holds the events (as the
    // import stores them).
    bool ownsCoupleEvents(const FamilyRow& f) const
    {
        return (f.p1 > 0 || f.p2 > 0) && couples_.value({f.p1, f.p2}) == f.id;
    }
    // An event of a family code or with a second partner belongs to the
    // record of the family of those two, when there is one.
    bool inFamilyRecord(qint64 pers1, qint64 pers2, qint64 type) const
    {
        const auto t = eventTypes_.constFind(type);
        const bool family = t != eventTypes_.constEnd() && t->family;
        return (family || pers2 > 0) && (pers1 > 0 || pers2 > 0) && couples_.contains({pers1, pers2});
    }
};

void GedcomRun::flush()
{
    QByteArray& b = w_.buffer();
    if (b.isEmpty())
        return;
    if (file_->write(b) != b.size())
        throw Error(QStringLiteral("The file %1 cannot be written: %2").arg(o_.target, file_->errorString()));
    b.clear();
}

void GedcomRun::loadLookups()
{
    {
        Statement s(c_, QStringLiteral("SELECT DATE_ID, STYLE_ID, TYPE_ID, TYPE_D1, D1, M1, Y1, TYPE_D2, D2, M2, Y2, "
                                       "DATE_STR FROM DATES"));
        while (s.step()) {
            GedcomDateRow r;
            r.style = intOr(s, 1);
            r.kind = intOr(s, 2);
            r.q1 = intOr(s, 3, 1);
            r.d1 = intOr(s, 4, -1);
            r.m1 = intOr(s, 5, -1);
            r.y1 = intOr(s, 6, -1);
            r.q2 = intOr(s, 7, 1);
            r.d2 = intOr(s, 8, -1);
            r.m2 = intOr(s, 9, -1);
            r.y2 = intOr(s, 10, -1);
            // The display text gives a date without a 5.5.1 form and the
            // dual years of one with it.
            if (!s.isNull(11))
                r.text = s.text(11);
            const QByteArray text = DatesToGedcomUtf8(r);
            if (!text.isEmpty()) {
                const quint64 at = static_cast<quint64>(dateTexts_.size());
                dateTexts_ += text.left(0xFFFF);
                dates_[s.int64(0)] = at << 16 | static_cast<quint64>(std::min<qsizetype>(text.size(), 0xFFFF));
            }
        }
    }
    {
        Statement s(c_, QStringLiteral("SELECT P.PLACE_ID, P.GOOGLE_NAME, P.LONG_NAME, P.LATITUDE, P.LONGITUDE, P.NOTES, "
                                       "P.PARENT_ID, P.SHORT_NAME, COALESCE(NULLIF(TRIM(T.TYPE_NAME_EN), ''), "
                                       "CASE WHEN P.PLACE_TYPE_ID = 1 THEN '' ELSE T.TYPE_NAME END) FROM PLACE P "
                                       "LEFT JOIN PLACE_TYPE T ON T.PLACE_TYPE_ID = P.PLACE_TYPE_ID"));
        while (s.step()) {
            Place p;
            const QString google = str(s, 1).trimmed();
            p.longName = str(s, 2).trimmed();
            p.name = google.isEmpty() ? p.longName : google;
            p.lat = s.isNull(3) ? QByteArray() : gedcomLatitude(s.real(3)).toLatin1();
            p.lon = s.isNull(4) ? QByteArray() : gedcomLongitude(s.real(4)).toLatin1();
            p.notes = str(s, 5);
            p.parent = idOr(s, 6);
            p.shortName = str(s, 7).trimmed();
            p.type = str(s, 8).trimmed();
            places_.insert(s.int64(0), p);
        }
    }
    {
        Statement s(c_, QStringLiteral("SELECT EVEN_TYPE_ID, GED_CODE, EVEN_TYPE_NAME, SYSTEM FROM EVEN_TYPE"));
        while (s.step()) {
            EventType t;
            t.code = str(s, 1).trimmed();
            t.name = str(s, 2);
            t.family = isFamilyCode(t.code);
            // Built-in types with a 5.5.1 tag (or a well-formed own tag) keep
            // it; so does a type made for another program's own tag, which
            // that program reads back as it wrote it.
            t.asTag = t.family || ((intOr(s, 3) != 0 || isGedcomUserTag(t.code)) && isGedcomIndividualTag(t.code));
            t.tag = t.asTag ? t.code.toLatin1() : QByteArrayLiteral("EVEN");
            if (t.name.isEmpty())
                t.name = QStringLiteral("Event");
            eventTypes_.insert(s.int64(0), t);
        }
    }
    {
        Statement s(c_, QStringLiteral("SELECT FACT_TYPE_ID, FACT_TYPE_CODE, FACT_TYPE_NAME, COLUMN_TYPE FROM FACT_TYPE"));
        while (s.step())
            factTypes_.insert(s.int64(0), {str(s, 1).trimmed(), str(s, 2), str(s, 3)});
    }
    {
        // The first cause and agency value of each event, from fields of the
        // event's own type.
        Statement s(c_, QStringLiteral("SELECT PEV.PERS_EVEN_ID, PEV.VALUE_TEXT, ETF.GED_CODE FROM PERS_EVEN_VALUE AS PEV "
                                       "INNER JOIN EVEN_TYPE_FIELD AS ETF ON PEV.EVEN_TYPE_FIELD_ID = ETF.EVEN_TYPE_FIELD_ID "
                                       "INNER JOIN PERS_EVEN AS PE ON PE.PERS_EVEN_ID = PEV.PERS_EVEN_ID "
                                       "WHERE ETF.GED_CODE IN ('CAUS', 'AGNC') AND ETF.EVEN_TYPE_ID = PE.EVEN_TYPE_ID "
                                       "ORDER BY PEV.PERS_EVEN_VAL_ID"));
        while (s.step()) {
            QHash<qint64, QString>& values = str(s, 2) == QLatin1String("AGNC") ? agencies_ : causes_;
            if (!values.contains(s.int64(0)))
                values.insert(s.int64(0), str(s, 1));
        }
    }
    // The project's first records were made at a time of their own.
    uidSeed_ = c_.scalar(QStringLiteral("SELECT COALESCE((SELECT MIN(CREATE_DATE) FROM PERS), '') || '/' || "
                                        "COALESCE((SELECT MIN(CREATE_DATE) FROM FAM), '')"))
                   .toString()
                   .toUtf8();
    if (o_.hideLiving) {
        Statement s(c_, QStringLiteral("SELECT PERS_ID FROM PERS WHERE IS_LIFE <> 0"));
        while (s.step())
            living_.insert(s.int64(0));
    }
    persCit_ = loadCitations("PERS_SOUR", "PERS_ID", "PERS_SOUR_ID", &mainNameCit_);
    nameCit_ = loadCitations("PERS_NAME_SOUR", "PERS_NAME_ID", "PERS_NAME_SOUR_ID");
    evenCit_ = loadCitations("PERS_EVEN_SOUR", "PERS_EVEN_ID", "PERS_EVEN_SOUR_ID");
    factCit_ = loadCitations("PERS_FACT_SOUR", "PERS_FACT_ID", "PERS_FACT_SOUR_ID");
    famCit_ = loadCitations("FAM_SOUR", "FAM_ID", "FAM_SOUR_ID");
    if (o_.includeMedia) {
        Statement s(c_, QStringLiteral("SELECT DOC_ID, DOC_NAME, FILE_NAME, FILE_PATH, FILE_EXT, NOTES, CREATE_DATE, "
                                       "MODIFY_DATE FROM DOC ORDER BY DOC_ID"));
        while (s.step()) {
            Doc d{str(s, 1), str(s, 2), str(s, 3), str(s, 4), str(s, 5), str(s, 6), str(s, 7)};
            // A document whose file is not there to copy would leave a name
            // no reader can open: it is left out, links and all, and listed.
            // (A document that names no file at all is a record of its own.)
            const QString name = d.fileName.trimmed().isEmpty() ? QFileInfo(d.filePath).fileName() : d.fileName;
            if (!name.trimmed().isEmpty() && !media_->available(name, d.filePath)) {
                if (o_.leftOut)
                    o_.leftOut->append(d.name.trimmed().isEmpty() ? name : d.name.trimmed() + QStringLiteral(" (") + name + QLatin1Char(')'));
                continue;
            }
            docs_.insert(s.int64(0), d);
            docOrder_.push_back(s.int64(0));
        }
        docCit_ = loadCitations("DOC_SOUR", "DOC_ID", "DOC_SOUR_ID");
        persDocs_ = loadDocLinks("PERS_DOC", "PERS_ID", "PERS_DOC_ID");
        evenDocs_ = loadDocLinks("PERS_EVEN_DOC", "PERS_EVEN_ID", "PERS_EVEN_DOC_ID");
        factDocs_ = loadDocLinks("PERS_FACT_DOC", "PERS_FACT_ID", "PERS_FACT_DOC_ID");
        famDocs_ = loadDocLinks("FAM_DOC", "FAM_ID", "FAM_DOC_ID");
    }
}

// Identifiers come from the fixed lists of the callers above.
ById<std::vector<Citation>> GedcomRun::loadCitations(const char* table, const char* owner, const char* key,
                                                     ById<std::vector<Citation>>* ofMainName)
{
    ById<std::vector<Citation>> out;
    const QStringList columns = c_.columns(QString::fromLatin1(table));
    // The cited event's column is named two ways.
    const QString eventColumn = columns.contains(QStringLiteral("EVENT_TYPE_ID")) ? QStringLiteral("EVENT_TYPE_ID")
                                                                                  : QStringLiteral("EVEN_TYPE_ID");
    const QString nameColumn = ofMainName && columns.contains(QStringLiteral("NAME_CITED")) ? QStringLiteral("NAME_CITED")
                                                                                            : QStringLiteral("NULL");
    Statement s(c_, QStringLiteral("SELECT %2, SOUR_ID, PAGE, SOUR_DATE, SOUR_TEXT, NOTES, QUAY, %4, ROLE_ID, %5 FROM %1 "
                                   "WHERE SOUR_ID IS NOT NULL ORDER BY %2, %3")
                        .arg(QString::fromLatin1(table), QString::fromLatin1(owner), QString::fromLatin1(key), eventColumn,
                             nameColumn));
    while (s.step()) {
        if (s.isNull(0))
            continue;
        Citation cit;
        cit.source = s.int64(1);
        cit.page = str(s, 2);
        cit.date = str(s, 3).trimmed();
        cit.text = str(s, 4);
        cit.notes = str(s, 5);
        cit.quay = intOr(s, 6, -1);
        cit.event = str(s, 7).trimmed();
        cit.role = str(s, 8).trimmed();
        (intOr(s, 9) != 0 ? *ofMainName : out)[s.int64(0)].push_back(std::move(cit));
    }
    return out;
}

ById<std::vector<qint64>> GedcomRun::loadDocLinks(const char* table, const char* owner, const char* key)
{
    ById<std::vector<qint64>> out;
    Statement s(c_, QStringLiteral("SELECT %2, DOC_ID FROM %1 WHERE DOC_ID IS NOT NULL ORDER BY %2, %3")
                        .arg(QString::fromLatin1(table), QString::fromLatin1(owner), QString::fromLatin1(key)));
    while (s.step())
        if (!s.isNull(0))
            out[s.int64(0)].push_back(s.int64(1));
    return out;
}

namespace {

QString givenWords(const QString& givn, const QString& midn)
{
    const QString g = givn.trimmed(), m = midn.trimmed();
    return g.isEmpty() ? m : m.isEmpty() ? g : g + QLatin1Char(' ') + m;
}

} // namespace

void GedcomRun::nameLines(const QString& givn, const QString& midn, const QString& surn, const QString& nsfx)
{
    // The suffix after the surname, as readers that skip NSFX still show it.
    const QString given = givenWords(givn, midn);
    const QString suffix = nsfx.simplified();
    w_.line(1, "NAME", (given.isEmpty() ? QString() : given + QLatin1Char(' ')) + QLatin1Char('/') + surn + QLatin1Char('/')
                           + (suffix.isEmpty() ? QString() : QLatin1Char(' ') + suffix));
}

void GedcomRun::givenLines(const QString& givn, const QString& midn)
{
    const QString given = givenWords(givn, midn);
    if (!given.isEmpty())
        w_.line(2, "GIVN", given);
    if (!midn.trimmed().isEmpty())
        w_.line(2, "_MIDN", midn.trimmed());
}

bool GedcomRun::aliasLine(const Statement& n)
{
    // Columns of the names query: 2 TYPE_ID, 3 GIVN, 4 MIDN, 5 SURN, 6 NPFX,
    // 7 NICK, 8 SPFX, 9 NSFX, 10 ALIA, 11 NOTES, 12 FULL_NAME (the form a
    // file wrote on its NAME line: such a name leaves as a NAME again); and
    // its citations.
    if (n.isNull(2) || n.int64(2) != 1 || !str(n, 5).trimmed().isEmpty())
        return false;
    for (int i : {6, 7, 8, 9, 10, 11, 12})
        if (!str(n, i).trimmed().isEmpty())
            return false;
    if (find(nameCit_, n.int64(1)))
        return false;
    const QString words = givenWords(str(n, 3), str(n, 4));
    if (words.isEmpty())
        return false;
    w_.line(1, "ALIA", words);
    return true;
}

void GedcomRun::date(int level, qint64 dateId)
{
    const QByteArrayView text = dateText(dateId);
    if (!text.isEmpty())
        w_.bytes(level, "DATE", text);
}

void GedcomRun::place(qint64 placeId)
{
    auto it = places_.constFind(placeId);
    if (it == places_.constEnd() || it->name.isEmpty())
        return;
    w_.line(2, "PLAC", it->name);
    if (!it->lat.isEmpty() || !it->lon.isEmpty()) {
        w_.bytes(3, "MAP", {});
        if (!it->lat.isEmpty())
            w_.bytes(4, "LATI", it->lat);
        if (!it->lon.isEmpty())
            w_.bytes(4, "LONG", it->lon);
    }
    w_.text(3, "NOTE", it->notes);
}

void GedcomRun::change(const QString& created, const QString& modified)
{
    const QDateTime t = parseStamp(modified.isEmpty() ? created : modified);
    if (!t.isValid())
        return;
    w_.line(1, "CHAN");
    w_.line(2, "DATE", gedcomDay(t.date()));
    w_.line(3, "TIME", t.time().toString(QStringLiteral("HH:mm:ss")));
}

void GedcomRun::citations(int level, const std::vector<Citation>* list)
{
    if (!list)
        return;
    static const QRegularExpression kWebLink(QStringLiteral("^https?://\\S+$"), QRegularExpression::CaseInsensitiveOption);
    for (const Citation& cit : *list) {
        w_.raw(level, {}, "SOUR", sources_.add(cit.source));
        if (!cit.page.isEmpty())
            w_.line(level + 1, "PAGE", cit.page);
        if (!cit.event.isEmpty()) {
            w_.line(level + 1, "EVEN", cit.event);
            if (!cit.role.isEmpty())
                w_.line(level + 2, "ROLE", cit.role);
        }
        bool ok = false;
        const qint64 dateId = cit.date.toLongLong(&ok);
        const QByteArrayView dateText = ok ? this->dateText(dateId) : QByteArrayView();
        if (!dateText.isEmpty() || !cit.text.isEmpty()) {
            w_.line(level + 1, "DATA");
            if (!dateText.isEmpty())
                w_.bytes(level + 2, "DATE", dateText);
            w_.text(level + 2, "TEXT", cit.text);
        }
        // A line of the note that is a web address alone is the cited
        // page's link.
        QStringList note;
        QStringList links;
        for (const QString& l : cit.notes.split(QRegularExpression(QStringLiteral("\r\n|\r|\n"))))
            (kWebLink.match(l.trimmed()).hasMatch() ? links : note) << l;
        w_.text(level + 1, "NOTE", note.join(QLatin1Char('\n')));
        for (const QString& l : links)
            w_.line(level + 1, "_LINK", l.trimmed());
        if (cit.quay >= 0 && cit.quay <= 3)
            w_.line(level + 1, "QUAY", QString::number(cit.quay));
    }
}

void GedcomRun::media(int level, const std::vector<qint64>* docIds)
{
    if (!o_.includeMedia || !docIds)
        return;
    // Each document is one media record, however often it is linked: it comes
    // back as one document.
    for (qint64 id : *docIds)
        if (docs_.contains(id))
            w_.raw(level, {}, "OBJE", objects_.add(id));
}

void GedcomRun::writeMediaObjects()
{
    if (!o_.includeMedia)
        return;
    // Documents linked to nothing are records of their own too.
    for (qint64 id : docOrder_)
        objects_.add(id);
    for (const auto& [id, xref] : objects_.order()) {
        const Doc& d = docs_[id];
        w_.raw(0, xref, "OBJE");
        const QString name = d.fileName.trimmed().isEmpty() ? QFileInfo(d.filePath).fileName() : d.fileName;
        const QString path = media_->document(name, d.filePath);
        QString form = d.ext.trimmed().toLower();
        if (form.startsWith(QLatin1Char('.')))
            form = form.mid(1);
        if (form.isEmpty())
            form = QFileInfo(path).suffix().toLower();
        if (form.isEmpty())
            form = QStringLiteral("unknown");
        w_.line(1, "FILE", path);
        w_.line(2, "FORM", form);
        if (!d.name.isEmpty())
            w_.line(2, "TITL", d.name);
        w_.text(1, "NOTE", d.notes);
        citations(1, find(docCit_, id));
        w_.bytes(1, "RIN", QByteArray::number(id));
        change(d.created, d.modified);
        if (w_.buffer().size() > (1 << 20))
            flush();
    }
}

void GedcomRun::event(int level, const Event& e, bool family)
{
    static const EventType unknown{{}, QStringLiteral("Event"), QByteArrayLiteral("EVEN"), false, false};
    auto found = eventTypes_.constFind(e.type);
    const EventType& t = found == eventTypes_.constEnd() ? unknown : *found;
    // A family tag only in a family record; every other event of a couple,
    // and a marriage of one person, goes as EVEN with its type's name.
    const bool ownTag = family ? t.family || (t.asTag && t.code == QLatin1String("CENS")) : t.asTag && !t.family;
    // An event of its own kind says what happened on its EVEN line (the
    // import keeps that descriptor as the event's notes): a one-line note
    // goes back there.
    const bool described = !ownTag && !e.twin && !e.notes.isEmpty() && !e.notes.contains(QLatin1Char('\n'))
                           && !e.notes.contains(QLatin1Char('\r'));
    if (described)
        w_.line(level, "EVEN", e.notes);
    else if (e.twin)
        w_.line(level, ownTag ? t.tag.constData() : "EVEN", e.twin->valueText);
    else
        w_.bytes(level, ownTag ? t.tag.constData() : "EVEN", {});
    w_.bytes(level + 1, "_UID", gedcomUid(uidSeed_, 'E', e.id));
    if (e.twin)
        w_.bytes(level + 1, "_UID", gedcomUid(uidSeed_, 'A', e.twin->id));
    if (!ownTag)
        w_.line(level + 1, "TYPE", t.name);
    date(level + 1, e.dateId);
    place(e.placeId);
    if (!family) {
        const QString agency = agencies_.value(e.id);
        if (!agency.isEmpty())
            w_.line(level + 1, "AGNC", agency);
        const QString cause = causes_.value(e.id);
        if (!cause.isEmpty())
            w_.line(level + 1, "CAUS", cause);
    }
    const QString resn = GedcomResn(e.resn);
    if (!resn.isEmpty())
        w_.line(level + 1, "RESN", resn);
    if (e.twin)
        w_.text(level + 1, "NOTE", e.twin->notes);
    else if (!described)
        w_.text(level + 1, "NOTE", e.notes);
    citations(level + 1, find(evenCit_, e.id));
    media(level + 1, find(evenDocs_, e.id));
    if (e.twin) {
        citations(level + 1, find(factCit_, e.twin->id));
        media(level + 1, find(factDocs_, e.twin->id));
    }
}

const Fact* GedcomRun::twinFact(const Event& e, std::vector<Fact>& facts, std::vector<bool>& taken) const
{
    // Only an occupation is kept as both (its fact for the persons' table,
    // its event for the agency and the cause).
    const auto type = eventTypes_.constFind(e.type);
    if (type == eventTypes_.constEnd() || type->code != QLatin1String("OCCU"))
        return nullptr;
    for (size_t i = 0; i < facts.size(); ++i) {
        const Fact& f = facts[i];
        const QString value = f.valueText.trimmed();
        if (taken[i] || value.isEmpty() || factTypes_.value(f.type).code.compare(type->code, Qt::CaseInsensitive) != 0)
            continue;
        if (dateText(f.dateId) != dateText(e.dateId) || f.placeId != e.placeId)
            continue;
        const QString notes = e.notes.trimmed();
        if (notes != value && !notes.startsWith(value + QLatin1Char(' ')))
            continue;
        taken[i] = true;
        return &f;
    }
    return nullptr;
}

QString GedcomRun::factValue(const Fact& f, const FactType& t) const
{
    const QString& type = t.columnType;
    if (type == QLatin1String("TEXT") || type == QLatin1String("LIST") || type == QLatin1String("URL"))
        return f.valueText;
    if (type == QLatin1String("INTEGER") || type == QLatin1String("NUMBER")) {
        if (!f.number.isValid())
            return {};
        const double v = f.number.toDouble();
        return QString::number(v, 'f', QLocale::FloatingPointShortest);
    }
    if (type == QLatin1String("MEMO"))
        return f.memo;
    if (type == QLatin1String("BOOL"))
        return f.number.isValid() && f.number.toDouble() == 1 ? QStringLiteral("true") : QStringLiteral("false");
    if (type == QLatin1String("PLACE"))
        return f.number.isValid() ? places_.value(f.number.toLongLong()).name : QString();
    return {};
}

void GedcomRun::writeHeader()
{
    w_.line(0, "HEAD");
    w_.line(1, "SOUR", QStringLiteral("KINLOOM"));
    w_.line(2, "VERS", o_.version);
    w_.line(2, "NAME", QStringLiteral("Kinloom"));
    w_.line(2, "CORP", QStringLiteral("Kinloom Software"));
    // The shipping organisation's contact data: only the lines it has a
    // value for (a reader shows a line of "unknown" as if it were one).
    w_.line(3, "ADDR", QStringLiteral("Kinloom Software"));
    const QDateTime now = o_.now.isValid() ? o_.now : QDateTime::currentDateTime();
    w_.line(1, "DATE", gedcomDay(now.date()));
    w_.line(2, "TIME", now.time().toString(QStringLiteral("HH:mm:ss")));
    w_.raw(1, {}, "SUBM", QStringLiteral("@SUBM1@"));
    w_.line(1, "FILE", QFileInfo(o_.target).fileName());
    w_.line(1, "GEDC");
    w_.line(2, "VERS", QStringLiteral("5.5.1"));
    w_.line(2, "FORM", QStringLiteral("LINEAGE-LINKED"));
    w_.line(1, "CHAR", QStringLiteral("UTF-8"));
    if (!o_.languageName.isEmpty())
        w_.line(1, "LANG", o_.languageName);
    w_.text(1, "NOTE", o_.description);
    writePlaceTree();
}

void GedcomRun::writePlaceTree()
{
    // GEDCOM names a place by its text alone: the places under the root
    // place are listed once here, each after its parent, so that the
    // program's own import builds the tree again. Other readers pass over
    // these lines.
    QHash<qint64, std::vector<qint64>> children;
    for (auto it = places_.constBegin(); it != places_.constEnd(); ++it)
        if (it.key() != kRootPlace && it->parent >= kRootPlace && !it->name.isEmpty())
            children[it->parent].push_back(it.key());
    std::vector<qint64> queue = children.value(kRootPlace);
    std::sort(queue.begin(), queue.end());
    QSet<qint64> seen;
    for (size_t i = 0; i < queue.size(); ++i) {
        const qint64 id = queue[i];
        if (seen.contains(id))
            continue; // a damaged tree that runs in a circle
        seen.insert(id);
        const Place& p = places_[id];
        w_.line(1, "_PLAC", p.name);
        if (!p.shortName.isEmpty() && p.shortName != p.name)
            w_.line(2, "_SHORT", p.shortName);
        if (!p.longName.isEmpty() && p.longName != p.name)
            w_.line(2, "_LONG", p.longName);
        if (!p.type.isEmpty())
            w_.line(2, "TYPE", p.type);
        if (!p.lat.isEmpty() || !p.lon.isEmpty()) {
            w_.bytes(2, "MAP", {});
            if (!p.lat.isEmpty())
                w_.bytes(3, "LATI", p.lat);
            if (!p.lon.isEmpty())
                w_.bytes(3, "LONG", p.lon);
        }
        if (p.parent != kRootPlace)
            w_.line(2, "_PARENT", places_[p.parent].name);
        std::vector<qint64> below = children.value(id);
        std::sort(below.begin(), below.end());
        queue.insert(queue.end(), below.begin(), below.end());
    }
}

void GedcomRun::writeSubmitter()
{
    w_.raw(0, QStringLiteral("@SUBM1@"), "SUBM");
    Statement s(c_, QStringLiteral("SELECT SUBM_NAME, ADDRESS, CITY, STATE, POST, COUNTRY, PHONE1, PHONE2, PHONE3, EMAIL, "
                                   "FAX, WWW, LANG, NOTES, CREATE_DATE, MODIFY_DATE FROM SUBMITTER ORDER BY SUBM_ID LIMIT 1"));
    if (!s.step()) {
        w_.line(1, "NAME", QStringLiteral("unknown"));
        return;
    }
    const QString name = str(s, 0).trimmed();
    w_.line(1, "NAME", name.isEmpty() ? QStringLiteral("unknown") : name);
    const QString address = str(s, 1).trimmed();
    const QString city = str(s, 2).trimmed(), state = str(s, 3).trimmed(), post = str(s, 4).trimmed(),
                  country = str(s, 5).trimmed();
    if (!address.isEmpty() || !city.isEmpty() || !state.isEmpty() || !post.isEmpty() || !country.isEmpty()) {
        w_.line(1, "ADDR", address);
        if (!city.isEmpty())
            w_.line(2, "CITY", city);
        if (!state.isEmpty())
            w_.line(2, "STAE", state);
        if (!post.isEmpty())
            w_.line(2, "POST", post);
        if (!country.isEmpty())
            w_.line(2, "CTRY", country);
    }
    // A phone mask left untouched holds no digit.
    auto phone = [](const QString& v) {
        for (const QChar ch : v)
            if (ch.isDigit())
                return v.trimmed();
        return QString();
    };
    for (int i : {6, 7, 8})
        if (!phone(str(s, i)).isEmpty())
            w_.line(1, "PHON", phone(str(s, i)));
    if (!str(s, 9).trimmed().isEmpty())
        w_.line(1, "EMAIL", str(s, 9).trimmed());
    if (!phone(str(s, 10)).isEmpty())
        w_.line(1, "FAX", phone(str(s, 10)));
    if (!str(s, 11).trimmed().isEmpty())
        w_.line(1, "WWW", str(s, 11).trimmed());
    if (!str(s, 12).trimmed().isEmpty())
        w_.line(1, "LANG", str(s, 12).trimmed());
    w_.text(1, "NOTE", str(s, 13));
    // The row every new project starts with carries the template's stamp,
    // not a change of the user's: a submitter never edited has no change date.
    const QString kTemplateStamp = QStringLiteral("2024-01-01 00:00:00");
    if (!(str(s, 14) == kTemplateStamp && (str(s, 15).isEmpty() || str(s, 15) == kTemplateStamp)))
        change(str(s, 14), str(s, 15));
}

void GedcomRun::numberFamilies()
{
    // The family records are written from these rows, so the numbers match.
    Statement s(c_, QStringLiteral("SELECT FAM_ID, PERS1_ID, PERS2_ID, RESN, NOTES, CREATE_DATE, MODIFY_DATE, DATE_START_ID, "
                                   "PLACE_START_ID, IS_RAZVOD, DATE_RAZ_ID, PLACE_RAZ_ID FROM FAM WHERE %1 ORDER BY FAM_ID")
                        .arg(privacy("")));
    while (s.step()) {
        FamilyRow f;
        f.id = s.int64(0);
        f.p1 = idOr(s, 1);
        f.p2 = idOr(s, 2);
        f.resn = intOr(s, 3);
        f.notes = str(s, 4);
        f.created = str(s, 5);
        f.modified = str(s, 6);
        f.startDate = idOr(s, 7);
        f.startPlace = idOr(s, 8);
        f.divorced = intOr(s, 9) != 0;
        f.divorceDate = idOr(s, 10);
        f.divorcePlace = idOr(s, 11);
        if (!couples_.contains({f.p1, f.p2}))
            couples_.insert({f.p1, f.p2}, f.id);
        const QString xref = families_.add(f.id);
        if (f.p1 > 0)
            fams_[f.p1].push_back(xref);
        if (f.p2 > 0 && f.p2 != f.p1)
            fams_[f.p2].push_back(xref);
        familyRows_.push_back(std::move(f));
    }
}

void GedcomRun::writePersons()
{
    qint64 total = 0;
    if (o_.persons)
        total = o_.persons->size();
    else
        total = c_.scalar(QStringLiteral("SELECT COUNT(*) FROM PERS WHERE %1").arg(privacy(""))).toLongLong();
    const qint64 step = std::max<qint64>(1, total / 200);
    qint64 done = 0;
    if (o_.progress)
        o_.progress(0, total);

    Stepper names(c_, QStringLiteral("SELECT PERS_ID, PERS_NAME_ID, TYPE_ID, GIVN, MIDN, SURN, NPFX, NICK, SPFX, NSFX, ALIA, "
                                     "NOTES, FULL_NAME FROM PERS_NAME ORDER BY PERS_ID, PERS_NAME_ID"));
    Stepper events(c_, QStringLiteral("SELECT PERS_ID, PERS_EVEN_ID, EVEN_TYPE_ID, DATE_ID, PLACE_ID, RESN, NOTES, PERS_ID2 "
                                      "FROM PERS_EVEN WHERE %1 ORDER BY PERS_ID, PERS_EVEN_ID")
                               .arg(privacy("")));
    Stepper facts(c_, QStringLiteral("SELECT PERS_ID, PERS_FACT_ID, FACT_TYPE_ID, DATE_ID, PLACE_ID, RESN, VALUE_TEXT, "
                                     "VALUE_NUMBER, VALUE_MEMO, NOTES FROM PERS_FACT WHERE %1 ORDER BY PERS_ID, PERS_FACT_ID")
                              .arg(privacy("")));
    // Natural parents first, then adoptive and other kinds.
    Stepper children(c_, QStringLiteral("SELECT PERS_ID, FAM_ID, TYPE_ID FROM CHILD "
                                        "ORDER BY PERS_ID, CASE WHEN TYPE_ID = 1 THEN 0 ELSE 1 END, CHILD_ID"));
    Statement pers(c_, QStringLiteral("SELECT PERS_ID, SEX, GIVN, MIDN, SURN, MAR_SURN, NPFX, NICK, SPFX, NSFX, ALIA, "
                                      "IS_LIFE, RESN, CREATE_DATE, MODIFY_DATE, NOTES, %2 FROM PERS WHERE %1 "
                                      "ORDER BY PERS_ID")
                           .arg(privacy(""), o_.includeMedia ? QStringLiteral("IMAGE_FOTO") : QStringLiteral("NULL")));
    while (pers.step()) {
        const qint64 id = pers.int64(0);
        if (!inScope(id))
            continue;
        const bool hidden = o_.hideLiving && intOr(pers, 11) != 0;
        const QString xref = persons_.add(id);
        w_.raw(0, xref, "INDI");
        w_.bytes(1, "_UID", gedcomUid(uidSeed_, 'I', id));
        const int resn = intOr(pers, 12);
        if (!GedcomResn(resn).isEmpty())
            w_.line(1, "RESN", GedcomResn(resn));

        // Main name.
        const QString givn = str(pers, 2), midn = str(pers, 3), surn = str(pers, 4), marSurn = str(pers, 5);
        if (hidden) {
            w_.line(1, "NAME", QStringLiteral("Living People"));
        } else {
            const bool married = !surn.isEmpty() && !marSurn.isEmpty() && surn != marSurn;
            const QString main = married ? marSurn : surn;
            nameLines(givn, midn, main, str(pers, 9));
            if (!str(pers, 6).isEmpty())
                w_.line(2, "NPFX", str(pers, 6));
            givenLines(givn, midn);
            if (!str(pers, 7).isEmpty())
                w_.line(2, "NICK", str(pers, 7));
            if (!str(pers, 8).isEmpty())
                w_.line(2, "SPFX", str(pers, 8));
            if (!main.isEmpty())
                w_.line(2, "SURN", main);
            if (!str(pers, 9).isEmpty())
                w_.line(2, "NSFX", str(pers, 9));
            if (!str(pers, 10).isEmpty())
                w_.line(2, "_RNAME", str(pers, 10));
            if (married)
                w_.line(2, "_MARNM", surn);
            citations(2, find(mainNameCit_, id));
        }
        // Other names.
        names.each(id, [&](const Statement& n) {
            if (hidden) {
                w_.line(1, "NAME", QStringLiteral("Living People"));
                return;
            }
            const QString g = str(n, 3), m = str(n, 4), s = str(n, 5);
            if (aliasLine(n))
                return;
            nameLines(g, m, s, str(n, 9));
            if (!n.isNull(2))
                w_.line(2, "TYPE", GedcomNameType(static_cast<int>(n.int64(2))));
            if (!str(n, 6).isEmpty())
                w_.line(2, "NPFX", str(n, 6));
            givenLines(g, m);
            if (!str(n, 7).isEmpty())
                w_.line(2, "NICK", str(n, 7));
            if (!str(n, 8).isEmpty())
                w_.line(2, "SPFX", str(n, 8));
            if (!s.isEmpty())
                w_.line(2, "SURN", s);
            if (!str(n, 9).isEmpty())
                w_.line(2, "NSFX", str(n, 9));
            if (!str(n, 10).isEmpty())
                w_.line(2, "_RNAME", str(n, 10));
            w_.text(2, "NOTE", str(n, 11));
            const qint64 nameId = n.int64(1);
            citations(2, find(nameCit_, nameId));
        });
        const QString sex = str(pers, 1);
        w_.line(1, "SEX", sex == QLatin1String("M") || sex == QLatin1String("F") ? sex : QStringLiteral("U"));

        // The facts first, so that an event says what its twin fact says.
        std::vector<Fact> personFacts;
        facts.each(id, [&](const Statement& s) {
            if (hidden)
                return;
            Fact f;
            f.id = s.int64(1);
            f.type = idOr(s, 2);
            f.dateId = idOr(s, 3);
            f.placeId = idOr(s, 4);
            f.resn = intOr(s, 5);
            f.valueText = str(s, 6);
            f.number = s.isNull(7) ? QVariant() : QVariant(s.real(7));
            f.memo = str(s, 8);
            f.notes = str(s, 9);
            personFacts.push_back(std::move(f));
        });
        std::vector<bool> taken(personFacts.size(), false);
        // Events, then facts.
        events.each(id, [&](const Statement& s) {
            if (hidden)
                return;
            Event e;
            e.id = s.int64(1);
            e.type = idOr(s, 2);
            e.dateId = idOr(s, 3);
            e.placeId = idOr(s, 4);
            e.resn = intOr(s, 5);
            e.notes = str(s, 6);
            if (inFamilyRecord(id, idOr(s, 7), e.type))
                return;
            e.twin = twinFact(e, personFacts, taken);
            event(1, e, false);
        });
        // The living flag is the program's guess from age, not a death the
        // project holds: a person without a death event gets no death line.
        std::vector<Fact> residence;
        for (size_t i = 0; i < personFacts.size(); ++i) {
            if (taken[i])
                continue;
            const Fact& f = personFacts[i];
            const FactType t = factTypes_.value(f.type);
            // A person's web and e-mail addresses are facts of their own:
            // under RESI readers would make a residence of them.
            const QString upper = t.code.toUpper();
            const bool webOrMail = upper.startsWith(QLatin1String("WWW")) || upper.startsWith(QLatin1String("EMAIL"));
            if (isResidenceCode(t.code) && !webOrMail) {
                residence.push_back(f);
                continue;
            }
            if (webOrMail && f.valueText.trimmed().isEmpty())
                continue;
            const QString value = factValue(f, t);
            // A reference number is a line of its own kind, which has no
            // record id below it.
            const bool refn = t.code.compare(QLatin1String("REFN"), Qt::CaseInsensitive) == 0;
            if (refn) {
                w_.line(1, "REFN", value);
            } else if (*descriptionTag(t.code)) {
                // Height, weight and the like: each its own line, plain text.
                w_.line(1, descriptionTag(t.code), f.valueText);
            } else if (isGedcomIndividualTag(t.code)) {
                w_.line(1, t.code.toLatin1().constData(), value);
            } else {
                w_.line(1, "FACT", value);
                w_.line(2, "TYPE", t.name.isEmpty() ? t.code : t.name);
            }
            // A fact without a value has no record id either: our own files
            // mark an event record of a fact's tag by its id and no value.
            if (!refn && !value.isEmpty())
                w_.bytes(2, "_UID", gedcomUid(uidSeed_, 'A', f.id));
            date(2, f.dateId);
            place(f.placeId);
            if (!GedcomResn(f.resn).isEmpty())
                w_.line(2, "RESN", GedcomResn(f.resn));
            w_.text(2, "NOTE", f.notes);
            citations(2, find(factCit_, f.id));
            media(2, find(factDocs_, f.id));
        }
        if (!residence.empty()) {
            w_.line(1, "RESI");
            for (const Fact& f : residence) {
                const QString code = factTypes_.value(f.type).code.toUpper();
                if (code == QLatin1String("RESI")) {
                    const QString name = f.number.isValid() ? places_.value(f.number.toLongLong()).name : QString();
                    if (!name.isEmpty())
                        w_.line(2, "ADDR", name);
                } else if (code.startsWith(QLatin1String("PHON"))) {
                    if (f.valueText.trimmed().isEmpty())
                        continue;
                    w_.line(2, "PHON", f.valueText);
                    if (code == QLatin1String("PHON_M"))
                        w_.line(3, "_TYPE", QStringLiteral("Mobile"));
                    else if (code == QLatin1String("PHON_H"))
                        w_.line(3, "_TYPE", QStringLiteral("Home"));
                    else if (code == QLatin1String("PHON_W"))
                        w_.line(3, "_TYPE", QStringLiteral("Work"));
                } else if (!f.valueText.trimmed().isEmpty()) {
                    const char* tag = code.startsWith(QLatin1String("FAX"))     ? "FAX"
                                    : code.startsWith(QLatin1String("EMAIL")) ? "EMAIL"
                                                                              : "WWW";
                    w_.line(2, tag, f.valueText);
                }
            }
            for (const Fact& f : residence) {
                citations(2, find(factCit_, f.id));
                media(2, find(factDocs_, f.id));
            }
        }

        w_.bytes(1, "RIN", QByteArray::number(id));
        change(str(pers, 13), str(pers, 14));
        if (!hidden) {
            w_.text(1, "NOTE", str(pers, 15));
            citations(1, find(persCit_, id));
            if (o_.includeMedia) {
                if (!pers.isNull(16)) {
                    const QString path = media_->bytes(QStringLiteral("PERS_%1_AVATAR.jpg").arg(id), pers.blob(16));
                    w_.line(1, "OBJE");
                    w_.line(2, "FILE", path);
                    w_.line(3, "FORM", QStringLiteral("jpg"));
                    w_.line(3, "TITL", QFileInfo(path).fileName());
                    w_.line(2, "_PRIM", QStringLiteral("Y"));
                }
                media(1, find(persDocs_, id));
            }
        }
        if (const auto* fams = fams_.find(id))
            for (const QString& f : *fams)
                w_.raw(1, {}, "FAMS", f);
        children.each(id, [&](const Statement& s) {
            const QString fam = families_.find(idOr(s, 1));
            if (fam.isEmpty())
                return;
            w_.raw(1, {}, "FAMC", fam);
            const int tie = intOr(s, 2, 1);
            const QString pedigree = GedcomPedigree(tie);
            if (!pedigree.isEmpty())
                w_.line(2, "PEDI", pedigree);
            const QString word = GedcomTieWord(tie);
            if (!word.isEmpty()) {
                w_.line(2, "_FREL", word);
                w_.line(2, "_MREL", word);
            }
        });

        if (w_.buffer().size() > (1 << 20))
            flush();
        if (o_.progress && (++done % step == 0))
            o_.progress(done, total);
    }
    if (o_.progress)
        o_.progress(total, total);
}

void GedcomRun::writeFamilies()
{
    // Family events by their two participants; a missing partner matches NULL.
    QHash<QPair<qint64, qint64>, std::vector<Event>> famEvents;
    {
        Statement s(c_, QStringLiteral("SELECT PE.PERS_ID, PE.PERS_ID2, PE.PERS_EVEN_ID, PE.EVEN_TYPE_ID, PE.DATE_ID, "
                                       "PE.PLACE_ID, PE.RESN, PE.NOTES FROM PERS_EVEN AS PE INNER JOIN EVEN_TYPE AS ET "
                                       "ON PE.EVEN_TYPE_ID = ET.EVEN_TYPE_ID WHERE (ET.GED_CODE IN ('DIV', 'DIVF', 'ENGA', "
                                       "'MARB', 'MARC', 'MARR', 'MARL', 'MARS') OR PE.PERS_ID2 IS NOT NULL) AND %1 "
                                       "ORDER BY PE.PERS_EVEN_ID")
                            .arg(privacy("PE.")));
        while (s.step()) {
            Event e;
            e.id = s.int64(2);
            e.type = idOr(s, 3);
            e.dateId = idOr(s, 4);
            e.placeId = idOr(s, 5);
            e.resn = intOr(s, 6);
            e.notes = str(s, 7);
            famEvents[{idOr(s, 0), idOr(s, 1)}].push_back(std::move(e));
        }
    }
    Stepper children(c_, QStringLiteral("SELECT FAM_ID, PERS_ID FROM CHILD ORDER BY FAM_ID, CHILD_ID"));
    for (const FamilyRow& f : familyRows_) {
        w_.raw(0, families_.find(f.id), "FAM");
        w_.bytes(1, "_UID", gedcomUid(uidSeed_, 'F', f.id));
        if (!GedcomResn(f.resn).isEmpty())
            w_.line(1, "RESN", GedcomResn(f.resn));
        const bool hidden = o_.hideLiving && (living_.contains(f.p1) || living_.contains(f.p2));
        const QString husb = f.p1 > 0 ? persons_.find(f.p1) : QString();
        const QString wife = f.p2 > 0 && f.p2 != f.p1 ? persons_.find(f.p2) : QString();
        if (!husb.isEmpty())
            w_.raw(1, {}, "HUSB", husb);
        if (!wife.isEmpty())
            w_.raw(1, {}, "WIFE", wife);
        int count = 0;
        children.each(f.id, [&](const Statement& s) {
            ++count;
            const QString child = s.isNull(1) ? QString() : persons_.find(s.int64(1));
            if (!child.isEmpty())
                w_.raw(1, {}, "CHIL", child);
        });
        w_.line(1, "NCHI", QString::number(count));
        if (!hidden) {
            bool married = false, divorced = false;
            auto it = ownsCoupleEvents(f) ? famEvents.constFind({f.p1, f.p2}) : famEvents.constEnd();
            if (it != famEvents.constEnd())
                for (const Event& e : *it) {
                    const QString code = eventTypes_.value(e.type).code;
                    married = married || code == QLatin1String("MARR") || code == QLatin1String("_CIVIL");
                    divorced = divorced || code == QLatin1String("DIV");
                    event(1, e, true);
                }
            // Without such an event the family row's own marriage and
            // divorce stand for them (a family without partners keeps its
            // marriage there alone).
            if (!married && (dateText(f.startDate).size() > 0 || places_.contains(f.startPlace))) {
                w_.line(1, "MARR");
                date(2, f.startDate);
                place(f.startPlace);
            }
            if (!divorced && f.divorced) {
                const bool known = dateText(f.divorceDate).size() > 0 || places_.contains(f.divorcePlace);
                w_.line(1, "DIV", known ? QString() : QStringLiteral("Y"));
                date(2, f.divorceDate);
                place(f.divorcePlace);
            }
        }
        w_.bytes(1, "RIN", QByteArray::number(f.id));
        change(f.created, f.modified);
        if (!hidden) {
            w_.text(1, "NOTE", f.notes);
            citations(1, find(famCit_, f.id));
            media(1, find(famDocs_, f.id));
        }
        if (w_.buffer().size() > (1 << 20))
            flush();
    }
}

void GedcomRun::writeSources()
{
    // The whole project: its sources and repositories that nothing cites too.
    if (wholeProject()) {
        Statement all(c_, QStringLiteral("SELECT SOUR_ID FROM SOUR ORDER BY SOUR_ID"));
        while (all.step())
            sources_.add(all.int64(0));
    }
    struct Sour {
        QString name, abbr, auth, publ, agnc, call, media, link, notes, created, modified;
        qint64 repo = 0;
    };
    QHash<qint64, Sour> rows;
    {
        Statement s(c_, QStringLiteral("SELECT SOUR_ID, SOUR_NAME, ABBR, AUTH, PUBL, AGNC, CALL_NUMBER, MEDIA_TYPE, REPO_ID, "
                                       "LINK, NOTES, CREATE_DATE, MODIFY_DATE FROM SOUR"));
        while (s.step()) {
            const qint64 id = s.int64(0);
            if (sources_.find(id).isEmpty())
                continue;
            rows.insert(id, {str(s, 1), str(s, 2), str(s, 3), str(s, 4), str(s, 5), str(s, 6), str(s, 7), str(s, 9),
                             str(s, 10), str(s, 11), str(s, 12), idOr(s, 8)});
        }
    }
    for (const auto& [id, xref] : sources_.order()) {
        w_.raw(0, xref, "SOUR");
        auto it = rows.constFind(id);
        if (it == rows.constEnd())
            continue;
        const Sour& r = *it;
        if (!r.agnc.trimmed().isEmpty()) {
            w_.line(1, "DATA");
            w_.line(2, "AGNC", r.agnc);
        }
        w_.text(1, "AUTH", r.auth);
        w_.text(1, "TITL", r.name);
        if (!r.abbr.trimmed().isEmpty())
            w_.line(1, "ABBR", r.abbr);
        w_.text(1, "PUBL", r.publ);
        if (r.repo > 0) {
            w_.raw(1, {}, "REPO", repos_.add(r.repo));
            if (!r.call.trimmed().isEmpty()) {
                w_.line(2, "CALN", r.call);
                if (!r.media.trimmed().isEmpty())
                    w_.line(3, "MEDI", r.media);
            }
        }
        // The source's media type where no repository line carried it; no
        // reference number is made up from the source's key.
        if (!r.media.trimmed().isEmpty() && (r.repo <= 0 || r.call.trimmed().isEmpty()))
            w_.line(1, "_MEDI", r.media);
        w_.bytes(1, "RIN", QByteArray::number(id));
        change(r.created, r.modified);
        w_.text(1, "NOTE", r.notes);
        if (!r.link.trimmed().isEmpty())
            w_.line(1, "_LINK", r.link);
    }
}

void GedcomRun::writeRepositories()
{
    if (wholeProject()) {
        Statement all(c_, QStringLiteral("SELECT REPO_ID FROM REPO ORDER BY REPO_ID"));
        while (all.step())
            repos_.add(all.int64(0));
    }
    if (repos_.order().empty())
        return;
    Statement s(c_, QStringLiteral("SELECT REPO_NAME, ADDRESS, CITY, STATE, POST, COUNTRY, PHONE1, PHONE2, PHONE3, NOTES, "
                                   "CREATE_DATE, MODIFY_DATE FROM REPO WHERE REPO_ID = ?"));
    for (const auto& [id, xref] : repos_.order()) {
        w_.raw(0, xref, "REPO");
        s.reset();
        s.bind(1, id);
        if (!s.step())
            continue;
        // NAME is required in a 5.5.1 repository record.
        const QString name = str(s, 0).trimmed();
        w_.line(1, "NAME", name.isEmpty() ? QStringLiteral("unknown") : name);
        w_.line(1, "ADDR", str(s, 1).trimmed());
        const char* tags[] = {"CITY", "STAE", "POST", "CTRY"};
        for (int i = 0; i < 4; ++i)
            if (!str(s, 2 + i).trimmed().isEmpty())
                w_.line(2, tags[i], str(s, 2 + i).trimmed());
        for (int i : {6, 7, 8}) {
            const QString v = str(s, i).trimmed();
            if (std::any_of(v.begin(), v.end(), [](QChar ch) { return ch.isDigit(); }))
                w_.line(1, "PHON", v);
        }
        w_.bytes(1, "RIN", QByteArray::number(id));
        change(str(s, 10), str(s, 11));
        w_.text(1, "NOTE", str(s, 9));
    }
}

bool GedcomRun::run()
{
    const QString folder = gedcomMediaFolder(o_.target);
    if (o_.includeMedia) {
        QFileInfo fi(folder);
        if (fi.exists() || fi.isSymLink()) {
            if (!o_.clearMediaFolder)
                return false;
            // Only ever our own folder beside the file: a link is removed, never followed.
            if (fi.isSymLink() || !fi.isDir()) {
                if (!QFile::remove(folder))
                    throw Error(QStringLiteral("The folder %1 cannot be cleared").arg(folder));
            } else if (!QDir(folder).removeRecursively()) {
                throw Error(QStringLiteral("The folder %1 cannot be cleared").arg(folder));
            }
        }
        // A documents folder that lies behind a link below the project file's folder gives no file.
        const bool behindLink = !o_.docFolder.isEmpty()
                                && checkFolderWay(o_.docFolder, QFileInfo(c_.path()).absolutePath()) == FileRefusal::Link;
        media_ = std::make_unique<MediaFolder>(folder, QFileInfo(folder).fileName() + QLatin1Char('/'), o_.docFolder,
                                               behindLink);
    }
    file_ = std::make_unique<QSaveFile>(o_.target);
    if (!file_->open(QIODevice::WriteOnly))
        throw Error(QStringLiteral("The file %1 cannot be written: %2").arg(o_.target, file_->errorString()));
    w_.buffer() = QByteArrayLiteral("\xEF\xBB\xBF");

    db::Transaction read(c_);
    loadLookups();
    writeHeader();
    writeSubmitter();
    numberFamilies();
    writePersons();
    writeFamilies();
    writeMediaObjects();
    writeSources();
    writeRepositories();
    w_.line(0, "TRLR");
    read.commit();
    flush();
    if (!file_->commit())
        throw Error(QStringLiteral("The file %1 cannot be written: %2").arg(o_.target, file_->errorString()));
    return true;
}

} // namespace

QString gedcomMediaFolder(const QString& target)
{
    return QFileInfo(target).absoluteFilePath() + QStringLiteral("_files");
}

bool ExportGedcom(db::Connection& connection, const ExportOptions& options)
{
    if (options.target.trimmed().isEmpty())
        throw Error(QStringLiteral("No file name was given"));
    GedcomRun run(connection, options);
    return run.run();
}

} // namespace kl::exchange
