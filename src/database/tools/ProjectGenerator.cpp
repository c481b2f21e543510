/*
 * Fills a family tree database with invented persons, families, events, places and sources.
 * generateProject copies a template into a new file and fills it up to a number of persons, while
 * appendFamilyGroup adds one connected group to an existing project; both build a Generator on an
 * open connection and run it inside one transaction. The Generator writes places and sources
 * first, then works through a queue of families: each task taken from the front adds children,
 * marries some of them to newcomers and puts the new couples at the back. Rows go in by
 * dependency, since later ones carry the ids returned for earlier ones. The random choices come
 * from one seeded engine, and the running count of persons both reports progress and stops the
 * growth.
 */
#include "database/tools/ProjectGenerator.h"

#include "common/dates/DateArithmetic.h"
#include "common/dates/DateText.h"
#include "common/dates/DateWords.h"
#include "common/strings/TranslationFile.h"
#include "database/persons/LivingPersons.h"
#include "common/dates/TDateStruct.h"
#include "platform/core/Error.h"
#include "platform/db/Connection.h"
#include "platform/db/Statement.h"

#include <QBuffer>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QImage>

#include <deque>
#include <memory>
#include <random>

namespace kl::gen {

namespace {

using db::Statement;

// Surnames are kept in the male form, and femaleSurname() adds one letter for women. That works
// because the Russian entries end in -ов, -ев or -ин; an adjectival surname in -ский would need a
// different rule.
const char* const kRuSurnames[] = {"Иванов", "Петров", "Сидоров", "Смирнов", "Кузнецов", "Попов", "Васильев", "Соколов",
                                   "Михайлов", "Новиков", "Федоров", "Морозов", "Волков", "Алексеев", "Лебедев",
                                   "Семенов", "Егоров", "Павлов", "Козлов", "Степанов", "Николаев", "Орлов", "Андреев",
                                   "Макаров", "Никитин", "Захаров", "Зайцев", "Соловьев", "Борисов", "Яковлев"};
// The order matters: the two patronymic lists below run parallel to this one, 21 entries each.
// Index 10 is Иван here, Иванович for his son and Ивановна for his daughter, so a name added to
// one list has to go into all three at the same position.
const char* const kRuMen[] = {"Александр", "Алексей", "Андрей", "Борис", "Василий", "Владимир", "Георгий", "Григорий",
                              "Дмитрий", "Евгений", "Иван", "Константин", "Михаил", "Николай", "Павел", "Петр",
                              "Сергей", "Степан", "Федор", "Юрий", "Яков"};
const char* const kRuMenPatronymicM[] = {"Александрович", "Алексеевич", "Андреевич", "Борисович", "Васильевич",
                                         "Владимирович", "Георгиевич", "Григорьевич", "Дмитриевич", "Евгеньевич",
                                         "Иванович", "Константинович", "Михайлович", "Николаевич", "Павлович",
                                         "Петрович", "Сергеевич", "Степанович", "Федорович", "Юрьевич", "Яковлевич"};
const char* const kRuMenPatronymicF[] = {"Александровна", "Алексеевна", "Андреевна", "Борисовна", "Васильевна",
                                         "Владимировна", "Георгиевна", "Григорьевна", "Дмитриевна", "Евгеньевна",
                                         "Ивановна", "Константиновна", "Михайловна", "Николаевна", "Павловна",
                                         "Петровна", "Сергеевна", "Степановна", "Федоровна", "Юрьевна", "Яковлевна"};
const char* const kRuWomen[] = {"Анна", "Мария", "Екатерина", "Елена", "Ольга", "Татьяна", "Наталья", "Ирина",
                                "Александра", "Евдокия", "Прасковья", "Варвара", "Софья", "Дарья", "Анастасия", "Вера",
                                "Надежда", "Любовь", "Ксения", "Пелагея"};
const char* const kEnSurnames[] = {"Smith", "Johnson", "Williams", "Brown", "Jones", "Miller", "Davis", "Wilson",
                                   "Taylor", "Clark", "Hall", "Allen", "Young", "King", "Wright", "Scott", "Green",
                                   "Baker", "Adams", "Nelson", "Carter", "Mitchell", "Turner", "Parker", "Evans",
                                   "Edwards", "Collins", "Stewart", "Morris", "Cook"};
const char* const kEnMen[] = {"John", "William", "James", "George", "Charles", "Thomas", "Henry", "Robert", "Edward",
                              "Joseph", "Samuel", "David", "Richard", "Arthur", "Walter", "Albert", "Frank", "Harry",
                              "Peter", "Michael", "Daniel"};
const char* const kEnWomen[] = {"Mary", "Elizabeth", "Sarah", "Margaret", "Anna", "Emma", "Alice", "Jane", "Ellen",
                                "Catherine", "Martha", "Grace", "Florence", "Ruth", "Helen", "Rose", "Clara", "Edith",
                                "Lucy", "Ada"};
// Column 0 is the Russian name and column 1 the English one; makePlaces() picks the column by the
// project language.
const char* const kCountries[][2] = {{"Россия", "Russia"}, {"Украина", "Ukraine"}, {"Беларусь", "Belarus"}};

// A few small portraits in the shape and size of scanned photos, stored on every
// tenth person (JPEG where the image plugins are present, else PNG).
std::vector<QByteArray> portraits()
{
    std::vector<QByteArray> out;
    for (int i = 0; i < 8; ++i) {
        QImage img(120, 160, QImage::Format_RGB32);
        img.fill(QColor(70 + 20 * i, 90 + 10 * i, 140 - 10 * i));
        // The dark shape is a head and shoulders. The head is a circle of radius 30 around (60,
        // 60); the shoulders are an ellipse around (60, 150), 50 wide and 100 high to each side,
        // of which only the part below y = 90 is painted.
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x) {
                const int dx = x - 60, dy = y - 60, by = y - 150;
                if (dx * dx + dy * dy < 900 || (by * by / 4 + dx * dx < 2500 && y > 90))
                    img.setPixel(x, y, qRgb(40 + 5 * i, 35, 30));
            }
        QByteArray bytes;
        QBuffer buf(&bytes);
        buf.open(QIODevice::WriteOnly);
        // A failed JPEG attempt may have left bytes behind and moved the write position, so both
        // are reset before PNG is tried.
        if (!img.save(&buf, "JPG", 80)) {
            bytes.clear();
            buf.seek(0);
            img.save(&buf, "PNG");
        }
        out.push_back(bytes);
    }
    return out;
}

// N is deduced from the array, so the draw stays in range when a list grows. The optional index
// lets makePerson() remember which given name was drawn and find the matching patronymic for that
// man's children later.
template <size_t N>
QString pick(std::mt19937& rng, const char* const (&list)[N], int* index = nullptr)
{
    const int i = static_cast<int>(rng() % N);
    if (index)
        *index = i;
    return QString::fromUtf8(list[i]);
}

// The day, month and year as they were stored, with -1 for a part the date leaves open. makeDate()
// fills it so that the life span is worked out from the recorded date.
struct DateParts {
    int d = -1, m = -1, y = -1;
};

// What later steps need to know of a person already written, so that nothing is read back from the
// database. The zero defaults matter: an unknown partner has id 0, birth year 0 and generation 0,
// and so drops out of the std::max calls in raiseFamily().
struct PersonInfo {
    qint64 id = 0;
    bool male = true;
    int birthYear = 0;
    int deathYear = 0; // 0: alive
    int gen = 0;
    int givenIndex = 0;
    QString surnameBase; // the male form
};

// Serves one run() or runGroup() call on a connection that is already open and outlives it, as
// only a reference is kept. It opens no transaction itself; the callers wrap the run in one.
class Generator {
public:
    // Any language other than "en" is treated as Russian. The seed fixes the engine's number
    // sequence, so a draw added anywhere in the code shifts the results of the draws after it.
    Generator(db::Connection& db, const ProjectGenOptions& o)
        : db_(db), opt_(o), ru_(o.lang != QLatin1String("en")), rng_(o.seed)
    {
    }

