#include "editors/search/SearchKinds.h"

#include "editors/search/SearchLists.h"

#include "common/strings/UIStrings.h"
#include "common/report/ShowTrace.h"
#include "database/TdmMain.h"
#include "editors/EditorServices.h"
#include "editors/ReferenceRecords.h"
#include "editors/search/PersonFilters.h"
#include "editors/search/PictureCellItem.h"
#include "platform/db/Connection.h"
#include "platform/db/Statement.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/SpinEditItem.h"
#include "platform/ui/WaitCursor.h"

#include <QApplication>

#include <sqlite3.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>

namespace kl {

namespace {

// The upper-cased UTF-8 of a text, as UCASE gives it. ASCII and the Russian
// and Ukrainian letters of the two-byte rows D0 and D1 (one-to-one mappings)
// are turned byte by byte; any other text takes the detour through QString.
// Upper-cases `n` bytes of UTF-8 where they stand; false, with the text
// partly changed, when a letter needs the detour through QString.
bool upperInPlace(char* s, size_t n)
{
    for (size_t i = 0; i < n; ++i) {
        const auto c = static_cast<unsigned char>(s[i]);
        if (c < 0x80) {
            if (c >= 'a' && c <= 'z')
                s[i] = static_cast<char>(c - 'a' + 'A');
            continue;
        }
        const auto next = i + 1 < n ? static_cast<unsigned char>(s[i + 1]) : 0;
        if (c == 0xD0 && next >= 0x80 && next <= 0xBF) { // U+0400..U+043F
            if (next >= 0xB0)
                s[i + 1] = static_cast<char>(next - 0x20); // а..п
            ++i;
            continue;
        }
        if (c == 0xD1 && next >= 0x80 && next <= 0x9F) { // U+0440..U+045F
            s[i] = static_cast<char>(0xD0);
            s[i + 1] = static_cast<char>(next <= 0x8F ? next + 0x20 : next - 0x10); // р..я, ѐ..џ
            ++i;
            continue;
        }
        return false;
    }
    return true;
}

void upperUtf8(const char* text, int length, std::string& out)
{
    out.assign(text, static_cast<size_t>(length));
    if (upperInPlace(out.data(), out.size()))
        return;
    const QByteArray upper = QString::fromUtf8(text, length).toUpper().toUtf8();
    out.assign(upper.constData(), static_cast<size_t>(upper.size()));
}

// Texts kept one after the other in blocks that never move: growing never
// copies what is held, and only the memory the texts need is touched.
class TextStore {
public:
    // Room for `n` bytes, valid as long as the store.
    char* take(size_t n)
    {
        if (blocks_.empty() || n > kBlock - used_) {
            blocks_.push_back(std::make_unique_for_overwrite<char[]>(std::max(n, kBlock)));
            used_ = 0;
        }
        char* at = blocks_.back().get() + used_;
        used_ += n;
        return at;
    }

private:
    static constexpr size_t kBlock = size_t(1) << 18;
    std::vector<std::unique_ptr<char[]>> blocks_;
    size_t used_ = kBlock;
};

} // namespace

const QString& personsSelect()
{
    static const QString sql = QStringLiteral(
        "SELECT P.PERS_ID, P.SEX, P.DISPLAY_NAME, P.IS_LIFE, P.DEAD_DATE_ID, P.NOTES, D.TYPE_ID, D.Y1, D.Y2, "
        "D.DATE_STR, DN.DYNASTY_NAME FROM (PERS AS P LEFT OUTER JOIN DATES AS D ON P.BIRTH_DATE_ID = D.DATE_ID) "
        "LEFT OUTER JOIN DYNASTY AS DN ON P.DYNASTY_ID = DN.DYNASTY_ID");
    return sql;
}

QString personsSql(db::Connection& project, const TPersParam& param, bool, db::Params& params)
{
    const QString sex = personRoleSex(project, param);
    QString sql = personsSelect();
    if (!sex.isEmpty()) {
        sql += QStringLiteral(" WHERE UCASE(P.SEX) = ?");
        params.emplace_back(QString(), sex);
    }
    // Upper-cased once per row: far cheaper on a large project than the collation's compare per pair.
    return sql + QStringLiteral(" ORDER BY UCASE(P.DISPLAY_NAME), P.PERS_ID");
}

// The persons' keys in the order of personsSql: the upper-cased name as bytes
// (as SQLite compares the UCASE texts; no name first), then the key. Names and
// sexes come from the index on them and are compared here, which spares
// SQLite's sorter, a function call per row and every row of DATES.
//
// The index gives the names in their byte order. Where upper-casing keeps
// that order (names written in one case style, the common project), the keys
// come out in order as they are read, only persons of one name put in key
// order, and no name is kept. A name that upper-cases out of order (a
// "McDonald" after a "Mcdonald") makes a second pass that keeps every name
// and sorts.
std::vector<qint64> personKeys(db::Connection& project, const TPersParam& param)
{
    const std::string sex = personRoleSex(project, param).toStdString();
    const qint64 count = std::max<qint64>(project.scalar(QStringLiteral("SELECT COUNT(*) FROM PERS")).toLongLong(), 0);
    db::Statement st(project, QStringLiteral("SELECT PERS_ID, DISPLAY_NAME, SEX FROM PERS ORDER BY DISPLAY_NAME"));
    sqlite3_stmt* h = st.handle();
    std::string upper;
    std::string sexUpper;
    auto passes = [&] {
        if (sex.empty())
            return true;
        const auto* s = reinterpret_cast<const char*>(sqlite3_column_text(h, 2));
        if (!s)
            return false;
        upperUtf8(s, sqlite3_column_bytes(h, 2), sexUpper);
        return sexUpper == sex;
    };

    std::vector<qint64> keys;
    keys.reserve(static_cast<size_t>(count));
    {
        std::string last;
        bool lastNull = true;
        bool any = false;
        size_t runStart = 0; // the first key of the persons named as the last one
        bool inOrder = true;
        while (st.step()) {
            if (!passes())
                continue;
            const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(h, 1));
            const bool isNull = text == nullptr;
            if (!isNull)
                upperUtf8(text, sqlite3_column_bytes(h, 1), upper);
            const bool same = any && isNull == lastNull && (isNull || upper == last);
            if (!same) {
                if (any && !lastNull && (isNull || upper < last)) {
                    inOrder = false;
                    break;
                }
                std::sort(keys.begin() + static_cast<std::ptrdiff_t>(runStart), keys.end());
                runStart = keys.size();
                if (!isNull)
                    last.swap(upper);
                lastNull = isNull;
                any = true;
            }
            keys.push_back(sqlite3_column_int64(h, 0));
        }
        if (inOrder) {
            std::sort(keys.begin() + static_cast<std::ptrdiff_t>(runStart), keys.end());
            return keys;
        }
    }

