#include "exchange/import/ImportWriter.h"

#include "common/strings/CountedText.h"
#include "common/strings/UIStrings.h"
#include "exchange/import/GedcomDate.h"
#include "exchange/import/GedcomParser.h"
#include "platform/db/Connection.h"
#include "platform/db/Statement.h"
#include "platform/text/Format.h"

#include <QDateTime>
#include <QScopeGuard>

#include <algorithm>
#include <optional>
#include <cstring>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

namespace kl::gedcom {

namespace {

const QStringList& keepGivnWhole()
{
    static const QStringList list = {QStringLiteral("ALTREE"),      QStringLiteral("AGELONGTREE"), QStringLiteral("FAMILIO"),
                                     QStringLiteral("MYHERITAGE"),  QStringLiteral("KINLOOM"),     QStringLiteral("GEDKEEPER"),
                                     QStringLiteral("FAMILYSPACE"), QStringLiteral("PAF")};
    return list;
}

// A blank that parts the words of a name: any white space (thin,
// ideographic, tabs) except the no-break spaces, which a writer puts between
// words that belong together ("Abd\u00A0Allah" is one given name).
bool partsWords(QChar c)
{
    const char16_t u = c.unicode();
    if (u < 0x80)
        return u == ' ' || (u >= 0x09 && u <= 0x0D);
    // Below U+1680 only U+0085 and the no-break U+00A0 are white space: the
    // letters of most names need no look-up.
    if (u < 0x1680)
        return u == 0x85;
    return c.isSpace() && u != 0x2007 && u != 0x202F;
}

QStringList nameWords(QStringView s)
{
    QStringList out;
    qsizetype start = -1;
    for (qsizetype i = 0; i <= s.size(); ++i) {
        if (i == s.size() || partsWords(s[i])) {
            if (start >= 0)
                out.append(s.mid(start, i - start).toString());
            start = -1;
        } else if (start < 0) {
            start = i;
        }
    }
    return out;
}

// Where the first word from `from` on begins and ends; both are the text's
// end when there is none.
std::pair<qsizetype, qsizetype> wordAt(QStringView s, qsizetype from)
{
    while (from < s.size() && partsWords(s[from]))
        ++from;
    qsizetype end = from;
    while (end < s.size() && !partsWords(s[end]))
        ++end;
    return {from, end};
}

// Whether the words are parted by one space each: the text is its words
// joined already (as most names are, but for blanks around them).
bool joinedAlready(QStringView s)
{
    bool blankBefore = false;
    for (const QChar c : s) {
        const bool blank = partsWords(c);
        if (blank && (blankBefore || c != QLatin1Char(' ')))
            return false;
        blankBefore = blank;
    }
    return true;
}

} // namespace

QString ImportWriter::firstWord(const QString& s)
{
    const auto [begin, end] = wordAt(s, 0);
    return s.mid(begin, end - begin);
}

// Every word after the first: a given name of several words loses none.
QString ImportWriter::laterWords(const QString& s)
{
    const qsizetype second = wordAt(s, wordAt(s, 0).second).first;
    return second < s.size() ? collapseBlanks(s.mid(second)) : QString();
}

QString ImportWriter::collapseBlanks(const QString& s)
{
    qsizetype begin = 0, end = s.size();
    while (begin < end && partsWords(s[begin]))
        ++begin;
    while (end > begin && partsWords(s[end - 1]))
        --end;
    if (joinedAlready(QStringView(s).mid(begin, end - begin)))
        return begin == end ? QString() : s.mid(begin, end - begin);
    return nameWords(s).join(QLatin1Char(' '));
}

namespace {

// The text without the blanks around it, the ones inside kept as written.
QString trimBlanks(const QString& s)
{
    qsizetype a = 0, b = s.size();
    while (a < b && partsWords(s[a]))
        ++a;
    while (b > a && partsWords(s[b - 1]))
        --b;
    return s.mid(a, b - a);
}

} // namespace

// ---------------------------------------------------------------- conversions

void ImportWriter::givenParts(NameParts& p, const TPersonalName& n, const QString& before, const QString& producer)
{
    const bool whole = keepGivnWhole().contains(producer);
    if (producer == QLatin1String("KINLOOM")) {
        // Our own files write every given word in GIVN and the middle name
        // apart ("_MIDN"): the given name is what stands before it.
        // Taken as written, but for the blanks around them: the round trip
        // of a name is exact whatever spaces stand inside it.
        QString g = trimBlanks(n.Givn.isEmpty() ? before : n.Givn);
        const QString m = trimBlanks(n.Middle);
        if (!m.isEmpty()) {
            if (g == m)
                g.clear();
            else if (g.endsWith(m) && partsWords(g[g.size() - m.size() - 1]))
                g = trimBlanks(g.left(g.size() - m.size()));
            p.middle = m;
        }
        p.given = g;
        return;
    }
    const QString words = n.Givn.isEmpty() ? before : n.Givn;
    const QString last = nameWords(words).value(nameWords(words).size() - 1);
    if (n.Middle.isEmpty() && nameWords(words).size() > 2 && isPatronymic(last)) {
        // A patronymic by its form, after more than one given name: the
        // given names stand before it ("Анна Мария Петровна").
        p.given = collapseBlanks(words.left(words.lastIndexOf(last)));
        p.middle = last;
        return;
    }
    if (n.Givn.isEmpty()) {
        p.given = firstWord(before);
    } else if (wordAt(n.Givn, wordAt(n.Givn, 0).second).first == n.Givn.size()) {
        p.given = n.Givn;
    } else if (whole && !(nameWords(n.Givn).size() == 2 && isPatronymic(last))) {
        p.given = n.Givn;
    } else {
        p.given = firstWord(n.Givn);
        p.middle = laterWords(n.Givn);
    }
    if (!p.middle.isEmpty())
        return;
    if (!n.Middle.isEmpty()) {
        p.middle = n.Middle;
    } else if (n.Givn.isEmpty()) {
        p.middle = laterWords(before);
    } else if (const QString b = collapseBlanks(before), g = collapseBlanks(n.Givn);
               b.size() > g.size() && b.startsWith(g + QLatin1Char(' '))) {
        // The NAME's given words beyond GIVN are the middle name: none is
        // lost ("Sigurd II" with GIVN "Sigurd").
        p.middle = b.mid(g.size() + 1);
    }
}

bool ImportWriter::isPatronymic(const QString& word)
{
    if (word.isEmpty())
        return false;
    for (const QChar c : word)
        if (!(c.isLetter() && c.script() == QChar::Script_Cyrillic) && c != QLatin1Char('-'))
            return false;
    static const QStringList kEndings = {QStringLiteral("ович"), QStringLiteral("евич"), QStringLiteral("ёвич"),
                                         QStringLiteral("ич"),   QStringLiteral("овна"), QStringLiteral("евна"),
                                         QStringLiteral("ёвна"), QStringLiteral("ична"), QStringLiteral("івна"),
                                         QStringLiteral("ївна")};
    const QString lower = word.toLower();
    for (const QString& e : kEndings)
        if (lower.size() > e.size() + 1 && lower.endsWith(e))
            return true;
    return false;
}

ImportWriter::NameParts ImportWriter::ConvertPersonalName(const TPersonalName& n, const QString& producerId, const QString& sex)
{
    NameParts p;
    const QString type = n.Type.toUpper();
    static const char* const kKinds[] = {"AKA", "BIRTH", "IMMIGRANT", "MAIDEN", "MARRIED", "OTHER", "RELIGIOUS"};
    p.kind = 6;
    for (int i = 0; i < 7; ++i)
        if (type == QLatin1String(kKinds[i]))
            p.kind = i + 1;

    // The NAME value: given words before the slash, the surname between the
    // slashes, a second surname in parentheses after it.
    QString before, surnamePart, paren, after;
    const QString value = collapseBlanks(n.Name);
    // "/William/ I", "/Smith/ Jr.": a suffix after the surname, not given
    // words written surname first.
    static const QRegularExpression kSuffix(QStringLiteral("^(?:[IVX]+|JR|SR|JNR|SNR|ESQ|\\d+(?:ST|ND|RD|TH))\\.?$"),
                                            QRegularExpression::CaseInsensitiveOption);
    const qsizetype slash = n.Name.indexOf(QLatin1Char('/'));
    if (slash < 0) {
        before = value;
    } else {
        before = n.Name.left(slash);
        QString rest = n.Name.mid(slash + 1);
        const qsizetype close = rest.lastIndexOf(QLatin1Char('/'));
        if (close >= 0) {
            // "John /Carter/ Sr.": what follows the surname is the suffix.
            after = collapseBlanks(rest.mid(close + 1));
            rest.truncate(close);
        }
        // Words in parentheses that end the surname ("martiau (martain)");
        // parentheses inside it ("(Hlodvesson), Orkneyjarl") are its own.
        const qsizetype q = rest.indexOf(QLatin1Char('('));
        if (q >= 0 && rest.trimmed().endsWith(QLatin1Char(')'))) {
            surnamePart = collapseBlanks(rest.left(q));
            QString inner = rest.mid(q + 1);
            const qsizetype e = inner.lastIndexOf(QLatin1Char(')'));
            if (e >= 0)
                inner.truncate(e);
            paren = collapseBlanks(inner);
        } else {
            surnamePart = collapseBlanks(rest);
        }
    }
    // "/Carter/ John": a name written surname first has its given words
    // after the surname, and no suffix there.
    if (collapseBlanks(before).isEmpty() && !after.isEmpty() && after != collapseBlanks(n.more().Nsfx)
        && !kSuffix.match(after).hasMatch()) {
        before = after;
        after.clear();
    }
    const QString producer = producerId.toUpper();
    const bool woman = sex.trimmed() == QLatin1String("F");
    if (!n.more().Marnm.isEmpty()) {
        // A married name is the current surname whatever the sex.
        p.surname = n.more().Marnm;
        p.second = !n.Surn.isEmpty() ? n.Surn
                   : paren.isEmpty() ? surnamePart
                                     : collapseBlanks(surnamePart + QStringLiteral(" (") + paren + QLatin1Char(')'));
    } else if (n.Surn.isEmpty()) {
        p.surname = surnamePart;
        if (woman)
            p.second = paren;
    } else {
        p.surname = n.Surn;
        if (woman && !paren.isEmpty())
            p.second = paren;
    }
    // A surname at birth the file names as such.
    if (!n.more().Birn.trimmed().isEmpty())
        p.second = collapseBlanks(n.more().Birn);
    // Words in parentheses that are no surname at birth stay part of the
    // surname as written ("Hlodvesson (Digri)"): no word is lost.
    if (!paren.isEmpty() && !p.second.contains(paren) && !p.surname.contains(paren))
        p.surname = collapseBlanks(p.surname + QStringLiteral(" (") + paren + QLatin1Char(')'));

    givenParts(p, n, before, producer);
    p.prefix = n.more().Npfx;
    p.nick = n.more().Nick;
    p.surnamePrefix = n.more().Spfx;
    p.suffix = n.more().Nsfx.isEmpty() ? after : n.more().Nsfx;
    if (!n.more().Display.isEmpty()) {
        p.display = n.more().Display;
    } else {
        QString d = p.surname + QLatin1Char(' ') + p.given + QLatin1Char(' ') + p.middle;
        if (!p.second.isEmpty() && p.second.toUpper() != p.surname.toUpper())
            d += QStringLiteral(" (") + p.second + QLatin1Char(')');
        p.display = collapseBlanks(d);
    }
    return p;
}

QVariant ImportWriter::RestrictionToResn(const QString& word)
{
    const QString u = word.trimmed().toUpper();
    if (u == QLatin1String("CONFIDENTIAL"))
        return 1;
    if (u == QLatin1String("LOCKED"))
        return 2;
    if (u == QLatin1String("PRIVACY"))
        return 3;
    return {};
}

QVariant ImportWriter::QuayText(const QString& quay)
{
    // A citation without a quality keeps none.
    if (quay.trimmed().isEmpty())
        return {};
    bool ok = false;
    const int v = quay.trimmed().toInt(&ok);
    if (!ok || v < 0 || v > 4)
        return 1;
    return v;
}

ImportWriter::Description ImportWriter::ParseDescription(const QString& text)
{
    Description d;
    if (text.startsWith(QLatin1Char('<'))) {
        auto between = [&](const char* tag) {
            const QString open = QStringLiteral("<%1>").arg(QLatin1String(tag));
            const QString close = QStringLiteral("</%1>").arg(QLatin1String(tag));
            const qsizetype a = text.indexOf(open);
            if (a < 0)
                return QString();
            const qsizetype b = text.indexOf(close, a + open.size());
            return b < 0 ? QString() : text.mid(a + open.size(), b - a - open.size());
        };
        d.hair = between("HAIR");
        d.eyes = between("EYES");
        d.height = between("HEIGHT");
        d.weight = between("WEIGHT");
        d.description = between("DESCRIPTION");
        d.bloodGroup = between("BLOODGRP");
        return d;
    }
    QStringList other; // items of no known key: the description itself
    for (const QString& item : text.split(QLatin1Char(','))) {
        const QString t = item.trimmed();
        if (t.isEmpty())
            continue;
        const QString first = firstWord(t);
        const QString key = first.toUpper();
        const QString value = first.size() == t.size() ? t : trimBlanks(t.mid(t.indexOf(first) + first.size()));
        if (key == QLatin1String("HAIR"))
            d.hair = value;
        else if (key == QLatin1String("EYES"))
            d.eyes = value;
        else if (key == QLatin1String("HEIGHT"))
            d.height = value;
        else if (key == QLatin1String("WEIGHT"))
            d.weight = value;
        else if (key == QLatin1String("DESCRIPTION"))
            d.description = value;
        else
            other << t;
    }
    if (!other.isEmpty() && d.description.isEmpty())
        d.description = d.hair.isEmpty() && d.eyes.isEmpty() && d.height.isEmpty() && d.weight.isEmpty()
                            ? text.trimmed()
                            : other.join(QStringLiteral(", "));
    return d;
}

std::optional<double> ImportWriter::gedcomCoordinate(const QString& text)
{
    QString t = text.trimmed();
    if (t.isEmpty())
        return std::nullopt;
    double sign = 1.0;
    const QChar h = t.front().toUpper();
    if (h == QLatin1Char('N') || h == QLatin1Char('E')) {
        t.remove(0, 1);
    } else if (h == QLatin1Char('S') || h == QLatin1Char('W')) {
        sign = -1.0;
        t.remove(0, 1);
    }
    bool ok = false;
    const double v = t.trimmed().toDouble(&ok); // C locale: "." is the decimal point
    if (!ok)
        return std::nullopt;
    return sign * v;
}

QString ImportWriter::displayName(const QString& sex, const NameParts& p, const QString& fileText)
{
    if (!fileText.isEmpty())
        return fileText;
    std::optional<DisplayNameTemplate>& t = nameTemplates_[sex == QLatin1String("M") ? 0 : sex == QLatin1String("F") ? 1 : 2];
    if (!t)
        t = loadNameTemplate(db(), sex);
    // The parts by their codes, as personNameParts() names them; the alias
    // is not one of them.
    const std::pair<QLatin1String, const QString*> parts[] = {
        {QLatin1String("SURN"), &p.surname}, {QLatin1String("GIVN"), &p.given},
        {QLatin1String("MIDN"), &p.middle},  {QLatin1String("MAR_SURN"), &p.second},
        {QLatin1String("NPFX"), &p.prefix},  {QLatin1String("NICK"), &p.nick},
        {QLatin1String("SPFX"), &p.surnamePrefix}, {QLatin1String("NSFX"), &p.suffix}};
    return BuildDisplayName(
        t->items,
        [&parts](const QString& code) {
            for (const auto& [name, value] : parts)
                if (code == name)
                    return *value;
            return QString();
        },
        t->mode);
}

// ---------------------------------------------------------------- plumbing

ImportWriter::ImportWriter(db::Connection& conn, GedcomModel& model, const WriterOptions& options,
                           std::vector<ImportNote>& notes)
    : conn_(conn), m_(model), o_(options), notes_(notes)
{
    producer_ = m_.Header.Sour.trimmed().toUpper();
    // One time for the whole run, in the form of the now() function; digits
    // and separators only, so it can stand in the SQL text.
    nowLiteral_ = QLatin1Char('\'') + QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))
                  + QLatin1Char('\'');
    gedFolder_ = QFileInfo(o_.gedcomPath).absolutePath();
}

