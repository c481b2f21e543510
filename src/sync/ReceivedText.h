#pragma once

#include <QByteArray>
#include <QString>

#include <vector>

namespace kl::sync {

// What a mobile client keeps of a long text value (a note): its text fields
// hold 255 characters.
inline constexpr int kClientTextChars = 255;
// What it keeps of a name, and of a place's short name.
inline constexpr int kClientNameChars = 100;
inline constexpr int kClientShortNameChars = 150;

// What a phone holds of one text, against which what it sends back is read
// (the base of a three-way merge).
// `text` is in wire form. When `confirmed` is false the desktop sent `text`
// and the phone may have cut it to its first characters; when true the phone
// sent `text` back, and it holds exactly that. `tail` counts the characters
// of the desktop's value (wire form) past the part the phone holds, and
// `tailDigest` is heldDigest of them as they were: a phone never removes what
// it never held.
// A project keeps digests only: `known` is false and `text` is found again
// from the desktop's value while that value is as it was, or line by line
// (`lines`) from the desktop's and the phone's texts: `digest` is heldDigest
// of the held text (blanks at its ends dropped), `cutDigest` that of its
// first characters a phone may have kept.
// One line of a held text (wire form, as the desktop's line breaks parted
// it when the text was held): its length and heldDigest.
struct HeldLine {
    qsizetype size = 0;
    QByteArray digest;
};

struct HeldText {
    QString text;
    bool confirmed = false;
    qsizetype tail = 0;
    QByteArray tailDigest;
    bool known = true;
    QByteArray digest;
    QByteArray cutDigest;
    // Set by a merge: the phone's text is the desktop's value as written
    // (but its tail), so the project need not keep it.
    bool derived = false;
    // A text of several lines is found again line by line: each line as the
    // desktop has it now or as the phone sent it back, so that a line merge
    // needs none of its words kept (empty: one line).
    std::vector<HeldLine> lines;
};

// A text held as given (the digests left empty).
inline HeldText heldText(const QString& text, bool confirmed, qsizetype tail = 0, const QByteArray& tailDigest = {})
{
    HeldText h;
    h.text = text;
    h.confirmed = confirmed;
    h.tail = tail;
    h.tailDigest = tailDigest;
    return h;
}

// A received text merged with the desktop's value.
struct MergedText {
    QString value;    // what the desktop keeps
    bool conflict = false; // both sides changed the same lines
    HeldText held;    // what the phone holds now (confirmed)
    bool asHeld = false; // `held` is what the project kept of it, unchanged
};

// How a text is merged: a note keeps both texts of a conflict, the phone's
// below a marked line; a name keeps the desktop's (the conflict is listed).
enum class MergeKind { Note, Name };

// A short digest of a text (hexadecimal).
QByteArray heldDigest(QStringView wireText);
// heldDigest of a desktop value's wire form, its blanks at the ends dropped
// (heldDigest(outText(desktop).trimmed())), without making that form.
QByteArray heldDigestOfValue(QStringView desktop);

// The lines of the first `chars` characters of `desktop`'s wire form, parted
// where the desktop has line breaks and at `cut` (a phone keeping that many
// characters holds the part before it; 0: no cut). Empty for one line.
std::vector<HeldLine> heldLinesOf(const QString& desktop, qsizetype chars, qsizetype cut = 0);

// Merges `received` (what a phone sent back) with the desktop's value
// `desktop` against what the phone held of it (`held`; nullptr: the
// desktop's value as it stands, whole or cut). A phone's text is read
// against its own base only, never against other texts: a phone that cuts
// texts keeps `clientChars` characters of one (0: never cut), and whether it
// held this text whole or cut is read from this text alone; on a doubt it was
// cut, so what lies past its part is kept. A text that ends, with nothing
// typed, where it deleted the end of a cut phone's part is also what a phone
// holding the whole text sends when it deleted the text's end, and so is one
// that ends short of the cut with text typed where it deleted that end:
// unless both readings come to the same, both texts are kept as for a
// conflict. A text that still reaches the cut with its end retyped is a cut
// phone typing over the end of its part.
// A change on one side is taken; changes on both sides on different lines
// are both taken; on the same lines the desktop's value stays and, for a
// note, the phone's text follows under `conflictMark` (a line of its own).
// Kept characters come back as the desktop holds them ("|", "#" and line
// breaks included); a value that comes back as the phone held it gives
// `desktop` itself; one left with nothing but blanks and line breaks is
// empty.
MergedText mergeReceived(const QString& received, const QString& desktop, int clientChars, const HeldText* held,
                         MergeKind kind, const QString& conflictMark);

// A phone's text as the user wrote it, for showing beside the desktop's
// `desktop`: the wire's look-alikes of "|" and "#" read back.
QString phoneTextAsWritten(const QString& received, const QString& desktop);

// The value alone, for a note with no known base (tests and dates' texts).
QString mergeReceivedText(const QString& received, const QString& desktop, int clientChars,
                          const HeldText* held = nullptr);

} // namespace kl::sync