    keys.clear();
    st.reset();
    struct Entry {
        const char* name; // null: no name
        qint64 key;
        int length;
    };
    std::vector<Entry> entries;
    entries.reserve(static_cast<size_t>(count));
    TextStore names;
    while (st.step()) {
        if (!passes())
            continue;
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(h, 1));
        if (!text) {
            entries.push_back({nullptr, sqlite3_column_int64(h, 0), 0});
            continue;
        }
        upperUtf8(text, sqlite3_column_bytes(h, 1), upper);
        char* name = names.take(upper.size());
        std::memcpy(name, upper.data(), upper.size());
        entries.push_back({name, sqlite3_column_int64(h, 0), static_cast<int>(upper.size())});
    }
    std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
        if ((a.name == nullptr) != (b.name == nullptr))
            return a.name == nullptr;
        if (a.name) {
            const int c = std::memcmp(a.name, b.name, static_cast<size_t>(std::min(a.length, b.length)));
            if (c != 0)
                return c < 0;
            if (a.length != b.length)
                return a.length < b.length;
        }
        return a.key < b.key;
    });
    for (const Entry& e : entries)
        keys.push_back(e.key);
    return keys;
}

QString documentsSql(db::Connection&, const TPersParam& param, bool onlyPers, db::Params& params)
{
    QString sql = QStringLiteral(
        "SELECT D.DOC_ID, D.ALBUM_ID, D.DOC_NAME, D.FILE_NAME, D.FILE_EXT, A.ALBUM_NAME, D.FILE_PATH, D.NOTES, "
        "FE.DOC_TYPE_ID, DT.DOC_TYPE_NAME "
        "FROM ((DOC AS D INNER JOIN ALBUM AS A ON D.ALBUM_ID = A.ALBUM_ID) "
        "LEFT OUTER JOIN FILE_EXT AS FE ON UCASE(D.FILE_EXT) = UCASE(FE.FILE_EXT)) "
        "LEFT OUTER JOIN DOC_TYPE AS DT ON FE.DOC_TYPE_ID = DT.DOC_TYPE_ID WHERE (0 = 0)");
    if (param.ID1 >= 1 && onlyPers) {
        sql += QStringLiteral(" AND D.DOC_ID IN (SELECT DOC_ID FROM PERS_DOC WHERE PERS_ID = ?)");
        params.emplace_back(QString(), param.ID1);
    }
    if (param.Role == QLatin1String("ONLY_IMAGE"))
        sql += QStringLiteral(" AND UCASE(D.FILE_EXT) IN ('PNG', 'JPG', 'JPEG', 'BMP', 'GIF', 'TIF', 'TIFF', 'ICO', "
                              "'EMF', 'WMF')");
    return sql + QStringLiteral(" ORDER BY D.DOC_NAME COLLATE NOCASE_U, D.DOC_ID");
}