ImportWriter::~ImportWriter() = default;

namespace {

// The same text: compared where a look-up by a text's address found one.
bool sameText(const QString& a, const QString& b)
{
    return a.size() == b.size() && std::memcmp(a.constData(), b.constData(), size_t(a.size()) * sizeof(QChar)) == 0;
}

} // namespace

db::Statement& ImportWriter::st(const QString& sql)
{
    lane_.wait();
    return statementFor(sql);
}

db::Statement& ImportWriter::statementFor(const QString& sql)
{
    const auto fast = byAddress_.constFind(sql.constData());
    if (fast != byAddress_.constEnd() && sameText(fast->first, sql)) {
        db::Statement& s = *fast->second;
        s.reset();
        return s;
    }
    auto it = statements_.find(sql);
    if (it == statements_.end())
        it = statements_.insert(sql, std::make_shared<db::Statement>(conn_, QString(sql).replace(QLatin1String("now()"), nowLiteral_)));
    byAddress_.insert(sql.constData(), {sql, *it});
    db::Statement& s = **it;
    s.reset();
    return s;
}

qint64 ImportWriter::insert(const QString& sql, std::initializer_list<QVariant> values)
{
    db::Statement& s = st(sql);
    int i = 1;
    for (const QVariant& v : values)
        s.bind(i++, v);
    s.execute();
    return db().lastInsertId();
}

