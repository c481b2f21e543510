/*
 * Gives the in-memory tables their columns when a DmMemTables is constructed, and keeps the names
 * in the sex list in step with the interface language. One helper turns compact column lists into
 * fields; two functions apply it, one for the tables the windows show and one for the mobile
 * exchange. The sex table alone is also given rows and opened here, while the others get their
 * columns and nothing more. Renaming a sex later changes both the rows a reopen starts from and
 * the row that is currently shown.
 */
#include "database/DmMemTables.h"

namespace kl {

namespace {

using db::FieldType;

// Text fields without a stated width hold 20 characters.
constexpr int kDefaultText = 20;

// One column of a table definition. A size of 0 means that no width is stated, and a null label
// leaves the column with an empty caption.
struct FieldSpec {
    const char* name;
    FieldType type;
    int size;
    const char* label;
};

// Fields are added in list order, which matters wherever rows are written by position, as the
// default rows of dxSex are.
void define(db::MemTable& table, const char* objectName, std::initializer_list<FieldSpec> fields)
{
    table.setObjectName(QString::fromLatin1(objectName));
    for (const FieldSpec& f : fields) {
        int size = f.size;
        // The default reaches Text and WideText alone: SEX_NAME, given as 0, becomes 20 characters
        // wide, while an Integer or Memo given as 0 keeps 0. A text column that must hold more has
        // to state its width.
        if (size == 0 && (f.type == FieldType::Text || f.type == FieldType::WideText))
            size = kDefaultText;
        // Labels hold Cyrillic and need the UTF-8 conversion; read as Latin-1, each byte would
        // turn into a character of its own. Field names are plain ASCII, so Latin-1 is enough for
        // them.
        table.addField(QString::fromLatin1(f.name), f.type, size, f.label ? QString::fromUtf8(f.label) : QString());
    }
}

// T and W fall under the 20-character default of define; M does not, so text of open length
// belongs in an M column.
constexpr FieldType I = FieldType::Integer;
constexpr FieldType T = FieldType::Text;
constexpr FieldType W = FieldType::WideText;
constexpr FieldType B = FieldType::Boolean;
constexpr FieldType M = FieldType::Memo;
constexpr FieldType BL = FieldType::Blob;
constexpr FieldType F = FieldType::Float;

// The tables the windows show.
void defineViewTables(DmMemTables& t)
{
    define(t.dxLang, "dxLang", {{"INDEX", I, 0, nullptr}, {"LOCID", I, 0, nullptr}, {"TEXT", T, 100, nullptr}});

    // The code must stay the first column and the name the second: the default rows below are
    // positional, and setSexName compares the first value of a row and overwrites the second.
    define(t.dxSex, "dxSex", {{"SEX_CODE", T, 1, nullptr}, {"SEX_NAME", T, 0, nullptr}});
    // These names stand until localizeRepository replaces them, finding each row by its code. The
    // codes themselves must therefore match the ones used there.
    t.dxSex.setDefaultRows({{QStringLiteral("M"), QStringLiteral("Мужской")},
                            {QStringLiteral("F"), QStringLiteral("Женский")},
                            {QStringLiteral("N"), QStringLiteral("Не задан")}});
    // Opened at once, so that the sex lookup DmRepository attaches to this table has its rows from
    // the start.
    t.dxSex.open();

    define(t.dxFamily, "dxFamily",
           {{"ID", I, 0, nullptr},
            {"PARENT_ID", I, 0, nullptr},
            {"ROLE_ID", I, 0, nullptr},
            {"ROLE_NAME", W, 50, "Роль"},
            {"PERS_NAME", W, 50, "ФИО"},
            {"PERS_ID", I, 0, "Код персоны"},
            {"BIRTH_DATE_ID", I, 0, "Дата рождения"},
            {"IMAGE_INDEX", I, 0, nullptr},
            {"PERS_PARENT_ID", I, 0, nullptr},
            {"BIRTH_PLACE_ID", I, 0, "Место рождения"},
            {"IS_LIFE", B, 0, "В живых"},
            {"NOTES", M, 0, "Примечание"},
            {"IMAGE_FOTO", BL, 0, "Фотография"}});

    define(t.dxStatFields, "dxStatFields",
           {{"FIELD_NAME", T, 0, nullptr},
            {"DISPLAY_NAME", W, 50, nullptr},
            {"FIELD_TYPE", T, 0, nullptr},
            {"SHOW_IN_TBL", B, 0, nullptr},
            {"FACT_TYPE_ID", I, 0, nullptr}});

    // The three value columns state no width and so get 20 characters each.
    define(t.dxPersStat, "dxPersStat",
           {{"ID", I, 0, nullptr},
            {"PARAM_NAME", T, 50, nullptr},
            {"PARAM_VALUE", W, 0, "Всего"},
            {"PARAM_VALUE_MEN", W, 0, "Мужчины"},
            {"PARAM_VALUE_MISS", W, 0, "Женщины"}});

    // FIELD_NAME carries the counted value, as its caption says, not the name of a field; hence
    // the wide 512 characters.
    define(t.dxStatValue, "dxStatValue",
           {{"ID", I, 0, nullptr}, {"FIELD_NAME", W, 512, "Значение поля"}, {"FIELD_COUNT", I, 0, "Количество"}});

    // The edges come in the order left, right, top, bottom, which is not the usual rectangle
    // order, so take care when filling rows by position.
    define(t.dxDocObj, "dxDocObj",
           {{"TYPE_ID", I, 0, "Тип объекта"},
            {"OBJ_ID", I, 0, nullptr},
            {"OBJ_NAME", W, 255, "Название объекта"},
            {"SEL_LEFT", I, 0, nullptr},
            {"SEL_RIGHT", I, 0, nullptr},
            {"SEL_TOP", I, 0, nullptr},
            {"SEL_BOTTOM", I, 0, nullptr},
            {"SELECT", B, 0, nullptr}});

    // Latitude precedes longitude here, while dxPlaceMob has them the other way round. Copy
    // between the two by field name, not by position.
    define(t.dxEvenPlace, "dxEvenPlace",
           {{"REC_NO", I, 0, nullptr},
            {"EVEN_TYPE_NAME", W, 100, nullptr},
            {"PERS_NAME", W, 255, nullptr},
            {"PLACE_NAME", W, 255, nullptr},
            {"DATE_STR", T, 255, nullptr},
            {"LATITUDE", F, 0, nullptr},
            {"LONGITUDE", F, 0, nullptr}});
}

// The tables of the exchange with mobile clients.
void defineMobileTables(DmMemTables& t)
{
    define(t.dxServerProj, "dxServerProj", {{"PROJECT_ID", I, 0, nullptr}, {"PROJECT_NAME", T, 150, nullptr}});

    define(t.dxClient, "dxClient",
           {{"CLIENT_ID", I, 0, nullptr},
            {"SOCKET_HANDLE", I, 0, nullptr},
            {"CLIENT_NAME", T, 100, "Мобильный клиент"},
            {"REC_ID", I, 0, nullptr},
            {"CLIENT_NO", T, 50, nullptr}});

    define(t.dxClientProj, "dxClientProj",
           {{"REC_ID", I, 0, nullptr},
            {"CLIENT_ID", I, 0, nullptr},
            {"PROJECT_ID", I, 0, nullptr},
            {"PROJECT_NAME", T, 150, nullptr},
            {"LANG", T, 10, nullptr},
            {"PERS_COUNT", I, 0, nullptr},
            {"NOTES", T, 255, nullptr}});

    // SERVER_ID is text, unlike the integer ids beside it, and gets the default 20 characters.
    define(t.dxProjMob, "dxProjMob",
           {{"PROJECT_ID", I, 0, nullptr},
            {"EXTERNAL_ID", I, 0, nullptr},
            {"SERVER_ID", T, 0, nullptr},
            {"PROJECT_NAME", T, 100, nullptr},
            {"DESCRIPTION", T, 255, nullptr},
            {"LANGUAGE", T, 10, nullptr}});

    // Notes of received rows are held whole: cut here, what a client wrote
    // past the cut, or sent back of a longer note, would be lost.
    define(t.dxPersMob, "dxPersMob",
           {{"PERSON_ID", I, 0, nullptr},
            {"EXTERNAL_ID", I, 0, nullptr},
            {"SEX", T, 5, nullptr},
            {"FIRST_NAME", T, 100, nullptr},
            {"MIDDLE_NAME", T, 100, nullptr},
            {"LAST_NAME", T, 100, nullptr},
            {"MAR_NAME", T, 100, nullptr},
            {"IS_LIFE", B, 0, nullptr},
            {"FAVORITE", B, 0, nullptr},
            {"DESCRIPTION", M, 0, nullptr},
            {"BIRTH_DATE_ID", I, 0, nullptr},
            {"BIRTH_PLACE_ID", I, 0, nullptr},
            {"DEATH_DATE_ID", I, 0, nullptr},
            {"DEATH_PLACE_ID", I, 0, nullptr},
            {"PERSON_ID_S", I, 0, nullptr}});

    // DESCRIPTION is a memo here and in dxChildMob for the reason given at dxPersMob.
    define(t.dxFamMob, "dxFamMob",
           {{"FAMILY_ID", I, 0, nullptr},
            {"EXTERNAL_ID", I, 0, nullptr},
            {"HUSBAND_ID", I, 0, nullptr},
            {"WIFE_ID", I, 0, nullptr},
            {"TYPE_ID", I, 0, nullptr},
            {"IS_RAZVOD", B, 0, nullptr},
            {"RESN", T, 10, nullptr},
            {"DESCRIPTION", M, 0, nullptr},
            {"FAMILY_ID_S", I, 0, nullptr}});

    define(t.dxChildMob, "dxChildMob",
           {{"CHILD_ID", I, 0, nullptr},
            {"EXTERNAL_ID", I, 0, nullptr},
            {"FAMILY_ID", I, 0, nullptr},
            {"PERSON_ID", I, 0, nullptr},
            {"TYPE1_ID", I, 0, nullptr},
            {"TYPE2_ID", I, 0, nullptr},
            {"DESCRIPTION", M, 0, nullptr}});

    define(t.dxDatesMob, "dxDatesMob",
           {{"DATE_ID", I, 0, nullptr},
            {"EXTERNAL_ID", I, 0, nullptr},
            {"STYLE_ID", I, 0, nullptr},
            {"TYPE_ID", I, 0, nullptr},
            {"TYPE_D1", I, 0, nullptr},
            {"D1", I, 0, nullptr},
            {"M1", I, 0, nullptr},
            {"Y1", I, 0, nullptr},
            {"TYPE_D2", I, 0, nullptr},
            {"D2", I, 0, nullptr},
            {"M2", I, 0, nullptr},
            {"Y2", I, 0, nullptr},
            {"DATE_STR", T, 200, nullptr}});

    define(t.dxPlaceMob, "dxPlaceMob",
           {{"PLACE_ID", I, 0, nullptr},
            {"EXTERNAL_ID", I, 0, nullptr},
            {"PARENT_ID", I, 0, nullptr},
            {"TYPE_ID", I, 0, nullptr},
            {"SHORT_NAME", T, 150, nullptr},
            {"LONG_NAME", T, 255, nullptr},
            {"LONGITUDE", F, 0, nullptr},
            {"LATITUDE", F, 0, nullptr},
            {"DESCRIPTION", T, 255, nullptr}});
}

} // namespace

// Must have run before a DmRepository is built on this object, since that one attaches its sex
// lookup to dxSex.
DmMemTables::DmMemTables()
{
    defineViewTables(*this);
    defineMobileTables(*this);
}

// Works in two steps, because the default rows and the open rows are separate. With "F" and
// "Female", the default row becomes {"F", "Female"} first, then the open row with code "F" gets
// the same name.
void DmMemTables::setSexName(const QString& sexCode, const QString& name)
{
    // The rows are taken by reference, so the stored defaults themselves change. The size checks
    // let a row with fewer than two values pass untouched.
    for (QVariantList& row : dxSex.defaultRows())
        if (!row.isEmpty() && row.front().toString() == sexCode && row.size() > 1)
            row[1] = name;
    // A closed table is opened only after its defaults were renamed, so it loads the new name, and
    // it stays open afterwards.
    if (!dxSex.active())
        dxSex.open();
    // A code that is not found gives a negative position and nothing is written. A position that
    // is found goes through storedRow first, as setValueAt addresses stored rows.
    const int v = dxSex.find(QStringLiteral("SEX_CODE"), sexCode);
    if (v >= 0)
        dxSex.setValueAt(dxSex.storedRow(v), dxSex.fieldIndex(QStringLiteral("SEX_NAME")), name);
}

} // namespace kl
