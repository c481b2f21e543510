#include "exchange/import/AttributeTags.h"

namespace kl::gedcom {

namespace {

struct AttributeTag {
    const char* tag;
    const char* code; // the fact code that keeps it
};

// Other programs' own attribute tags, each kept by the fact that means it.
constexpr AttributeTag kAttributeTags[] = {
    {"_HEIG", "HEIGHT"},
    {"_WEIG", "WEIGHT"},
    {"_MDCL", "_MDCL"},
    // A person's id at a large online tree.
    {"FSID", "FSID"},
    {"_FSFTID", "FSID"},
};

struct FactName {
    const char* code;
    const char* en;
    const char16_t* ru;
};

// Names for the fact types a project may lack: the standard attributes and
// the others' own ones above.
constexpr FactName kFactNames[] = {
    {"SSN", "Social security number", u"Номер социального страхования"},
    {"IDNO", "Identity number", u"Идентификационный номер"},
    {"NATI", "Nationality", u"Национальность"},
    {"RELI", "Religion", u"Вероисповедание"},
    {"TITL", "Title", u"Титул"},
    {"NCHI", "Number of children", u"Количество детей"},
    {"NMR", "Number of marriages", u"Количество браков"},
    {"PROP", "Property", u"Имущество"},
    {"OCCU", "Occupation", u"Род занятий"},
    {"DSCR", "Physical description", u"Внешность"},
    {"_MDCL", "Medical condition", u"Состояние здоровья"},
    {"FSID", "FamilySearch ID", u"Идентификатор FamilySearch"},
};

} // namespace

QString attributeFactCode(const QString& tag)
{
    for (const AttributeTag& a : kAttributeTags)
        if (tag == QLatin1String(a.tag))
            return QString::fromLatin1(a.code);
    return {};
}

QString attributeFactName(const QString& code, const QString& langCode)
{
    const bool ru = langCode.toUpper() == QLatin1String("RU");
    for (const FactName& n : kFactNames)
        if (code.compare(QLatin1String(n.code), Qt::CaseInsensitive) == 0)
            return ru ? QString::fromUtf16(n.ru) : QString::fromLatin1(n.en);
    return code;
}

bool isCustomTag(QStringView tag)
{
    return tag.size() > 1 && tag.front() == QLatin1Char('_');
}

} // namespace kl::gedcom