void ImportWriter::exec(const QString& sql, std::initializer_list<QVariant> values)
{
    db::Statement& s = st(sql);
    int i = 1;
    for (const QVariant& v : values)
        s.bind(i++, v);
    s.execute();
}

void ImportWriter::loadCaches()
{
    {
        db::Statement s(db(), QStringLiteral("SELECT PLACE_ID, GOOGLE_NAME FROM PLACE ORDER BY PLACE_ID DESC"));
        while (s.step())
            if (!s.isNull(1) && !s.text(1).isEmpty())
                placeByName_.insert(s.text(1).toUpper(), s.int64(0));
    }
    {
        db::Statement s(db(), QStringLiteral("SELECT EVEN_TYPE_ID, GED_CODE, EVEN_TYPE_NAME FROM EVEN_TYPE ORDER BY EVEN_TYPE_ID DESC"));
        while (s.step()) {
            const int id = static_cast<int>(s.int64(0));
            if (!s.text(1).isEmpty())
                typeByCode_.insert(s.text(1).toUpper(), id);
            typeByName_.insert(s.text(2).toUpper(), id);
        }
    }
    {
        db::Statement s(db(), QStringLiteral("SELECT EVEN_TYPE_MEM_ID, EVEN_TYPE_ID, STATUS FROM EVEN_TYPE_MEM ORDER BY EVEN_TYPE_MEM_ID DESC"));
        while (s.step())
            if (s.int64(2) >= 1 && s.int64(2) <= 7)
                roleByTypeStatus_.insert(s.int64(1) * 8 + s.int64(2), static_cast<int>(s.int64(0)));
    }
    {
        db::Statement s(db(), QStringLiteral("SELECT FACT_TYPE_ID, FACT_TYPE_CODE, FACT_TYPE_NAME, COLUMN_NAME, COLUMN_TYPE, "
                                           "COLUMN_SIZE, SHOW_IN_TBL FROM FACT_TYPE ORDER BY FACT_TYPE_ID DESC"));
        while (s.step()) {
            FactType f;
            f.id = static_cast<int>(s.int64(0));
            f.column = s.text(3);
            f.type = s.text(4);
            f.size = static_cast<int>(s.int64(5));
            f.showInTable = s.int64(6) != 0;
            if (!s.text(1).isEmpty())
                factByCode_.insert(s.text(1).toUpper(), f);
            if (!s.text(2).isEmpty())
                factByName_.insert(s.text(2).toUpper(), f);
        }
    }
    {
        db::Statement s(db(), QStringLiteral("SELECT EVEN_TYPE_FIELD_ID, EVEN_TYPE_ID, UPPER(GED_CODE) FROM EVEN_TYPE_FIELD "
                                           "WHERE GED_CODE IN ('CAUS', 'AGNC', 'caus', 'agnc') ORDER BY EVEN_TYPE_FIELD_ID DESC"));
        while (s.step())
            fieldByTypeCode_.insert(fieldKey(s.int64(1), s.text(2) == QLatin1String("AGNC") ? "AGNC" : "CAUS"),
                                    static_cast<int>(s.int64(0)));
    }
    for (const QString& col : db().columns(QStringLiteral("PERS")))
        persColumns_.insert(col.toUpper());
}

