#pragma once

// The terms that differ between GEDCOM 5.5.1 and 7.0, as tables: calendar
// escapes and keywords, the enumerations 7.0 spells in capitals, file formats
// as media types, language names as language tags, the record identifiers
// 7.0 writes as external identifiers, and the URIs of the extension tags the
// export writes. The 7.0 writer reads them one way, the 7.0 reader the other.

#include <QString>
#include <QStringView>

namespace kl::gedcom7 {

// "@#DJULIAN@" -> "JULIAN", "@#DFRENCH R@" -> "FRENCH_R" ...; empty for an
// escape 7.0 has no keyword for ("@#DROMAN@", "@#DUNKNOWN@").
QString calendarKeyword(QStringView escape);
// The reverse: "JULIAN" -> "@#DJULIAN@"; empty for any other word.
QString calendarEscape(QStringView keyword);

// The enumeration a tag's payload is in 7.0 below a parent tag ("PEDI"
// below "FAMC", "TYPE" below "NAME", "MEDI", "RESN", "ROLE"), or null.
struct Enumeration {
    const char* tag;
    const char* parent; // null: below any structure
    const char* const* values;
};
const Enumeration* enumerationOf(QStringView tag, QStringView parent);
bool isEnumerationValue(const Enumeration& e, QStringView value);

// The media type of a file format word of 5.5.1 ("jpg" -> "image/jpeg"),
// empty when unknown; and the format word of a media type ("image/jpeg" ->
// "jpg"), empty when unknown.
QString mediaTypeOfForm(QStringView form);
QString formOfMediaType(QStringView mediaType);
// The media type a 7.0 file writes for a FORM value of any file: a format
// word by the table ("jpg" -> "image/jpeg"), another word as a private type
// ("jp2" -> "application/x-jp2"), and a media type some programs write in
// 5.5.1 already as it should be spelt ("image/jpg" -> "image/jpeg",
// "image/PNG" -> "image/png").
QString mediaTypeForFile(QStringView form);
// The 5.5.1 format word of a FORM value of any file: a media type by the
// table ("image/jpg" -> "jpg"), a private type by its word
// ("application/x-jp2" -> "jp2"); any other value as it stands.
QString formWordForFile(QStringView form);
// True for a FILE value that is a web address ("https://...", "ftp://..."):
// it leaves exactly as the file gave it, escapes and all.
bool isWebAddress(QStringView file);

// The language tag of a 5.5.1 language name ("Russian", "Русский" -> "ru"),
// empty when unknown; and the English name of a tag ("ru" -> "Russian").
QString languageTag(QStringView name);
QString languageName(QStringView tag);

// The EXID TYPE that stands for a 5.5.1 identifier line ("RIN", "AFN",
// "RFN"), empty for another tag; and the reverse.
QString exidTypeOf(QStringView tag);
QString tagOfExidType(QStringView type);

// The URI a 7.0 header's SCHMA gives an extension tag ("_UID" ...) of the
// project's own: a name-based UUID URN of the tag, the same in every export.
QString extensionUri(QStringView tag);
// The URI of the extension tag "_" + `tag` that a 7.0 file writes for a line
// of another file whose tag 7.0 does not have at that place (a 5.5.1 tag
// there, or another program's tag without its underscore): the 5.5.1 term
// for a 5.5.1 tag, the project's own for another. The 7.0 reader takes the
// line back under its own tag by that URI.
QString movedTagUri(QStringView tag);
// The tag an extension tag of a 7.0 file stands for when `uri` is the one
// movedTagUri gives it for a tag of no standard ("_HEAL" and its URI ->
// "HEAL"; also in the form earlier exports wrote); empty otherwise.
QString movedTagOf(QStringView extensionTag, QStringView uri);
// True for the URI the project's own exports give the extension tag (also
// in the form earlier exports wrote).
bool isOwnExtensionUri(QStringView extensionTag, QStringView uri);

// True for the tags of the 7.0 standard.
bool isGedcom7Tag(QStringView tag);
// True for the tags 7.0 has and 5.5.1 has not ("NO", "EXID", "UID", "CREA",
// "PHRASE", "TRAN", "MIME" ...): a 5.5.1 file writes a kept line of one as
// the extension tag "_" + tag.
bool isGedcom7OnlyTag(QStringView tag);
// True for the events whose payload 7.0 allows only as "Y" or nothing.
bool isYesOrNothingEvent(QStringView tag);

// True for the tags of the church ordinances (BAPL, CONL, ENDL, INIL, SLGC,
// SLGS), whose STAT has an enumeration of its own.
bool isOrdinanceTag(QStringView tag);
// The 7.0 value of an ordinance's status as 5.5.1 spells it ("DNS/CAN" ->
// "DNS_CAN", "COMPLETED" -> "COMPLETED"); empty for a word 7.0 has no value
// for, or one spelt otherwise ("Completed"), which 7.0 cannot hold as STAT.
QString ordinanceStatus7(QStringView word551);
// The reverse ("PRE_1970" -> "PRE-1970"); empty for no value of 7.0.
QString ordinanceStatus551(QStringView value7);

// A NAME value with its surname (between the slashes) replaced by
// `surname`; without slashes, the surname is added after the words. The 7.0
// writer makes a married name of a 5.5.1 "_MARNM" this way, and the reader
// knows it again by it.
QString nameWithSurname(QStringView name, QStringView surname);

} // namespace kl::gedcom7
