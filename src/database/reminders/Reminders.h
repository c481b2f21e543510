#pragma once

#include <QDate>
#include <QSet>
#include <QString>

#include <vector>

namespace kl::db {
class Connection;
}

namespace kl {

// One reminder rule of CONFIG "NOTIFICATION": an event type and how many days
// ahead of the anniversary it is announced.
struct TEvenType {
    int EVEN_TYPE_ID = 0;
    int daysAhead = 0;
};

// One anniversary found.
struct TNotifyData {
    qint64 PERS_EVEN_ID = 0;
    int EVEN_TYPE_ID = 0;
    int daysLeft = 0;
    int years = 0;
    qint64 PERS_ID = 0;
    QDate eventDate;
    QString typeName;
    QString email; // filled when the alert is built
    QString sex;   // of the person, for the silhouette
};

// Parses "67_1;68_3": items joined by ";" (empty items skipped), each a type
// id and days joined by "_". Throws kl::Error when a part is not an integer.
std::vector<TEvenType> parseNotificationRules(const QString& value);

// The anniversaries of the open project due today or within their rule's days,
// in the order found. "NOTIFICATION_TYPE" other than "OPEN" gives none; missing
// rows are added ("OPEN", and "67_1": births, one day ahead, which is used).
// Only single dates with day, month and year qualify; a date that does not
// exist this year (29 February) and an event dated after its anniversary give
// none. Throws kl::Error for a damaged rule.
std::vector<TNotifyData> CollectReminders(db::Connection& project, const QDate& today);

// At most `limit` reminders: those with the fewest days left (ties in found
// order), kept in found order; `more` gets how many were left out.
std::vector<TNotifyData> limitReminders(const std::vector<TNotifyData>& all, int limit, int& more);

// The reminders the user closed today, kept as one text ("yyyy-MM-dd" on its
// first line, then one line per project: its file, a tab, and the closed
// events' PERS_EVEN_ID joined by ","). A later start on the same day shows
// them no more; another day starts afresh.
QString closedRemindersAdded(const QString& stored, const QDate& today, const QString& project, qint64 persEvenId);
QSet<qint64> closedRemindersOf(const QString& stored, const QDate& today, const QString& project);
// The reminders whose event is not in `closed`, in their order.
std::vector<TNotifyData> withoutClosedReminders(const std::vector<TNotifyData>& all, const QSet<qint64>& closed);

// A living person's phones and e-mail addresses from the facts coded
// "PHON..." and "EMAIL...", each joined by ", ".
struct PersonContacts {
    QString phones;
    QString emails;
};
PersonContacts personContacts(db::Connection& project, qint64 persId);

// The "When" line's value for days left (sToday, sInDays2, sInDays, sInDays3).
QString reminderWhenText(int daysLeft);
// The alert's text, line by line ("\r\n"): event, when, event date, years, and
// for a living person the contact block.
QString reminderText(const TNotifyData& r, bool living, const PersonContacts& contacts);
// A "mailto:" link for addresses joined by ", ", each percent-encoded so that
// "?" or "&" in data cannot add headers. Empty when no address holds "@".
QString reminderMailLink(const QString& emails);

} // namespace kl