namespace {

struct HistoryTable {
    const char* table;
    const char* key;
    const char* history;
};
constexpr HistoryTable kHistoryTables[] = {
    {"PERS", "PERS_ID", "PERS_HIST"}, {"PERS_EVEN", "PERS_EVEN_ID", "PERS_EVEN_HIST"}, {"PERS_FACT", "PERS_FACT_ID", "PERS_FACT_HIST"}};

// The statements of each history table: its rows after a key, the last key.
const std::array<std::pair<QString, QString>, 3>& historySql()
{
    static const std::array<std::pair<QString, QString>, 3> sql = [] {
        std::array<std::pair<QString, QString>, 3> out;
        for (size_t i = 0; i < out.size(); ++i) {
            const HistoryTable& t = kHistoryTables[i];
            const QString key = QString::fromLatin1(t.key);
            const QString table = QString::fromLatin1(t.table);
            out[i].first = QStringLiteral("INSERT INTO %1 (%2, ACTION_ID, ACTION_DATE) SELECT %2, 0, now() FROM %3 WHERE %2 > ? "
                                          "ORDER BY %2")
                               .arg(QString::fromLatin1(t.history), key, table);
            out[i].second = QStringLiteral("SELECT COALESCE(MAX(%1), 0) FROM %2").arg(key, table);
        }
        return out;
    }();
    return sql;
}

} // namespace

ImportWriter::PendingRow ImportWriter::insertLater(const QString& sql, std::initializer_list<db::BoundValue> values)
{
    size_t table = 0;
    const auto known = pendingBySql_.constFind(sql.constData());
    if (known != pendingBySql_.constEnd() && sameText(pending_[known.value()].one, sql)) {
        table = known.value();
    } else {
        const auto byText = pendingByText_.constFind(sql);
        if (byText != pendingByText_.constEnd()) {
            table = byText.value();
        } else {
            PendingRows rows;
            rows.one = sql;
            rows.columns = static_cast<int>(values.size());
            const QString tuple = sql.mid(sql.lastIndexOf(QLatin1String("VALUES ")) + 7);
            for (const size_t count : {100, 64, 32, 16, 8, 4, 2}) {
                QString many = sql;
                for (size_t i = 1; i < count; ++i)
                    many += QStringLiteral(", ") + tuple;
                rows.many.emplace_back(count, std::move(many));
            }
            pending_.push_back(std::move(rows));
            table = pending_.size() - 1;
            pendingByText_.insert(sql, table);
        }
        // The table's own text (a literal's) is found by its address from
        // now on; a text made afresh for each row is not kept by it.
        if (pending_[table].one.constData() == sql.constData())
            pendingBySql_.insert(sql.constData(), table);
    }
    std::vector<db::BoundValue>& v = pending_[table].values;
    const PendingRow row{table, v.size()};
    v.insert(v.end(), values.begin(), values.end());
    return row;
}

