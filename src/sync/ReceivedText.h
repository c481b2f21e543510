#pragma once

#include <QByteArray>
#include <QString>

namespace kl::sync {

// What a mobile client keeps of a long text value (a note): its text fields
// hold 255 characters.
inline constexpr int kClientTextChars = 255;

// The value to store when a client sends `received` back for the desktop's
// `desktop`. The client held outText(desktop), whole or cut to `clientChars`
// characters (0: never cut); whichever of the two `received` differs from
// least is taken as what it held. The two are compared character by
// character, so that a client changing several places changes only those:
// every character the client kept stays as the desktop holds it ("|" and "#"
// included, not their look-alikes), and so do the line breaks the wire
// dropped beside or between kept characters; each changed place takes the
// client's text; the part the client never held is kept whole. A value that
// comes back as it went (blanks at either end aside) gives `desktop` itself;
// one left with nothing but blanks and line breaks is empty.
//
// `held`, when known, is what the client held of this value, in wire form:
// what went out to it (it may have cut that), or what it sent back the last
// time (`confirmed`: exactly what it holds). A value that comes back as the
// client held it then changes nothing, whatever the desktop did since; and
// the client's change is read against what it held, not against the
// desktop's value as it stands now, so that taking the same text twice
// changes nothing more.
// `desktop` is heldDigest of the desktop's value, in wire form, when `text`
// was recorded: while the desktop's value is still that, `text` is known to
// be its start; else the received text is read against the desktop's value
// as it stands.
struct HeldText {
    QString text;
    bool confirmed = false;
    QByteArray desktop;
};
QByteArray heldDigest(const QString& wireText);
QString mergeReceivedText(const QString& received, const QString& desktop, int clientChars,
                          const HeldText* held = nullptr);

} // namespace kl::sync
