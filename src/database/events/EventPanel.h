#pragma once

#include <QByteArray>
#include <QString>

namespace kl {

class TdmMain;
struct EvenTypeTree;
namespace db {
class Connection;
}

// What the events page's panel shows of the current event.
struct EvenPersPanel {
    int persEvenId = -1;
    QString header;     // lblHeader2: "<type>: <A> - <B>"
    QByteArray picture; // IMAGE_FOTO; empty: the default picture
    QString notes;
};

// "<type>: <A> - <B>", or with the one name present, or "<type>: ".
QString EvenPersHeader(const QString& typeName, const QString& name1, const QString& name2);

// The number of PERS_EVEN rows, counted once and kept until renewed (after an
// event was added or deleted, or another project opened): the panel shows it
// on every change of the current event.
int EvenPersCount(db::Connection& project);
void RenewEvenPersCount();

// The current event of the events page changed: unless the panel already
// shows this event (the PERS_EVEN_ID of qryEvenPersDoc), reads it into
// `panel`, writes the events group caption "Events (n)" through MainView and
// reopens the participants, documents and citations for it; true when the
// panel was rebuilt. An id below 1 clears the detail lists.
bool dsEvenPersDataChange(TdmMain& dm, int persEvenId, EvenPersPanel& panel);

// The focused node of the event-type tree changed: the events query's type
// condition (line 22 of qryEvenPers) follows it. The events page lists
// through a paged model of its own that reads the same filter, so the
// dataset itself is not opened: on a large project it would hold every event.
void dsTypesEvenDataChange(TdmMain& dm, const EvenTypeTree& tree, int node);

} // namespace kl