qint64 ImportWriter::firstFreeKey(const char* table, const char* key)
{
    return db().scalar(QStringLiteral("SELECT MAX(COALESCE((SELECT seq FROM sqlite_sequence WHERE name = '%1'), 0), "
                                    "COALESCE((SELECT MAX(%2) FROM %1), 0)) + 1")
                         .arg(QLatin1String(table), QLatin1String(key)))
        .toLongLong();
}

qint64 ImportWriter::newKey(Key table)
{
    qint64& next = nextKey_[static_cast<size_t>(table)];
    if (next == 0) {
        static const char* const kTables[][2] = {
            {"DATES", "DATE_ID"}, {"PERS", "PERS_ID"}, {"PERS_EVEN", "PERS_EVEN_ID"}, {"FAM", "FAM_ID"}};
        const auto& [name, key] = kTables[static_cast<size_t>(table)];
        next = firstFreeKey(name, key);
    }
    return next++;
}

std::vector<ImportWriter::PendingRows> ImportWriter::takePending()
{
    std::vector<PendingRows> out;
    for (PendingRows& rows : pending_) {
        if (rows.values.empty())
            continue;
        PendingRows taken;
        taken.one = rows.one;
        taken.many = rows.many;
        taken.columns = rows.columns;
        taken.values.swap(rows.values);
        // The next batch's rows are about as many: room for them at once.
        rows.values.reserve(taken.values.size());
        out.push_back(std::move(taken));
    }
    pendingFamilies_.clear();
    return out;
}

namespace {

// The rows' values are bound where they lie and let go before they are freed.
void writeRowsWith(db::Statement& s, const db::BoundValue* values, size_t count)
{
    const auto unbind = qScopeGuard([&s] { s.clearBindings(); });
    for (size_t i = 0; i < count; ++i)
        s.bindBorrowed(static_cast<int>(i) + 1, values[i]);
    s.execute();
}

} // namespace

void ImportWriter::writeRows(std::vector<PendingRows>& tables)
{
    for (PendingRows& rows : tables) {
        const auto columns = static_cast<size_t>(rows.columns);
        const size_t count = columns > 0 ? rows.values.size() / columns : 0;
        size_t next = 0;
        for (const auto& [many, sql] : rows.many)
            for (; count - next >= many; next += many)
                writeRowsWith(statementFor(sql), &rows.values[next * columns], many * columns);
        for (; next < count; ++next)
            writeRowsWith(statementFor(rows.one), &rows.values[next * columns], columns);
        rows.values.clear();
    }
}

void ImportWriter::writePending()
{
    std::vector<PendingRows> tables = takePending();
    lane_.wait();
    writeRows(tables);
}

void ImportWriter::dropPending()
{
    for (PendingRows& rows : pending_)
        rows.values.clear();
    pendingFamilies_.clear();
}

void ImportWriter::writeHistory()
{
    for (size_t i = 0; i < historyDone_.size(); ++i) {
        db::Statement& last = statementFor(historySql()[i].second);
        const qint64 key = last.step() ? last.int64(0) : 0;
        last.reset();
        if (key <= historyDone_[i])
            continue;
        db::Statement& copy = statementFor(historySql()[i].first);
        copy.bind(1, historyDone_[i]);
        copy.execute();
        historyDone_[i] = key;
    }
}

void ImportWriter::tick()
{
    if (o_.checkCancel)
        o_.checkCancel();
    ++counter_;
    if (o_.progress)
        o_.progress(counter_, total_);
}

void ImportWriter::listFailure(int line, const QString& tag, const QString& xref, const QString& why)
{
    notes_.push_back({line, text::Format(GetUIString(sImportRecordFailed), {line, tag, xref, why})});
}

void ImportWriter::dropRecordFiles()
{
    for (const QString& f : recordFiles_)
        QFile::remove(f);
    recordFiles_.clear();
    recordMoves_.clear();
}

void ImportWriter::guarded(const QString& tag, const RecordBase& rec, const std::function<void()>& write)
{
    tick();
    // The lane's batches are in (or the run starts again) before this record's state is taken.
    lane_.wait();
    undo_.clear();
    recordFiles_.clear();
    recordMoves_.clear();
    const auto historyBefore = historyDone_;
    const auto keysBefore = nextKey_;
    dropPending();
    db::Transaction sp(db());
    try {
        write();
        writePending();
        writeHistory();
        sp.commit();
        copied_ += recordFiles_;
        moves_ += recordMoves_;
    } catch (const Cancelled&) {
        // The whole run goes; this record's files with it.
        dropRecordFiles();
        throw;
    } catch (const WrittenTooEarly&) {
        // The run starts again: no record of it is lost.
        dropRecordFiles();
        throw;
    } catch (const std::exception& e) {
        sp.rollback();
        dropPending();
        nextKey_ = keysBefore;
        historyDone_ = historyBefore;
        for (auto it = undo_.rbegin(); it != undo_.rend(); ++it)
            (*it)();
        for (const QString& f : recordFiles_)
            QFile::remove(f);
        listFailure(rec.line, tag, rec.Xref, messageOf(e));
    }
    undo_.clear();
    recordFiles_.clear();
    recordMoves_.clear();
}

void ImportWriter::finishBatchOnLane()
{
    std::vector<PendingRows> tables = takePending();
    // One batch on the lane at a time: the rows waiting stay one batch's.
    lane_.wait();
    lane_.post([this, tables = std::move(tables)]() mutable {
        try {
            writeRows(tables);
            writeHistory();
            conn_.commitTrans();
        } catch (const std::exception& e) {
            conn_.rollbackTrans();
            throw WrittenTooEarly(messageOf(e));
        }
    });
}