    void run();
    // One founder couple and their descendants with their partners, until
    // the limit of persons: one connected family group. Returns the founder.
    qint64 runGroup(int founderYear);
    // More than a report: stats.persons is compared with the limit throughout the run and also
    // decides who gets a photo, so it has to be raised exactly once per person.
    ProjectGenStats stats;

private:
    // Both ends are included: rand(-4, 6) takes the engine's value modulo 11 and adds -4. lo must
    // not exceed hi, since hi = lo - 1 would make the divisor zero.
    int rand(int lo, int hi) { return lo + static_cast<int>(rng_() % static_cast<quint32>(hi - lo + 1)); }
    // The draw is 0 to 99, so chance(15) holds for 0 to 14; 0 would never hold and 100 always
    // would.
    bool chance(int percent) { return static_cast<int>(rng_() % 100) < percent; }
    std::unique_ptr<Statement> prep(const char* sql) { return std::make_unique<Statement>(db_, QString::fromUtf8(sql)); }
    // Runs a prepared insert with its values in the order of the question marks and returns the id
    // of the new row. The count is checked first, so that a column added to the SQL without its
    // value stops the run with the statement's text instead of shifting or omitting a value.
    qint64 exec(Statement& st, std::initializer_list<QVariant> values)
    {
        if (st.parameterCount() != static_cast<int>(values.size()))
            throw Error(QStringLiteral("%1 values for %2 parameters: %3").arg(values.size()).arg(st.parameterCount()).arg(st.sql()));
        // The statements are reused for thousands of rows, so the previous execution is reset
        // before new values are bound. Parameters are numbered from 1.
        st.reset();
        int i = 1;
        for (const QVariant& v : values)
            st.bind(i++, v);
        st.execute();
        return db_.lastInsertId();
    }
    // Inside the generator 0 stands for "no date", "no place" or "no person"; in the database that
    // has to be NULL, not a reference to row 0.
    QVariant nullable(qint64 id) { return id > 0 ? QVariant(id) : QVariant(); }

    void prepare();
    void makePlaces();
    void makeSources();
    // Needs makePlaces() to have run: with towns_ empty the modulo would divide by zero.
    qint64 randomPlace() { return towns_[rng_() % towns_.size()]; }
    // A date of the given year; `kind` picks exact, partial, qualified, range or Julian.
    qint64 makeDate(int year, DateParts* parts, bool plainOnly = false);
    qint64 makePeriod(int fromYear, int toYear);
    qint64 event(int type, qint64 person, qint64 person2, qint64 date, qint64 place);
    void role(qint64 event, qint64 role, qint64 person);
    // Someone already in the project other than the two given, or 0.
    qint64 witness(qint64 a, qint64 b)
    {
        // Gives up after three draws, which happens when the pool is empty or holds little else
        // than the two given persons. The 0 can be handed straight to role(), which skips it.
        for (int tries = 0; tries < 3 && !pool_.empty(); ++tries) {
            const qint64 w = pool_[rng_() % pool_.size()];
            if (w != a && w != b)
                return w;
        }
        return 0;
    }
    void cite(Statement& st, qint64 record, const char* gedTag);
    PersonInfo makePerson(bool male, int birthYear, int gen, const PersonInfo* father, const PersonInfo* mother,
                          const QString& surnameBase, qint64* birthEvent);
    qint64 makeFamily(const PersonInfo* man, const PersonInfo* woman, int year, bool civil, bool divorced, int divorceYear);
    void addChild(qint64 family, qint64 child, int type, qint64 twins);
    void raiseFamily(struct FamilyTask task);
    // Иванов becomes Иванова; English surnames are the same for both sexes.
    QString femaleSurname(const QString& base) const { return ru_ ? base + QStringLiteral("а") : base; }

    db::Connection& db_;
    ProjectGenOptions opt_;
    bool ru_;
    std::mt19937 rng_;
    // One fixed time goes into the create, modify and history columns, so the generated rows do
    // not depend on the clock.
    QString stamp_ = QStringLiteral("2024-01-01 12:00:00");
    // Holds the towns only; the regions and countries above them are not drawn as the place of an
    // event.
    std::vector<qint64> towns_;
    std::vector<qint64> sources_;
    // Persons made by this run. It starts empty even when a group is appended to a filled project,
    // so witnesses come from the new group and do not tie it to the persons who were there before.
    std::vector<qint64> pool_;
    // Participant role ids, named after the event type they belong to and looked up by prepare().
    // Other roles are passed as plain numbers where the events are written, so those ids have to
    // match the project's tables.
    qint64 witness67_ = 0, witness83_ = 0, role69_ = 0, role58_ = 0, role94_ = 0, role23_ = 0, role68_ = 0;
    qint64 witness84_ = 0;