bool deleteReferenceRow(const SearchKind& kind, int id, QWidget* parent)
{
    Q_UNUSED(parent);
    db::Connection& c = dmMain->ADOConnection;
    bool used = kind.dictId > 0 && dictionaryValueInUse(kind.dictId, id);
    // A country is also in use while an award or an organisation names it.
    if (!used && kind.kind == SearchKindId::Country)
        used = c.scalar(QStringLiteral("SELECT REWARD_ID FROM REWARD WHERE COUNTRY_ID = ? LIMIT 1"), {{{}, id}}).isValid()
            || c.scalar(QStringLiteral("SELECT ORG_ID FROM ORG WHERE COUNTRY_ID = ? LIMIT 1"), {{{}, id}}).isValid();
    if (used) {
        ui::messageBox(GetUIString(LocRes::sWarnDel), GetUIString(LocRes::sWarning), static_cast<int>(ui::Button::Ok),
                       ui::Icon::Warning, ui::Button::None, QApplication::activeWindow());
        return false;
    }
    ui::WaitScope wait;
    try {
        db::Transaction t(c);
        // Table and key come from the fixed kind table.
        c.exec(QStringLiteral("DELETE FROM %1 WHERE %2 = ?").arg(kind.table, kind.keyField), {{{}, id}});
        t.commit();
    } catch (const std::exception& e) {
        ShowTrace(e);
        return false;
    }
    return true;
}

QString eventRoleSex(db::Connection& project, int eventType, int role)
{
    const QVariant status =
        project.scalar(QStringLiteral("SELECT STATUS FROM EVEN_TYPE_MEM WHERE EVEN_TYPE_MEM_ID = ?"), {{{}, role}});
    if (!status.isValid())
        return {};
    switch (status.isNull() ? -1 : status.toInt()) {
    case 0:
        // Roles of the seed whose sex the role itself implies.
        if (role == 2 || role == 60 || role == 66 || role == 141)
            return QStringLiteral("F");
        if (role == 3 || role == 59 || role == 65 || role == 140)
            return QStringLiteral("M");
        return {};
    case 2:
        return QStringLiteral("F");
    case 1:
        // The man's role of a couple event, whose other main role is the woman's.
        return project
                       .scalar(QStringLiteral("SELECT EVEN_TYPE_MEM_ID FROM EVEN_TYPE_MEM WHERE EVEN_TYPE_ID = ? AND "
                                              "STATUS = 2"),
                               {{{}, eventType}})
                       .isValid()
                   ? QStringLiteral("M")
                   : QString();
    default:
        return {};
    }
}

} // namespace kl