void ImportWriter::writeBatched(const QString& tag, int count, const std::function<RecordBase&(int)>& record,
                                const std::function<void(int)>& write, const std::function<void(int)>& written)
{
    for (int start = 0; start < count; start += kBatch) {
        const int end = std::min(count, start + kBatch);
        const int counterAtStart = counter_;
        const size_t notesAtStart = notes_.size();
        undo_.clear();
        recordFiles_.clear();
        recordMoves_.clear();
        const bool lane = pipelined();
        // On the lane the history is written by the lane's jobs: after a wait
        // it is the one before this batch.
        const auto historyBefore = lane ? decltype(historyDone_){} : historyDone_;
        const auto keysBefore = nextKey_;
        bool failed = false;
        {
            dropPending();
            std::optional<db::Transaction> sp;
            if (lane)
                lane_.post([this] {
                    try {
                        conn_.beginTrans();
                    } catch (const std::exception& e) {
                        throw WrittenTooEarly(messageOf(e));
                    }
                });
            else
                sp.emplace(db());
            try {
                for (int i = start; i < end; ++i) {
                    tick();
                    write(i);
                }
                if (lane) {
                    finishBatchOnLane();
                } else {
                    writePending();
                    writeHistory();
                    sp->commit();
                }
                copied_ += recordFiles_;
                moves_ += recordMoves_;
            } catch (const Cancelled&) {
                dropRecordFiles();
                throw;
            } catch (const WrittenTooEarly&) {
                dropRecordFiles();
                throw;
            } catch (const std::exception&) {
                if (lane) {
                    try {
                        lane_.wait();
                    } catch (const WrittenTooEarly&) {
                        // An earlier batch failed on the lane: the run starts again.
                        dropRecordFiles();
                        throw;
                    }
                    conn_.rollbackTrans();
                } else {
                    sp->rollback();
                }
                dropPending();
                failed = true;
            }
        }
        if (!failed) {
            undo_.clear();
            recordFiles_.clear();
            recordMoves_.clear();
            if (written)
                for (int i = start; i < end; ++i)
                    written(i);
            continue;
        }
        // Back to the state before the batch, then one record at a time.
        if (!lane)
            historyDone_ = historyBefore;
        nextKey_ = keysBefore;
        for (auto it = undo_.rbegin(); it != undo_.rend(); ++it)
            (*it)();
        for (const QString& f : recordFiles_)
            QFile::remove(f);
        undo_.clear();
        recordFiles_.clear();
        recordMoves_.clear();
        notes_.resize(notesAtStart);
        counter_ = counterAtStart;
        for (int i = start; i < end; ++i)
            record(i).DbId = 0;
        for (int i = start; i < end; ++i) {
            guarded(tag, record(i), [&] { write(i); });
            if (written)
                written(i);
        }
    }
}

QString ImportWriter::resolveNote(const QString& text, int noteIndex) const
{
    if (!text.isEmpty())
        return text;
    if (noteIndex >= 0 && noteIndex < m_.NoteList.size())
        return m_.NoteList.items[static_cast<size_t>(noteIndex)].Text;
    return {};
}

QString ImportWriter::joinedNotes(const std::vector<TNoteStr>& notes) const
{
    QString out;
    for (const TNoteStr& n : notes) {
        const QString t = resolveNote(n.Text, n.NoteIndex);
        if (t.isEmpty())
            continue;
        if (!out.isEmpty())
            out += QLatin1Char(' ');
        out += t;
    }
    return out.trimmed();
}