    // Null until prepare() has run, then kept for the whole run so that each SQL text is parsed
    // once rather than for each row.
    std::unique_ptr<Statement> insDate_, insPers_, insPersHist_, insEven_, insEvenHist_, insMem_, insFam_, insFamHist_,
        insChild_, insTwins_, insValue_, insPersSour_, insEvenSour_, insFamSour_, setLife_;
    // Points at the deque local to run() or runGroup() and is set only while that loop is active.
    // raiseFamily() adds new families through it, so it must not be called outside those loops.
    std::deque<struct FamilyTask>* queue_ = nullptr;
    std::vector<QByteArray> photos_ = portraits();
};

// A family already written whose children are still to be made. It holds copies of the partners,
// because the variables they come from are gone by the time the task is taken from the queue.
struct FamilyTask {
    qint64 family;
    PersonInfo man;   // id 0: unknown
    PersonInfo woman; // id 0: unknown
    // The wedding year or, for a single mother, the year from which she may have children.
    int startYear;
};

// Has to come before anything that inserts dates, persons, families or events. run() and
// runGroup() call it first, so a template without the expected roles fails before a row is
// written.
void Generator::prepare()
{
    insDate_ = prep("INSERT INTO DATES (STYLE_ID, TYPE_ID, TYPE_D1, D1, M1, Y1, TYPE_D2, D2, M2, Y2, DATE_STR) "
                    "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
    insPers_ = prep("INSERT INTO PERS (SEX, SURN, GIVN, MIDN, MAR_SURN, DISPLAY_NAME, IS_LIFE, BIRTH_DATE_ID, BIRTH_PLACE_ID, "
                    "DEAD_DATE_ID, DEAD_PLACE_ID, RESN, IS_PRIVATE, FAVORITE, CREATE_DATE, MODIFY_DATE, NOTES, LIFE_TIME, "
                    "LIFE_TIME_TYPE, IMAGE_FOTO) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 0, 0, 0, ?, ?, ?, ?, 0, ?)");
    insPersHist_ = prep("INSERT INTO PERS_HIST (PERS_ID, ACTION_ID, ACTION_DATE) VALUES (?, ?, ?)");
    insEven_ = prep("INSERT INTO PERS_EVEN (EVEN_TYPE_ID, PERS_ID, PERS_ID2, DATE_ID, PLACE_ID, RESN, CREATE_DATE, MODIFY_DATE) "
                    "VALUES (?, ?, ?, ?, ?, 0, ?, ?)");
    insEvenHist_ = prep("INSERT INTO PERS_EVEN_HIST (PERS_EVEN_ID, ACTION_ID, ACTION_DATE) VALUES (?, 0, ?)");
    insMem_ = prep("INSERT INTO PERS_EVEN_MEM (PERS_EVEN_ID, EVEN_TYPE_MEM_ID, PERS_ID) VALUES (?, ?, ?)");
    insFam_ = prep("INSERT INTO FAM (PERS1_ID, PERS2_ID, TYPE_ID, IS_RAZVOD, DATE_START_ID, PLACE_START_ID, DATE_RAZ_ID, "
                   "PLACE_RAZ_ID, RESN, FAVORITE, CREATE_DATE, MODIFY_DATE) VALUES (?, ?, ?, ?, ?, ?, ?, ?, 0, 0, ?, ?)");
    insFamHist_ = prep("INSERT INTO FAM_HIST (FAM_ID, ACTION_ID, ACTION_DATE) VALUES (?, 0, ?)");
    insChild_ = prep("INSERT INTO CHILD (FAM_ID, PERS_ID, TYPE_ID, TWINS_ID, MODIFY_DATE) VALUES (?, ?, ?, ?, ?)");
    insTwins_ = prep("INSERT INTO TWINS (FAM_ID, TYPE_ID) VALUES (?, 1)");
    insValue_ = prep("INSERT INTO PERS_EVEN_VALUE (PERS_EVEN_ID, EVEN_TYPE_FIELD_ID, VALUE_TEXT, VALUE_NUMBER) VALUES (?, ?, ?, ?)");
    insPersSour_ = prep("INSERT INTO PERS_SOUR (PERS_ID, EVENT_TYPE_ID, SOUR_ID, PAGE, QUAY) VALUES (?, ?, ?, ?, ?)");
    insEvenSour_ = prep("INSERT INTO PERS_EVEN_SOUR (PERS_EVEN_ID, EVEN_TYPE_ID, SOUR_ID, PAGE, QUAY) VALUES (?, ?, ?, ?, ?)");
    insFamSour_ = prep("INSERT INTO FAM_SOUR (FAM_ID, EVEN_TYPE_ID, SOUR_ID, PAGE, QUAY) VALUES (?, ?, ?, ?, ?)");

    // Finds a role by its properties instead of a fixed id. The ordering makes the choice definite
    // when several rows match: the lowest id comes first.
    auto roleOf = [&](int type, const char* where) {
        const QVariant v = db_.scalar(QStringLiteral("SELECT EVEN_TYPE_MEM_ID FROM EVEN_TYPE_MEM WHERE EVEN_TYPE_ID = ? AND %1 "
                                                     "ORDER BY EVEN_TYPE_MEM_ID").arg(QString::fromLatin1(where)),
                                      {{{}, type}});
        if (v.isNull())
            throw Error(QStringLiteral("The template has no role %1 of event type %2").arg(QString::fromLatin1(where)).arg(type));
        return v.toLongLong();
    };
    // As used below, type 67 goes with a birth, 69 with a death, and 83 and 84 with an ordinary
    // and a civil marriage.
    witness67_ = roleOf(67, "STATUS = 0 AND MEM_COUNT = 1000");
    witness83_ = roleOf(83, "STATUS = 0 AND MEM_COUNT = 1000");
    witness84_ = roleOf(84, "STATUS = 0 AND MEM_COUNT = 1000");
    role69_ = roleOf(69, "STATUS = 1");
    role58_ = roleOf(58, "STATUS = 1");
    role94_ = roleOf(94, "STATUS = 1");
    role23_ = roleOf(23, "STATUS = 1");
    role68_ = roleOf(68, "STATUS = 1");
}

// Builds three levels: 3 countries, 8 regions in each and 12 towns in each region, which makes 3 +
// 24 + 288 = 315 places. Each call inserts a full set, whether or not the project already has
// places.
void Generator::makePlaces()
{
    Statement ins(db_, QStringLiteral("INSERT INTO PLACE (PARENT_ID, PLACE_TYPE_ID, SHORT_NAME, LONG_NAME, GOOGLE_NAME, LATITUDE, "
                                      "LONGITUDE, IMAGE_INDEX, CREATE_DATE, MODIFY_DATE) VALUES (?, ?, ?, ?, '', ?, ?, -1, ?, ?)"));
    Statement hist(db_, QStringLiteral("INSERT INTO PLACE_HIST (PLACE_ID, ACTION_ID, ACTION_DATE) VALUES (?, 0, ?)"));
    // Latitude falls between 45.00 and 60.00 and longitude between 25.00 and 55.00, in steps of a
    // hundredth. They are drawn for each place on its own, so a town need not lie near its region.
    auto add = [&](qint64 parent, int type, const QString& name, const QString& longName) {
        const qint64 id = exec(ins, {parent, type, name, longName, 45.0 + rand(0, 1500) / 100.0, 25.0 + rand(0, 3000) / 100.0,
                                     stamp_, stamp_});
        exec(hist, {id, stamp_});
        ++stats.places;
        ++stats.history;
        return id;
    };
    for (const auto& c : kCountries) {
        const QString country = QString::fromUtf8(ru_ ? c[0] : c[1]);
        // Countries hang under place 1, which is not created here and so must already be in the
        // project.
        const qint64 cid = add(1, 2, country, country);
        for (int r = 1; r <= 8; ++r) {
            const QString region = (ru_ ? QStringLiteral("Область %1") : QStringLiteral("Region %1")).arg(r);
            const QString regionLong = region + QStringLiteral(", ") + country;
            const qint64 rid = add(cid, 3, region, regionLong);
            for (int t = 1; t <= 12; ++t) {
                const QString town = (ru_ ? QStringLiteral("Город %1-%2") : QStringLiteral("Town %1-%2")).arg(r).arg(t);
                // The long name runs from the smallest unit to the largest, as in "Town 3-7,
                // Region 3, Russia".
                towns_.push_back(add(rid, 6, town, town + QStringLiteral(", ") + regionLong));
            }
        }
    }
}

// Writes the 12 archives first, because each source refers to one of them. The source ids are
// collected for the citations that events, persons and families add later.
void Generator::makeSources()
{
    Statement repo(db_, QStringLiteral("INSERT INTO REPO (REPO_NAME, CITY, COUNTRY, CREATE_DATE, MODIFY_DATE) VALUES (?, ?, ?, ?, ?)"));
    Statement repoHist(db_, QStringLiteral("INSERT INTO REPO_HIST (REPO_ID, ACTION_ID, ACTION_DATE) VALUES (?, 0, ?)"));
    Statement sour(db_, QStringLiteral("INSERT INTO SOUR (SOUR_NAME, ABBR, AUTH, REPO_ID, CALL_NUMBER, MEDIA_TYPE, CREATE_DATE, "
                                       "MODIFY_DATE) VALUES (?, ?, ?, ?, ?, ?, ?, ?)"));
    Statement sourHist(db_, QStringLiteral("INSERT INTO SOUR_HIST (SOUR_ID, ACTION_ID, ACTION_DATE) VALUES (?, 0, ?)"));
    std::vector<qint64> repos;
    for (int i = 1; i <= 12; ++i) {
        const qint64 id = exec(repo, {(ru_ ? QStringLiteral("Государственный архив %1") : QStringLiteral("State archive %1")).arg(i),
                                      ru_ ? QStringLiteral("Москва") : QStringLiteral("London"),
                                      ru_ ? QStringLiteral("Россия") : QStringLiteral("United Kingdom"), stamp_, stamp_});
        exec(repoHist, {id, stamp_});
        repos.push_back(id);
        ++stats.history;
    }
    // One source for each hundred persons, but at least ten: a limit of 500 gives 10, a limit of
    // 20000 gives 200.
    const int count = std::max(10, opt_.persons / 100);
    for (int i = 1; i <= count; ++i) {
        const QString name = (ru_ ? QStringLiteral("Метрическая книга, фонд %1, опись %2") : QStringLiteral("Parish register %1, volume %2"))
                                 .arg(i).arg(rand(1, 40));
        const qint64 id = exec(sour, {name, QStringLiteral("MK-%1").arg(i), QString(), repos[rng_() % repos.size()],
                                      QStringLiteral("F.%1 Op.%2 D.%3").arg(rand(1, 900)).arg(rand(1, 20)).arg(rand(1, 5000)),
                                      ru_ ? QStringLiteral("Документ") : QStringLiteral("Document"), stamp_, stamp_});
        exec(sourHist, {id, stamp_});
        sources_.push_back(id);
        ++stats.sources;
        ++stats.history;
    }
}

// Starts from a full date and then blanks or changes parts by a draw from 0 to 99. The shares are
// 62 exact, 10 month and year, 8 year only, 6 qualified and 4 ranges; the last 10 are Julian
// before 1918 and stay exact from 1918 on. The year itself is kept in each case. Returns the id of
// the new date row.
qint64 Generator::makeDate(int year, DateParts* parts, bool plainOnly)
{
    TDateStruct d;
    d.STYLE_ID = 0;
    d.TYPE_ID = 1;
    d.TYPE_D1 = 1;
    // Stopping at 28 makes the day valid in every month, February included.
    d.D1 = rand(1, 28);
    d.M1 = rand(1, 12);
    d.Y1 = year;
    d.TYPE_D2 = -1;
    d.D2 = d.M2 = d.Y2 = -1;
    const int kind = plainOnly ? 0 : rand(0, 99);
    if (kind < 62) {
        // exact
    } else if (kind < 72) {
        d.D1 = -1; // month and year
    } else if (kind < 80) {
        d.D1 = d.M1 = -1; // year only
    } else if (kind < 86) {
        d.TYPE_D1 = rand(2, 6); // about, before, after, estimated, calculated
        d.D1 = d.M1 = -1;
    } else if (kind < 90) {
        // With year 1850 and a draw of 2 the record reads from 1850 to 1852; the caller's parts
        // get the first year only.
        d.TYPE_ID = 2; // between two years
        d.D1 = d.M1 = -1;
        d.TYPE_D2 = 1;
        d.Y2 = year + rand(1, 3);
    } else if (year < 1918) {
        d.STYLE_ID = 1; // Julian
    }
    // The text is made from the finished fields, so it has to follow all the changes above; it is
    // stored in the same row and must agree with them.
    d.DATE_STR = dateRecordToText(d, 0, 0, opt_.words);
    if (parts)
        *parts = {d.D1, d.M1, d.Y1};
    ++stats.dates;
    return exec(*insDate_, {d.STYLE_ID, d.TYPE_ID, d.TYPE_D1, d.D1, d.M1, d.Y1, d.TYPE_D2, d.D2, d.M2, d.Y2, d.DATE_STR});
}

// A span from month and year to month and year, used for events that last. toYear has to be later
// than fromYear: the two months are drawn separately, so within one year November could come
// before February. The three calls in makePerson() each pass a later end year.
qint64 Generator::makePeriod(int fromYear, int toYear)
{
    TDateStruct d;
    d.TYPE_ID = 3;
    d.TYPE_D1 = 1;
    d.D1 = -1;
    d.M1 = rand(1, 12);
    d.Y1 = fromYear;
    d.TYPE_D2 = 1;
    d.D2 = -1;
    d.M2 = rand(1, 12);
    d.Y2 = toYear;
    d.DATE_STR = dateRecordToText(d, 0, 0, opt_.words);
    ++stats.dates;
    return exec(*insDate_, {d.STYLE_ID, d.TYPE_ID, d.TYPE_D1, d.D1, d.M1, d.Y1, d.TYPE_D2, d.D2, d.M2, d.Y2, d.DATE_STR});
}

// Writes the event, its history row and, in 15 of 100 cases, a citation. Zero ids become NULL.
// Participants are not added here: the caller passes the returned id to role() for each of them,
// the main person included.
qint64 Generator::event(int type, qint64 person, qint64 person2, qint64 date, qint64 place)
{
    const qint64 id = exec(*insEven_, {type, nullable(person), nullable(person2), nullable(date), nullable(place), stamp_, stamp_});
    exec(*insEvenHist_, {id, stamp_});
    ++stats.events;
    ++stats.history;
    if (!sources_.empty() && chance(15)) {
        exec(*insEvenSour_, {id, QString(), sources_[rng_() % sources_.size()], QStringLiteral("л. %1").arg(rand(1, 300)), rand(0, 3)});
        ++stats.citations;
    }
    return id;
}

void Generator::role(qint64 ev, qint64 r, qint64 person)
{
    // Lets callers pass the result of witness() without testing it.
    if (person <= 0)
        return;
    exec(*insMem_, {ev, r, person});
    ++stats.participants;
}

// Writes a person with all the events of their own life. The order is forced by the ids: the dates
// come first because the person's row refers to them, then the person, then the events that refer
// to both. Parents are null for founders, newcomers and adopted children, which leaves the birth
// event without parents.
PersonInfo Generator::makePerson(bool male, int birthYear, int gen, const PersonInfo* father, const PersonInfo* mother,
                                 const QString& surnameBase, qint64* birthEvent)
{
    PersonInfo p;
    p.male = male;
    p.birthYear = birthYear;
    p.gen = gen;
    p.surnameBase = surnameBase;
    QString given;
    if (ru_)
        given = male ? pick(rng_, kRuMen, &p.givenIndex) : pick(rng_, kRuWomen, &p.givenIndex);
    else
        given = male ? pick(rng_, kEnMen, &p.givenIndex) : pick(rng_, kEnWomen, &p.givenIndex);
    QString middle;
    if (ru_) {
        // A known father's index selects the patronymic; without one it is drawn from the 21
        // entries. In an English project the index goes unused, and 40 of 100 persons get a second
        // name from the men's list, whatever their sex.
        const int fi = father && father->id > 0 ? father->givenIndex : rand(0, 20);
        middle = QString::fromUtf8(male ? kRuMenPatronymicM[fi] : kRuMenPatronymicF[fi]);
    } else if (chance(40)) {
        middle = pick(rng_, kEnMen);
    }
    const QString surname = male ? surnameBase : femaleSurname(surnameBase);
    // An English person without a middle name would otherwise show two spaces between the other
    // names; simplified() reduces them to one.
    const QString display = ru_ ? QStringList{surname, given, middle}.join(QLatin1Char(' ')).simplified()
                                : QStringList{given, middle, surname}.join(QLatin1Char(' ')).simplified();

    DateParts b;
    const qint64 birthDate = makeDate(birthYear, &b);
    const qint64 birthPlace = chance(85) ? randomPlace() : 0;
    // Lifespan: some die as infants, most in old age; those born lately mostly live.
    int deathYear = 0;
    DateParts d;
    qint64 deathDate = 0, deathPlace = 0;
    const int roll = rand(0, 99);
    // All those born before 1925 are dead, 55 of 100 of those born from 1925 to 1959, and 8 of 100
    // of those born later.
    bool dead = birthYear < 1925 || (birthYear < 1960 && roll < 55) || roll < 8;
    if (dead) {
        // The same roll sets the age, so the two lines belong together. Of 100 persons born before
        // 1925, 6 die at age 0, 6 between 1 and 15 and 88 between 35 and 95. For births from 1960
        // on only rolls 0 to 7 get here, so these deaths are all at 15 or younger.
        int age = roll < 6 ? 0 : roll < 12 ? rand(1, 15) : rand(35, 95);
        // No death falls after 2023: someone born in 1955 with a drawn age of 90 gets 2023 instead
        // of 2045.
        deathYear = std::min(birthYear + age, 2023);
        deathDate = makeDate(deathYear, &d);
        deathPlace = chance(80) ? randomPlace() : 0;
    }
    QVariant lifeTime;
    if (dead) {
        // An open day or month is -1, which would turn into 65535 as a quint16; it is passed as 0
        // instead.
        auto day = [](int v) { return static_cast<quint16>(v >= 0 && v <= 31 ? v : 0); };
        auto month = [](int v) { return static_cast<quint16>(v >= 0 && v <= 12 ? v : 0); };
        quint16 unit = 0;
        const int n = CheckLifeSpan(static_cast<quint16>(b.y), month(b.m), day(b.d), static_cast<quint16>(d.y), month(d.m), day(d.d), unit);
        // The returned number is scaled by its unit before it is stored: 1234 becomes 12.34 for
        // unit 2 and 0.1234 for unit 3, and stays whole otherwise.
        lifeTime = unit == 2 ? QVariant(n / 100.0) : unit == 3 ? QVariant(n / 10000.0) : QVariant(n);
    }
    // stats.persons does not count this person yet, hence the + 1. The tenth person has 9 before
    // them and gets photo 0, the twentieth gets photo 1, and the ninetieth starts over with photo
    // 0.
    p.id = exec(*insPers_, {QString(male ? QStringLiteral("M") : QStringLiteral("F")), surname, given, middle,
                            QVariant(QString()), display, dead ? 0 : 1, nullable(birthDate), nullable(birthPlace),
                            nullable(deathDate), nullable(deathPlace), stamp_, stamp_,
                            chance(10) ? QVariant(ru_ ? QStringLiteral("Биография.") : QStringLiteral("Biography.")) : QVariant(),
                            dead ? lifeTime : QVariant(0),
                            (stats.persons + 1) % 10 == 0 ? QVariant(photos_[static_cast<size_t>(stats.persons / 10) % photos_.size()])
                                                          : QVariant()});
    p.deathYear = deathYear;
    // Repeats the test used for the image, so it has to stay ahead of the increment below or the
    // two would disagree.
    if ((stats.persons + 1) % 10 == 0)
        ++stats.photos;
    ++stats.persons;
    exec(*insPersHist_, {p.id, 0, stamp_});
    ++stats.history;

    // The birth event shares the date and place ids of the person's row, so both show the same
    // birth.
    const qint64 be = event(67, p.id, 0, birthDate, birthPlace);
    role(be, 1, p.id);
    if (mother && mother->id > 0)
        role(be, 2, mother->id);
    if (father && father->id > 0)
        role(be, 3, father->id);
    if (chance(10))
        role(be, witness67_, witness(p.id, 0));
    if (birthEvent)
        *birthEvent = be;
    // Added only after the birth witness was drawn, so that witness is someone made earlier. The
    // very first person finds the pool empty and gets none.
    pool_.push_back(p.id);
    if (dead) {
        const qint64 de = event(69, p.id, 0, deathDate, deathPlace);
        role(de, role69_, p.id);
        if (chance(30)) {
            exec(*insValue_, {de, 21, ru_ ? QStringLiteral("Болезнь") : QStringLiteral("Illness"), QVariant()});
        }
        if (chance(40)) {
            // The second event after a death has a date record of its own in the same year but
            // keeps the place of death.
            const qint64 bu = event(58, p.id, 0, makeDate(deathYear, nullptr), deathPlace);
            role(bu, role58_, p.id);
        }
    }
    // The last year in which something can be recorded for this person; the living count up to
    // 2023.
    const int adultUntil = dead ? deathYear : 2023;
    // More than 25 years guarantees that the latest start, at 25, still lies before the end.
    // Someone born in 1900 who died in 1926 can start in 1925 at the latest, and the span is cut
    // at 1926.
    if (adultUntil - birthYear > 25 && chance(35)) {
        const int start = birthYear + rand(18, 25);
        const qint64 oe = event(94, p.id, 0, makePeriod(start, std::min(adultUntil, start + rand(3, 30))), randomPlace());
        role(oe, role94_, p.id);
        exec(*insValue_, {oe, 208, ru_ ? QStringLiteral("Завод №%1").arg(rand(1, 50)) : QStringLiteral("Mill %1").arg(rand(1, 50)),
                          QVariant()});
    }
    if (adultUntil - birthYear > 20 && chance(20)) {
        const int start = birthYear + rand(1, 20);
        const qint64 re = event(23, p.id, 0, makePeriod(start, start + rand(1, 10)), randomPlace());
        role(re, role23_, p.id);
    }
    // Only men born from 1880 to 1930 who lived past 20 qualify; the span begins at 19 and carries
    // no place.
    if (male && birthYear >= 1880 && birthYear <= 1930 && adultUntil - birthYear > 20 && chance(50)) {
        const int start = birthYear + 19;
        const qint64 me = event(68, p.id, 0, makePeriod(start, start + rand(1, 5)), 0);
        role(me, role68_, p.id);
    }
    if (!sources_.empty() && chance(30)) {
        exec(*insPersSour_, {p.id, QStringLiteral("BIRT"), sources_[rng_() % sources_.size()],
                             QStringLiteral("л. %1 об.").arg(rand(1, 300)), rand(0, 3)});
        ++stats.citations;
    }
    return p;
}

// Writes the family row and, when both partners are given, the marriage event with its
// participants. With one partner null it becomes a half family without dates, place or events, and
// the year is ignored. divorceYear counts only when divorced is set. Both persons must have been
// written before, as their ids go into the row.
qint64 Generator::makeFamily(const PersonInfo* man, const PersonInfo* woman, int year, bool civil, bool divorced, int divorceYear)
{
    qint64 start = 0, place = 0, raz = 0, razPlace = 0;
    if (man && woman) {
        start = makeDate(year, nullptr);
        place = chance(80) ? randomPlace() : 0;
        if (divorced) {
            raz = makeDate(divorceYear, nullptr);
            // A divorce is placed where the wedding was or nowhere; if the wedding has no place,
            // neither has the divorce.
            razPlace = chance(50) ? place : 0;
        }
    }
    const qint64 fam = exec(*insFam_, {man ? nullable(man->id) : QVariant(), woman ? nullable(woman->id) : QVariant(),
                                       civil ? 2 : 1, divorced ? 1 : 0, nullable(start), nullable(place), nullable(raz),
                                       nullable(razPlace), stamp_, stamp_});
    exec(*insFamHist_, {fam, stamp_});
    ++stats.families;
    ++stats.history;
    if (man && woman) {
        // Uses the same date and place ids as the family row. The event type and the two partner
        // roles change together: 83 goes with 5 and 6, 84 with 39 and 40.
        const qint64 me = event(civil ? 84 : 83, man->id, woman->id, start, place);
        role(me, civil ? 39 : 5, man->id);
        role(me, civil ? 40 : 6, woman->id);
        if (chance(25))
            role(me, civil ? witness84_ : witness83_, witness(man->id, woman->id));
        if (divorced) {
            const qint64 de = event(85, man->id, woman->id, raz, razPlace);
            role(de, 132, man->id);
            role(de, 133, woman->id);
        }
        if (!sources_.empty() && chance(20)) {
            exec(*insFamSour_, {fam, QStringLiteral("MARR"), sources_[rng_() % sources_.size()], QStringLiteral("№ %1").arg(rand(1, 99)),
                                rand(0, 3)});
            ++stats.citations;
        }
    }
    return fam;
}

// Type 1 is passed for a child born to the family and 2 for an adopted one. A twins id of 0 is
// stored as NULL.
void Generator::addChild(qint64 family, qint64 child, int type, qint64 twins)
{
    exec(*insChild_, {family, child, type, nullable(twins), stamp_});
    ++stats.children;
}

// Gives an existing family its children, marries some of them and queues the couples that result.
// It does not call itself: new families wait their turn, so the tree grows in breadth, and a limit
// reached early does not leave one deep line beside bare ones. The limit is tested again before
// each further person.
void Generator::raiseFamily(FamilyTask task)
{
    const PersonInfo* father = task.man.id > 0 ? &task.man : nullptr;
    const PersonInfo* mother = task.woman.id > 0 ? &task.woman : nullptr;
    // The birth year of the younger partner. An unknown partner counts as 0, so a single mother's
    // own year is taken.
    const int base = std::max(task.man.birthYear, task.woman.birthYear);
    const int gen = std::max(task.man.gen, task.woman.gen) + 1;
    const QString surname = father ? task.man.surnameBase : task.woman.surnameBase;
    // Adding two draws favours middle sizes: 0 and 7 each come up once in 20 combinations, 3 and 4
    // four times each.
    const int kids = std::min(rand(0, 4) + rand(0, 3), 7);
    // Children come no earlier than the year after the wedding and not before the younger parent
    // is 18. Married in 1900 with the younger partner born in 1880, this gives 1901, and the first
    // birth falls in 1902 to 1904.
    int year = std::max(task.startYear + 1, base + 18);
    for (int k = 0; k < kids && stats.persons < opt_.persons; ++k) {
        year += rand(1, 3);
        // Ends the births once the next would fall after 2022 or after the mother's 45th year. The
        // years only rise, so no later round could qualify.
        if (year > 2022 || (mother && year > task.woman.birthYear + 45))
            break;
        qint64 twins = 0;
        const int births = chance(3) ? 2 : 1;
        if (births == 2) {
            // The twins row comes before the children because both of them store its id.
            twins = exec(*insTwins_, {task.family});
        }
        for (int t = 0; t < births && stats.persons < opt_.persons; ++t) {
            const bool male = chance(51);
            const PersonInfo child = makePerson(male, year, gen, father, mother, surname, nullptr);
            addChild(task.family, child.id, 1, twins);
            // These children stay in the tree but get no family: those past generation 11, those
            // who died before 18 and those born after 2000. deathYear is tested for 0 first, since
            // a living person has no age at death to compare.
            if (gen > 11 || (child.deathYear && child.deathYear - child.birthYear < 18) || year > 2000)
                continue;
            if (chance(78) && stats.persons < opt_.persons) {
                // The child's marriage to a newcomer, sometimes civil, sometimes ending in divorce and a remarriage.
                const int spouseYear = year + rand(-4, 6);
                const QString spouseSurname = ru_ ? pick(rng_, kRuSurnames) : pick(rng_, kEnSurnames);
                const PersonInfo spouse = makePerson(!male, spouseYear, gen, nullptr, nullptr, spouseSurname, nullptr);
                const PersonInfo& man = male ? child : spouse;
                const PersonInfo& woman = male ? spouse : child;
                // Counted from the younger of the two, so both are at least 18. For a child born
                // in 1850 and a spouse born in 1854, a draw of 20 gives 1874.
                const int wed = std::max(year, spouseYear) + rand(18, 28);
                const bool civil = chance(10);
                const bool divorced = wed < 2010 && chance(9);
                const int divorceYear = wed + rand(2, 12);
                const qint64 fam = makeFamily(&man, &woman, wed, civil, divorced, divorceYear);
                // The copy in the queue is what keeps child and spouse available after this loop
                // round ends.
                queue_->push_back({fam, man, woman, wed});
                if (divorced && chance(45) && divorceYear < 2015 && stats.persons < opt_.persons) {
                    const QString s2 = ru_ ? pick(rng_, kRuSurnames) : pick(rng_, kEnSurnames);
                    const PersonInfo second = makePerson(!male, spouseYear + rand(-3, 8), gen, nullptr, nullptr, s2, nullptr);
                    const int wed2 = divorceYear + rand(1, 4);
                    // The child keeps their side of the couple and the newcomer takes the other,
                    // so the same person can head two queued families.
                    const qint64 fam2 = makeFamily(male ? &child : &second, male ? &second : &child, wed2, chance(20), false, 0);
                    queue_->push_back({fam2, male ? child : second, male ? second : child, wed2});
                }
            } else if (!male && chance(15)) {
                // A single mother: a half family without a man.
                const qint64 fam = makeFamily(nullptr, &child, 0, false, false, 0);
                // The empty PersonInfo has id 0, which the later raiseFamily() call reads as no
                // father: the children take the mother's surname base, and Russian ones a drawn
                // patronymic.
                queue_->push_back({fam, PersonInfo{}, child, year + rand(18, 25)});
            }
        }
    }
    // Now and then a family adopts a child of unknown parents.
    if (father && mother && chance(3) && base + 30 < 2015 && stats.persons < opt_.persons) {
        const int y = base + rand(25, 35);
        const QString s = ru_ ? pick(rng_, kRuSurnames) : pick(rng_, kEnSurnames);
        // No parents are passed, so the birth event names none; the adopters appear only in the
        // child link of type 2 and in the event below. The child keeps a surname of their own and
        // is not married off here.
        const PersonInfo child = makePerson(chance(50), y, gen, nullptr, nullptr, s, nullptr);
        addChild(task.family, child.id, 2, 0);
        // The cap is needed for late cases: a base of 1984 allows a birth in 2019, and five years
        // more would give 2024.
        const qint64 ae = event(95, child.id, 0, makeDate(std::min(y + rand(0, 5), 2022), nullptr), randomPlace());
        role(ae, 139, child.id);
        role(ae, 140, father->id);
        role(ae, 141, mother->id);
    }
}

// Fills the project until it holds the wanted number of persons. Whenever the queue runs dry
// before that, new founders start separate lines. Each pass either adds persons or uses up a task,
// so the loop comes to an end. Tasks still queued when the limit is reached are dropped, and those
// families simply remain without children.
void Generator::run()
{
    prepare();
    makePlaces();
    makeSources();
    std::deque<FamilyTask> queue;
    queue_ = &queue;
    int founderYear = 1690;
    while (stats.persons < opt_.persons) {
        if (queue.empty()) {
            // New founders: a few couples a generation apart from the last ones.
            const int couples = std::max(2, opt_.persons / 1500);
            for (int i = 0; i < couples && stats.persons + 2 <= opt_.persons; ++i) {
                const QString s = ru_ ? pick(rng_, kRuSurnames) : pick(rng_, kEnSurnames);
                const int y = founderYear + rand(0, 20);
                const PersonInfo man = makePerson(true, y, 0, nullptr, nullptr, s, nullptr);
                const PersonInfo woman = makePerson(false, y + rand(-2, 6), 0, nullptr, nullptr,
                                                    ru_ ? pick(rng_, kRuSurnames) : pick(rng_, kEnSurnames), nullptr);
                const int wed = y + rand(20, 26);
                const qint64 fam = makeFamily(&man, &woman, wed, false, false, 0);
                queue.push_back({fam, man, woman, wed});
            }
            // Each round starts 30 years after the last, from 1690 on, and stays at 1900 once it
            // gets there.
            founderYear = std::min(founderYear + 30, 1900);
            // With a single place left no couple fits, and the queue stays empty. Without this
            // lone person the count would not move and the outer loop would run forever.
            if (queue.empty() && stats.persons < opt_.persons) // room for one more person only
                makePerson(true, founderYear, 0, nullptr, nullptr, ru_ ? pick(rng_, kRuSurnames) : pick(rng_, kEnSurnames), nullptr);
            continue;
        }
        // Copied out before the pop, because raiseFamily() appends to the same deque while it
        // works.
        FamilyTask task = queue.front();
        queue.pop_front();
        raiseFamily(task);
    }
    queue_ = nullptr;
}

// Unlike run(), this starts no new founders when the queue empties, so the group may stay smaller
// than the limit if the line dies out. The founding couple is made without testing the limit. The
// woman is two years younger, so at the wedding he is 22 and she is 20.
qint64 Generator::runGroup(int founderYear)
{
    prepare();
    makePlaces();
    makeSources();
    std::deque<FamilyTask> queue;
    queue_ = &queue;
    const QString s = ru_ ? pick(rng_, kRuSurnames) : pick(rng_, kEnSurnames);
    const PersonInfo man = makePerson(true, founderYear, 0, nullptr, nullptr, s, nullptr);
    const PersonInfo woman = makePerson(false, founderYear + 2, 0, nullptr, nullptr,
                                        ru_ ? pick(rng_, kRuSurnames) : pick(rng_, kEnSurnames), nullptr);
    const int wed = founderYear + 22;
    queue.push_back({makeFamily(&man, &woman, wed, false, false, 0), man, woman, wed});
    while (stats.persons < opt_.persons && !queue.empty()) {
        FamilyTask task = queue.front();
        queue.pop_front();
        raiseFamily(task);
    }
    queue_ = nullptr;
    return man.id;
}

} // namespace

// The project has to exist already and is extended in place. Places and sources are added along
// with the group, and the commit comes only after all of it has been written. Returns the id of
// the founding man; stats may be null.
qint64 appendFamilyGroup(const QString& projectPath, const ProjectGenOptions& options, ProjectGenStats* stats)
{
    ProjectGenOptions opt = options;
    // Words supplied by the caller are left alone, and an English project uses the options as they
    // come.
    if (opt.lang != QLatin1String("en") && !opt.wordsGiven)
        opt.words = currentDateWords();
    db::Connection db;
    db.open(projectPath);
    Generator g(db, opt);
    qint64 founder = 0;
    {
        db::Transaction tr(db);
        founder = g.runGroup(1720);
        tr.commit();
    }
    // Runs after the transaction has ended and refreshes the statistics by which SQLite chooses
    // its query plans, now that the tables have grown.
    db.exec(QStringLiteral("ANALYZE"));
    if (stats)
        *stats = g.stats;
    return founder;
}

// The checks and the loading of the date words come before the copy, so a missing template or
// translation file leaves no output behind. An existing output file is refused rather than
// overwritten.
ProjectGenStats generateProject(const QString& templatePath, const QString& outPath, const ProjectGenOptions& options)
{
    QElapsedTimer timer;
    timer.start();
    if (!QFileInfo(templatePath).isFile())
        throw Error(QStringLiteral("Template %1 does not exist").arg(templatePath));
    if (QFileInfo::exists(outPath))
        throw Error(QStringLiteral("%1 already exists").arg(outPath));
    ProjectGenOptions opt = options;
    if (opt.lang != QLatin1String("en") && !opt.wordsGiven) {
        // A Russian project's date texts are written with the Russian words of
        // the translation file built beside the templates.
        const QString langFile = QFileInfo(templatePath).dir().filePath(QStringLiteral("KLLang.ini"));
        const TranslationFile file = TranslationFile::load(langFile);
        bool found = false;
        // 1049 is the Windows locale id of Russian. The loop runs to the end, so the last matching
        // language would count.
        for (const auto& language : file.languages())
            if (language.localeId == 1049) {
                opt.words = dateWordsOf(language.values);
                found = true;
            }
        if (!found)
            throw Error(QStringLiteral("%1 has no Russian texts for the dates").arg(langFile));
    }
    {
        // VACUUM INTO writes a compact copy of the template, which itself is opened read-only. The
        // inner scope closes that connection before the new file is opened.
        db::Connection tpl;
        tpl.open(templatePath, db::Connection::Mode::ReadOnly);
        tpl.exec(QStringLiteral("VACUUM INTO ?"), {{{}, outPath}});
    }
    db::Connection db;
    db.open(outPath);
    // SQLite no longer waits for the disk, which speeds up the bulk insert at the risk of a
    // damaged file if the machine fails. It has to be set before the transaction, because SQLite
    // does not change this setting inside one.
    db.exec(QStringLiteral("PRAGMA synchronous=OFF"));
    // Declared after db and therefore destroyed before it, so the prepared statements are gone
    // when the connection closes.
    Generator g(db, opt);
    {
        // Dropping the indexes, filling the tables and building the indexes again share one
        // transaction, so the commit makes the rows and the indexes permanent together.
        db::Transaction tr(db);
        // Secondary indexes are dropped for the bulk insert and built again
        // afterwards, which is several times faster than keeping them up.
        const std::vector<QString> indexes = db.dropSecondaryIndexes();
        g.run();
        db.createIndexes(indexes);
        // The generator decides each person's living mark itself: the project
        // opens without the offer to change them, as an imported one does.
        setLivingChecked(db);
        tr.commit();
    }
    // Comes after the indexes are back, so the statistics cover them too.
    db.exec(QStringLiteral("ANALYZE"));
    db.exec(QStringLiteral("PRAGMA synchronous=NORMAL"));
    // Moves what is still in the write-ahead log into the main file and cuts the log to zero
    // length, so the project file holds all the data by itself.
    db.exec(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
    // Taken last, so the time includes the copy of the template, the index build and the
    // checkpoint.
    g.stats.seconds = timer.elapsed() / 1000.0;
    return g.stats;
}

} // namespace kl::gen
