#pragma once

#include <QString>
#include <QStringView>

#include <span>
#include <string_view>

namespace kl::gedcom {

// The event and attribute tags of GEDCOM files, standard and other programs'
// own, with the event or fact type that keeps each in a project: one table
// that both the import and the export read.

// What keeps the line of a tag in a project.
enum class TagKeep : unsigned char {
    // An event of a person (PERS_EVEN) of the event type whose GED_CODE is
    // the code.
    Event,
    // An event of a couple (PERS_EVEN of both partners; the family row keeps
    // the first marriage and divorce), of the type whose GED_CODE is the code.
    FamilyEvent,
    // A fact of a person (PERS_FACT) of the fact type whose FACT_TYPE_CODE is
    // the code; the value goes to the column of its COLUMN_TYPE.
    Fact,
    // Lines the reader and the writer take apart: EVEN and FACT (their type
    // by their TYPE line), RESI (a residence, its address and contacts).
    Own,
};

// Where a file has the line.
enum TagPlace : unsigned char {
    kBelowPerson = 1, // an event or attribute line of an INDI record
    kBelowFamily = 2, // an event line of a FAM record
};

struct GedcomTag {
    std::string_view tag; // upper case, as a file writes it
    TagKeep keep;
    std::string_view code;   // the type's code
    unsigned char places;    // TagPlace bits: where the import reads it; 0 where another line brings it
    bool standard;           // an individual or family tag of GEDCOM 5.5.1
    bool writtenForCode;     // the export writes the facts of the code under this tag, as plain text
    // The names of a type made for it where the project has none (null:
    // named after its code); an event type's category (EVEN_CAT_ID: 3
    // family, 4 religious); a fact type's COLUMN_SIZE and SHOW_IN_STAT.
    const char* en = nullptr;
    const char16_t* ru = nullptr;
    int category = 0;
    int size = 255;
    bool stat = false;
};

// Every row of the table.
std::span<const GedcomTag> gedcomTags();

// The row of `tag` (upper case) where the import reads it below a person, or
// below a family; null for any other tag.
const GedcomTag* personLineTag(QStringView tag);
const GedcomTag* familyLineTag(QStringView tag);

// The code of the fact type that keeps a person's attribute written under
// `tag` (upper case): "CAST" for "CAST", "HEIGHT" for "_HEIG"; empty for a
// tag that is no such attribute (DSCR, OCCU and RESI are taken apart).
QString attributeFactCode(QStringView tag);

// The row that names an event type (`fact` false) or a fact type made for
// `code` (any case), or null.
const GedcomTag* typeToMake(QStringView code, bool fact);
// The name of a type made for the row in a project of language `langCode`
// ("RU", "EN"...): Russian for "RU", else English.
QString madeTypeName(const GedcomTag& row, const QString& langCode);

// An individual event or attribute tag of 5.5.1 (family events are not).
bool isStandardPersonTag(QStringView tag);
// A family event code of 5.5.1: written only in family records.
bool isFamilyEventCode(QStringView code);
// The family event codes, quoted and joined by ", " for an SQL IN list.
QString familyEventCodesSql();
// The tag the facts of `code` leave under when it is not the code ("_HEIG"
// for "HEIGHT"); "" for every other code.
const char* factTagFor(QStringView code);

// How a fact keeps its value, by its fact type's COLUMN_TYPE: the PERS_FACT
// column, and what the value is there. The import stores by it and the
// export reads by it.
enum class FactValueKind : unsigned char {
    Text,    // the text itself
    Integer, // a whole number
    Number,  // a number
    Place,   // a PLACE_ID
    Date,    // a DATE_ID
    Bool,    // 1 or 0
    Memo,    // a long text
};
struct FactColumn {
    std::string_view columnType;
    FactValueKind kind;
    const char* column;
};
// The row of `columnType` (any case); the memo row for a type of no row.
const FactColumn& factColumn(QStringView columnType);

// A level-1 tag of a program's own that the standard has no meaning for: it
// begins with an underscore.
bool isCustomTag(QStringView tag);

// The phone facts of a residence: the fact code of a PHON line by its
// "_TYPE"/"TYPE" word ("Mobile", "Home", "Work", any case), else by its
// position (0 to 2) below the RESI line; and the word written for a code
// ("" for none).
QString phoneFactCode(QStringView kindWord, int position);

// Whether a PEDI, "_FREL" or "_MREL" word says a natural tie ("birth",
// "natural", "biological", none).
bool isNaturalTieWord(QStringView word);
// The word of the tie a child's line in its family gives by its PEDI,
// "_FREL" and "_MREL" words (in the file's order): an adoption before any
// other tie that is not natural, else the first of those; "" for none.
QString childTieWord(const QStringList& words);
QString phoneKindWord(QStringView code);

} // namespace kl::gedcom