QVariant ImportWriter::dateId(const QString& text, TDateStruct* parsed, int line)
{
    if (text.isEmpty())
        return {};
    auto cached = dateByText_.find(text.constData());
    if (cached == dateByText_.end()) {
        bool kept = false;
        cached = dateByText_
                     .emplace(text.constData(), ParsedDate{text, parseGedcomDate(text, o_.dateFormat, o_.julianMode, o_.words, &kept)})
                     .first;
        cached->second.keptAsText = kept;
    }
    const TDateStruct& d = cached->second.value;
    if (cached->second.keptAsText) {
        KeptDate& k = keptDates_[d.DATE_STR];
        if (k.count++ == 0)
            keptDateOrder_ << d.DATE_STR;
        if (k.line == 0)
            k.line = line;
    }
    if (parsed)
        *parsed = d;
    const qint64 id = newKey(Key::Dates);
    insertLater(QStringLiteral("INSERT INTO DATES (DATE_ID, STYLE_ID, TYPE_ID, TYPE_D1, D1, M1, Y1, TYPE_D2, D2, M2, Y2, "
                               "DATE_STR) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                {id, d.STYLE_ID, d.TYPE_ID, d.TYPE_D1, d.D1, d.M1, d.Y1, d.TYPE_D2, d.D2, d.M2, d.Y2, d.DATE_STR});
    return id;
}

void ImportWriter::listDatesKeptAsText()
{
    // In the file's order.
    std::stable_sort(keptDateOrder_.begin(), keptDateOrder_.end(),
                     [this](const QString& a, const QString& b) { return keptDates_[a].line < keptDates_[b].line; });
    for (const QString& text : std::as_const(keptDateOrder_)) {
        const KeptDate& k = keptDates_[text];
        notes_.push_back({k.line, k.count == 1 ? text::Format(GetUIString(sImportDateKeptAsText), {k.line, text})
                                               : text::Format(countedText(sImportDateKeptAsTextMany, k.count), {k.line, text, k.count})});
    }
    keptDates_.clear();
    keptDateOrder_.clear();
}

QVariant ImportWriter::sourId(int index) const
{
    if (sourKeyBase_ > 0)
        return index >= 0 ? QVariant(sourKeyBase_ + index) : QVariant();
    if (index < 0 || index >= m_.SourList.size())
        return {};
    const qint64 id = m_.SourList.items[static_cast<size_t>(index)].DbId;
    return id > 0 ? QVariant(id) : QVariant();
}

qint64 ImportWriter::objeDocId(int index) const
{
    if (index < 0 || index >= m_.ObjeList.size())
        return -1;
    const qint64 id = m_.ObjeList.items[static_cast<size_t>(index)].DbId;
    return id > 0 ? id : -1;
}

qint64 ImportWriter::indiPersId(int index) const
{
    if (index < 0 || index >= m_.IndiList.size())
        return -1;
    const qint64 id = m_.IndiList.items[static_cast<size_t>(index)].DbId;
    return id > 0 ? id : -1;
}

QString ImportWriter::citationText(const TSourceCitation& c)
{
    // The quoted text ("DATA/TEXT" or a "TEXT" of its own); a source
    // described in place instead of a record says what it is.
    return c.DataText.isEmpty() ? c.SourText : c.DataText;
}

void ImportWriter::citationRow(const QString& table, const QString& eventCol, qint64 owner, const TSourceCitation& c,
                               const QString& sourText, const QString& notes, bool ofMainName)
{
    const QVariant sour = sourId(c.SourIndex);
    if (c.SourIndex < 0 || sour.isNull())
        return;
    const QString kept = c.Extra.isEmpty() ? notes : notes.isEmpty() ? c.Extra : notes + QLatin1Char('\n') + c.Extra;
    // Table and column names come from the fixed calls below only.
    static const QHash<QString, QString> ownerColumn = {
        {QStringLiteral("PERS_SOUR"), QStringLiteral("PERS_ID")},
        {QStringLiteral("FAM_SOUR"), QStringLiteral("FAM_ID")},
        {QStringLiteral("PERS_EVEN_SOUR"), QStringLiteral("PERS_EVEN_ID")},
        {QStringLiteral("PERS_FACT_SOUR"), QStringLiteral("PERS_FACT_ID")},
        {QStringLiteral("DOC_SOUR"), QStringLiteral("DOC_ID")}};
    // A person's citations say which are of its main name.
    const bool person = table == QLatin1String("PERS_SOUR");
    const QString sql = QStringLiteral("INSERT INTO %1 (%2, SOUR_ID, %3, ROLE_ID, PAGE, SOUR_DATE, SOUR_TEXT, NOTES, QUAY%4) "
                                       "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?%5)")
                            .arg(table, ownerColumn.value(table), eventCol, person ? QStringLiteral(", NAME_CITED") : QString(),
                                 person ? QStringLiteral(", ?") : QString());
    const QVariant date = dateId(c.DataDate, nullptr, c.DataDateLine);
    auto textOrNull = [](const QString& t) { return t.isEmpty() ? QVariant() : QVariant(t); };
    if (table == QLatin1String("DOC_SOUR"))
        exec(sql, {owner, sour, textOrNull(c.Even), textOrNull(c.Role), c.Page, date, sourText, kept, QuayText(c.Quay)});
    else if (person)
        insertLater(sql, {owner, sour, textOrNull(c.Even), textOrNull(c.Role), c.Page, date, sourText, kept, QuayText(c.Quay),
                          ofMainName ? QVariant(1) : QVariant()});
    else
        insertLater(sql, {owner, sour, textOrNull(c.Even), textOrNull(c.Role), c.Page, date, sourText, kept, QuayText(c.Quay)});
}

// ---------------------------------------------------------------- driver

void ImportWriter::WriteToDatabase()
{
    try {
        writeAll();
        // What the lane has left is in before the caller goes on.
        lane_.wait();
    } catch (...) {
        // The caller rolls back on this connection: the lane leaves it first.
        lane_.settle();
        throw;
    }
}

void ImportWriter::writeAll()
{
    loadCaches();
    writeHeaderPlaces();
    for (size_t i = 0; i < historyDone_.size(); ++i) {
        db::Statement& last = st(historySql()[i].second);
        historyDone_[i] = last.step() ? last.int64(0) : 0;
        last.reset();
    }
    counter_ = 0;
    if (o_.takePersons) {
        // The persons first, as the file is parsed; the records they point
        // at are written after them, with the keys they would have had
        // before them.
        const auto notesAtStart = static_cast<std::ptrdiff_t>(notes_.size());
        sourKeyBase_ = firstFreeKey("SOUR", "SOUR_ID");
        writeIndividuals();
        lane_.wait();
        // The file is parsed whole now. Rows written before notes and media
        // records would have been written before the persons: none may be
        // there, nor another header naming another producer.
        if (!m_.NoteList.items.empty() || !m_.ObjeList.items.empty()
            || producer_ != m_.Header.Sour.trimmed().toUpper())
            throw WrittenTooEarly(QStringLiteral("NOTE/OBJE/HEAD"));
        total_ = counter_ + m_.RepoList.size() + m_.SourList.size() + m_.FamList.size();
        const auto personNotes = static_cast<std::ptrdiff_t>(notes_.size());
        writeRepositories();
        writeSources();
        for (size_t i = 0; i < m_.SourList.items.size(); ++i)
            if (m_.SourList.items[i].DbId != sourKeyBase_ + static_cast<qint64>(i))
                throw WrittenTooEarly(m_.SourList.items[i].Xref);
        sourKeyBase_ = 0;
        // Listed in the order records are written without a parallel parse.
        std::rotate(notes_.begin() + notesAtStart, notes_.begin() + personNotes, notes_.end());
    } else {
        total_ = m_.RepoList.size() + m_.ObjeList.size() + m_.SourList.size() + m_.IndiList.size() + m_.FamList.size();
        writeRepositories();
        writeSources();
        writeMediaObjects();
        writeIndividuals();
    }
    writeFamilies();
    writeSubmitter();
    writePending();
    writeHeldLines();
    listDatesKeptAsText();
}

std::shared_ptr<void> ImportWriter::takeLookups()
{
    struct Lookups {
        std::unordered_map<const QChar*, ParsedDate> dates;
        QHash<qint64, qint64> births, adoptions;
        QHash<QString, qint64> couples;
        QSet<QString> oneSided;
    };
    auto out = std::make_shared<Lookups>();
    out->dates.swap(dateByText_);
    out->births.swap(birthEvent_);
    out->adoptions.swap(adoptionEvent_);
    out->couples.swap(familyOfCouple_);
    out->oneSided.swap(oneSidedCouples_);
    return out;
}

// ---------------------------------------------------------------- reference records

void ImportWriter::writeRepositories()
{
    for (TRepo& r : m_.RepoList.items) {
        guarded(QStringLiteral("REPO"), r, [&] {
            QString address = r.Addr;
            if (!r.Adr1.isEmpty())
                address += QLatin1Char(' ') + r.Adr1;
            if (!r.Adr2.isEmpty())
                address += QLatin1Char(' ') + r.Adr2;
            const qint64 id = insert(
                QStringLiteral("INSERT INTO REPO (REPO_NAME, ADDRESS, CITY, STATE, POST, COUNTRY, PHONE1, PHONE2, PHONE3, NOTES, "
                               "CREATE_DATE, MODIFY_DATE) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, now(), ?)"),
                {r.Name, address.trimmed(), r.City, r.Stae, r.Post, r.Ctry, r.Phon[0], r.Phon[1], r.Phon[2], joinedNotes(r.Notes),
                 changeDate(r)});
            if (o_.afterRecordRow)
                o_.afterRecordRow(QStringLiteral("REPO"), r.Xref);
            r.DbId = id;
        });
    }
}

void ImportWriter::writeSources()
{
    for (TSour& s : m_.SourList.items) {
        guarded(QStringLiteral("SOUR"), s, [&] {
            QString notes = joinedNotes(s.Notes);
            bool marked = false;
            if (producer_ == QLatin1String("AGELONGTREE"))
                for (const TNoteStr& n : s.Notes)
                    if (n.Text.contains(QStringLiteral("Персона: ")))
                        marked = true;
            QVariant repo;
            if (s.RepoIndex >= 0) {
                const qint64 id = m_.RepoList.items[static_cast<size_t>(s.RepoIndex)].DbId;
                if (id > 0)
                    repo = id;
            }
            QString name = s.Titl.isEmpty() ? s.Abbr : s.Titl;
            if (name.size() >= 256) {
                notes = QString(name + QLatin1Char(' ') + notes).trimmed();
                name.truncate(254);
            }
            // Our own files name the source's media type, and a story told
            // in a note is a story; another program's file says no kind of
            // ours, and none is made up for it (a card or an export would
            // name it).
            const QVariant media = producer_ == QLatin1String("KINLOOM") ? QVariant(s.Medi)
                                   : marked                               ? QVariant(QStringLiteral("2"))
                                                                          : QVariant(QMetaType::fromType<QString>());
            const qint64 id = insert(QStringLiteral("INSERT INTO SOUR (SOUR_NAME, NOTES, REPO_ID, AGNC, CALL_NUMBER, MEDIA_TYPE, "
                                                    "ABBR, AUTH, PUBL, CREATE_DATE, MODIFY_DATE, LINK) VALUES (?, ?, ?, ?, ?, ?, ?, "
                                                    "?, ?, now(), ?, ?)"),
                                     {name, notes, repo, s.Agnc, s.Caln, media, s.Abbr, s.Auth, s.Publ, changeDate(s), s.Link});
            exec(QStringLiteral("INSERT INTO SOUR_HIST (SOUR_ID, ACTION_ID, ACTION_DATE) VALUES (?, 0, now())"), {id});
            if (o_.afterRecordRow)
                o_.afterRecordRow(QStringLiteral("SOUR"), s.Xref);
            s.DbId = id;
        });
    }
}

void ImportWriter::writeMediaObjects()
{
    for (TObje& ob : m_.ObjeList.items) {
        guarded(QStringLiteral("OBJE"), ob, [&] {
            QString notes = joinedNotes(ob.Notes);
            if (!ob.Transcript.trimmed().isEmpty())
                notes = notes.isEmpty() ? ob.Transcript : notes + QLatin1Char('\n') + ob.Transcript;
            bool refused = false;
            const QString file = resolveFile(ob.File, ob.FileLine > 0 ? ob.FileLine : ob.line, &refused);
            const Copy copy = file.isEmpty() ? Copy() : copyToDocuments(file);
            const qint64 id = insertDoc(copy, ob.Titl, notes, refused ? ob.File.trimmed() : QString(), ob.File, ob.Form, ob.Chan);
            if (o_.afterRecordRow)
                o_.afterRecordRow(QStringLiteral("OBJE"), ob.Xref);
            if (!copy.local.isEmpty())
                setThumbnail(copy.local, id, ob.line);
            for (const TSourceCitation& cit : ob.Citations)
                citationRow(QStringLiteral("DOC_SOUR"), QStringLiteral("EVENT_TYPE_ID"), id, cit, citationText(cit), cit.NoteText);
            ob.DbId = id;
        });
    }
}

void ImportWriter::writeSubmitter()
{
    const TSubmitter& s = m_.Submitter;
    if (s.Xref.isEmpty())
        return;
    const QVariant existing = db().scalar(QStringLiteral("SELECT SUBM_ID FROM SUBMITTER ORDER BY SUBM_ID"));
    if (existing.isNull()) {
        exec(QStringLiteral("INSERT INTO SUBMITTER (SUBM_NAME, ADDRESS, CITY, STATE, POST, COUNTRY, PHONE1, PHONE2, PHONE3, "
                            "EMAIL, FAX, WWW, LANG) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
             {s.Name, s.Addr, s.City, s.Stae, s.Post, s.Ctry, s.Phon[0], s.Phon[1], s.Phon[2], s.Email, s.Fax, s.Www, s.Lang});
    } else {
        exec(QStringLiteral("UPDATE SUBMITTER SET SUBM_NAME = ?, ADDRESS = ?, CITY = ?, STATE = ?, POST = ?, COUNTRY = ?, "
                            "PHONE1 = ?, PHONE2 = ?, PHONE3 = ?, EMAIL = ?, FAX = ?, WWW = ?, LANG = ? WHERE SUBM_ID = ?"),
             {s.Name, s.Addr, s.City, s.Stae, s.Post, s.Ctry, s.Phon[0], s.Phon[1], s.Phon[2], s.Email, s.Fax, s.Www, s.Lang,
              existing});
    }
}

} // namespace kl::gedcom
