#include "editors/search/SearchKinds.h"

#include "common/strings/UIStrings.h"
#include "database/TdmMain.h"

namespace kl {

namespace {

std::function<QString()> ui(LocRes key)
{
    return [key] { return GetUIString(key); };
}

std::function<QString()> fixed(const char* text)
{
    return [text] { return QString::fromUtf8(text); };
}

QString sexText(const QVariant& v)
{
    return dmMain ? dmMain->edrepSex.displayText(v) : v.toString();
}

QString yesNo(const QVariant& v)
{
    return v.toInt() != 0 ? GetUIString(LocRes::sYes) : GetUIString(LocRes::sNo);
}

// A plain list: its own SQL, no parameters.
std::function<QString(db::Connection&, const TPersParam&, bool, db::Params&)> plain(const char* sql)
{
    return [sql](db::Connection&, const TPersParam&, bool, db::Params&) { return QString::fromLatin1(sql); };
}

QString personsSql(db::Connection& project, const TPersParam& param, bool, db::Params& params)
{
    QString sex;
    if (param.Role == QLatin1String("EVENT"))
        sex = eventRoleSex(project, param.ID1, param.ID2);
    QString sql = QStringLiteral(
        "SELECT P.PERS_ID, P.SEX, P.DISPLAY_NAME, P.IS_LIFE, P.DEAD_DATE_ID, P.NOTES, D.TYPE_ID, D.Y1, D.Y2, "
        "D.DATE_STR, DN.DYNASTY_NAME FROM (PERS AS P LEFT OUTER JOIN DATES AS D ON P.BIRTH_DATE_ID = D.DATE_ID) "
        "LEFT OUTER JOIN DYNASTY AS DN ON P.DYNASTY_ID = DN.DYNASTY_ID");
    if (!sex.isEmpty()) {
        sql += QStringLiteral(" WHERE UCASE(P.SEX) = ?");
        params.emplace_back(QString(), sex);
    }
    return sql + QStringLiteral(" ORDER BY P.DISPLAY_NAME COLLATE NOCASE_U, P.PERS_ID");
}

QString documentsSql(db::Connection&, const TPersParam& param, bool onlyPers, db::Params& params)
{
    QString sql = QStringLiteral(
        "SELECT D.DOC_ID, D.DOC_NAME, D.FILE_NAME, D.FILE_EXT, A.ALBUM_NAME, D.FILE_PATH, D.NOTES "
        "FROM DOC AS D INNER JOIN ALBUM AS A ON D.ALBUM_ID = A.ALBUM_ID WHERE (0 = 0)");
    if (param.ID1 >= 1 && onlyPers) {
        sql += QStringLiteral(" AND D.DOC_ID IN (SELECT DOC_ID FROM PERS_DOC WHERE PERS_ID = ?)");
        params.emplace_back(QString(), param.ID1);
    }
    if (param.Role == QLatin1String("ONLY_IMAGE"))
        sql += QStringLiteral(" AND UCASE(D.FILE_EXT) IN ('PNG', 'JPG', 'JPEG', 'BMP', 'GIF', 'TIF', 'TIFF', 'ICO', "
                              "'EMF', 'WMF')");
    return sql + QStringLiteral(" ORDER BY D.DOC_NAME COLLATE NOCASE_U, D.DOC_ID");
}

std::vector<SearchKind> buildKinds()
{
    std::vector<SearchKind> kinds;
    {
        SearchKind k;
        k.kind = SearchKindId::EventType;
        k.listName = QStringLiteral("grdEvenTypeDBTableView1");
        k.keyField = QStringLiteral("EVEN_TYPE_ID");
        k.nameField = QStringLiteral("EVEN_TYPE_NAME");
        k.positionOnCurrent = true;
        k.columns = {{QStringLiteral("EVEN_TYPE_NAME"), ui(LocRes::sEvenTypeName), {}},
                     {QStringLiteral("EVEN_CAT_NAME"), ui(LocRes::sCategory), {}},
                     {QStringLiteral("GED_CODE"), ui(LocRes::sGedcomCode), {}},
                     {QStringLiteral("NOTES"), ui(LocRes::sNote), {}}};
        k.caption = [](const TPersParam&) { return GetUIString(LocRes::sEvenTypeSearch); };
        k.warning = fixed("Выберите тип события");
        k.sql = plain("SELECT ET.EVEN_TYPE_ID, ET.GED_CODE, ET.EVEN_TYPE_NAME, ET.EVEN_CAT_ID, EC.EVEN_CAT_NAME, "
                      "ET.NOTES, ET.IS_SHOW, ET.SYSTEM, ET.ET_COUNT FROM EVEN_TYPE AS ET LEFT OUTER JOIN EVEN_CAT AS "
                      "EC ON ET.EVEN_CAT_ID = EC.EVEN_CAT_ID ORDER BY EC.EVEN_CAT_NAME COLLATE NOCASE_U, "
                      "ET.EVEN_TYPE_NAME COLLATE NOCASE_U");
        kinds.push_back(std::move(k));
    }
    {
        SearchKind k;
        k.kind = SearchKindId::Person;
        k.listName = QStringLiteral("grdPersDBTableView1");
        k.keyField = QStringLiteral("PERS_ID");
        k.nameField = QStringLiteral("DISPLAY_NAME");
        k.multiSelectAllowed = true;
        k.columns = {{QStringLiteral("PERS_ID"), fixed("Id"), {}},
                     {QStringLiteral("DISPLAY_NAME"), ui(LocRes::sPersonName), {}},
                     {QStringLiteral("SEX"), ui(LocRes::sSex), sexText},
                     {QStringLiteral("IS_LIFE"), ui(LocRes::sAlive), yesNo},
                     {QStringLiteral("DATE_STR"), ui(LocRes::sBirthDate), {}},
                     {QStringLiteral("DYNASTY_NAME"), ui(LocRes::sDyna), {}},
                     {QStringLiteral("NOTES"), ui(LocRes::sNote), {}}};
        k.caption = [](const TPersParam&) { return GetUIString(LocRes::sSearchPers); };
        k.warning = ui(LocRes::sWarnSelectPers);
        k.sql = personsSql;
        kinds.push_back(std::move(k));
    }
    {
        SearchKind k;
        k.kind = SearchKindId::Document;
        k.listName = QStringLiteral("grdDocDBTableView1");
        k.keyField = QStringLiteral("DOC_ID");
        k.nameField = QStringLiteral("DOC_NAME");
        k.multiSelectAllowed = true;
        k.columns = {{QStringLiteral("DOC_NAME"), ui(LocRes::sDocName), {}},
                     {QStringLiteral("ALBUM_NAME"), ui(LocRes::sAlbum), {}},
                     {QStringLiteral("FILE_NAME"), ui(LocRes::sFileName), {}},
                     {QStringLiteral("FILE_EXT"), ui(LocRes::sFileExt), {}},
                     {QStringLiteral("NOTES"), ui(LocRes::sNote), {}}};
        k.caption = [](const TPersParam&) { return GetUIString(LocRes::sSearchDoc); };
        k.warning = ui(LocRes::sWarnDoc3);
        k.sql = documentsSql;
        kinds.push_back(std::move(k));
    }
    {
        SearchKind k;
        k.kind = SearchKindId::Cemetery;
        k.listName = QStringLiteral("grdCemeteryDBTableView1");
        k.keyField = QStringLiteral("CEMETERY_ID");
        k.nameField = QStringLiteral("CEMETERY_NAME");
        k.positionOnCurrent = true;
        k.columns = {{QStringLiteral("CEMETERY_NAME"), ui(LocRes::sEvenTypeName), {}},
                     {QStringLiteral("CITY_NAME"), ui(LocRes::sCity), {}},
                     {QStringLiteral("NOTES"), ui(LocRes::sNote), {}}};
        k.caption = [](const TPersParam&) { return GetUIString(LocRes::sSearchCemet); };
        k.warning = ui(LocRes::sWarnSelectCemetery);
        k.sql = plain("SELECT CEMETERY_ID, CEMETERY_NAME, CITY_NAME, NOTES FROM CEMETERY "
                      "ORDER BY CITY_NAME COLLATE NOCASE_U, CEMETERY_NAME COLLATE NOCASE_U");
        kinds.push_back(std::move(k));
    }
    {
        SearchKind k;
        k.kind = SearchKindId::Dynasty;
        k.listName = QStringLiteral("grdDynaDBTableView1");
        k.keyField = QStringLiteral("DYNASTY_ID");
        k.nameField = QStringLiteral("DYNASTY_NAME");
        k.positionOnCurrent = true;
        k.columns = {{QStringLiteral("DYNASTY_NAME"), ui(LocRes::sGenusName), {}},
                     {QStringLiteral("DYN_MEN_NAME"), ui(LocRes::sMenSurname), {}},
                     {QStringLiteral("DYN_MISS_NAME"), ui(LocRes::sWomanSurname), {}},
                     {QStringLiteral("NOTES"), ui(LocRes::sNote), {}}};
        k.caption = [](const TPersParam&) { return GetUIString(LocRes::sSearchGender); };
        k.warning = ui(LocRes::sSelectGender);
        k.sql = plain("SELECT DYNASTY_ID, DYNASTY_NAME, DYN_MEN_NAME, DYN_MISS_NAME, NOTES FROM DYNASTY "
                      "ORDER BY DYNASTY_NAME COLLATE NOCASE_U");
        kinds.push_back(std::move(k));
    }
    {
        SearchKind k;
        k.kind = SearchKindId::Source;
        k.listName = QStringLiteral("grdSourDBTableView1");
        k.keyField = QStringLiteral("SOUR_ID");
        k.nameField = QStringLiteral("SOUR_NAME");
        k.positionOnCurrent = true;
        k.columns = {{QStringLiteral("SOUR_NAME"), ui(LocRes::sSourTitle), {}},
                     {QStringLiteral("MEDIA_TYPE"), ui(LocRes::sMediaType), {}},
                     {QStringLiteral("AUTH"), ui(LocRes::sAuthor), {}},
                     {QStringLiteral("ABBR"), ui(LocRes::sAbbreviation), {}},
                     {QStringLiteral("REPO_NAME"), ui(LocRes::sRepo), {}},
                     {QStringLiteral("NOTES"), ui(LocRes::sNote), {}}};
        k.caption = [](const TPersParam&) { return GetUIString(LocRes::sSearchSource); };
        k.warning = ui(LocRes::sSelectSource);
        k.sql = plain("SELECT S.SOUR_ID, S.SOUR_NAME, S.NOTES, S.REPO_ID, S.AGNC, S.CALL_NUMBER, S.MEDIA_TYPE, S.ABBR, "
                      "S.AUTH, S.PUBL, S.LINK, S.CREATE_DATE, S.MODIFY_DATE, R.REPO_NAME FROM SOUR AS S LEFT OUTER "
                      "JOIN REPO AS R ON S.REPO_ID = R.REPO_ID ORDER BY S.MEDIA_TYPE COLLATE NOCASE_U, "
                      "S.SOUR_NAME COLLATE NOCASE_U");
        kinds.push_back(std::move(k));
    }
    return kinds;
}

} // namespace

const SearchKind* searchKind(int kind)
{
    static const std::vector<SearchKind> kinds = buildKinds();
    for (const SearchKind& k : kinds)
        if (k.kind == kind)
            return &k;
    return nullptr;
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
