/*
 * Finds the event anniversaries due in a project and prepares the texts, contact data and mail
 * link that go with them. CollectReminders takes its switch and rules from CONFIG, then works out
 * the next anniversary of each matching event; limitReminders and withoutClosedReminders narrow
 * such a list without reordering it. Closed reminders travel as one text that closedRemindersAdded
 * returns and closedRemindersOf reads, so the caller has to keep it between calls. Today's date is
 * passed in, which keeps the results independent of the clock.
 */
#include "database/reminders/Reminders.h"

#include "common/strings/CountedText.h"
#include "common/strings/UIStrings.h"
#include "platform/core/Error.h"
#include "platform/db/Connection.h"
#include "platform/db/Statement.h"
#include "platform/text/Format.h"

#include <QHash>
#include <QStringList>
#include <QUrl>

#include <algorithm>
#include <numeric>

namespace kl {

namespace {

// The single value of a CONFIG row, inserting `fallback` when there is none.
QString configValue(db::Connection& c, const QString& name, const QString& fallback)
{
    QStringList values;
    {
        db::Statement st(c, QStringLiteral("SELECT PARAM_VALUE FROM CONFIG WHERE PARAM_NAME = ?"));
        st.bind(1, name);
        while (st.step())
            values << st.text(0);
    }
    // Only a single row is trusted to hold the setting. With duplicates the fallback is used but
    // not written, as an insert would add yet another row.
    if (values.size() == 1)
        return values.front();
    if (values.isEmpty())
        c.exec(QStringLiteral("INSERT INTO CONFIG (PARAM_NAME, PARAM_VALUE) VALUES (?, ?)"), {{{}, name}, {{}, fallback}});
    return fallback;
}

// The whole trimmed text must be a number: "" and "1x" throw instead of counting as 0.
int toInt(const QString& text)
{
    bool ok = false;
    const int v = text.trimmed().toInt(&ok);
    if (!ok)
        throw Error(QStringLiteral("'%1' is not a valid integer value").arg(text));
    return v;
}

} // namespace

std::vector<TEvenType> parseNotificationRules(const QString& value)
{
    std::vector<TEvenType> rules;
    for (const QString& item : value.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        const QStringList parts = item.split(QLatin1Char('_'));
        // "67" lacks its days and throws; in "67_1_5" the third part is ignored.
        if (parts.size() < 2)
            throw Error(QStringLiteral("'%1' is not a valid reminder rule").arg(item));
        rules.push_back({toInt(parts.at(0)), toInt(parts.at(1))});
    }
    return rules;
}

std::vector<TNotifyData> CollectReminders(db::Connection& c, const QDate& today)
{
    std::vector<TNotifyData> out;
    // This returns before the rules are read, so a damaged rule raises no error while reminders
    // are switched off.
    if (configValue(c, QStringLiteral("NOTIFICATION_TYPE"), QStringLiteral("OPEN")) != QStringLiteral("OPEN"))
        return out;
    const std::vector<TEvenType> rules =
        parseNotificationRules(configValue(c, QStringLiteral("NOTIFICATION"), QStringLiteral("67_1")));
    // Without rules the IN list of the query below would be empty.
    if (rules.empty())
        return out;
    QHash<int, int> daysByType;
    QStringList ids;
    for (const TEvenType& r : rules) {
        // A type named twice enters the IN list once and its last rule wins: "67_1;67_5" announces
        // type 67 five days ahead.
        if (!daysByType.contains(r.EVEN_TYPE_ID))
            ids << QString::number(r.EVEN_TYPE_ID); // integers we parsed: safe in the text
        daysByType.insert(r.EVEN_TYPE_ID, r.daysAhead);
    }
    QHash<int, QString> typeNames;
    db::Statement names(c, QStringLiteral("SELECT EVEN_TYPE_NAME FROM EVEN_TYPE WHERE EVEN_TYPE_ID = ?"));
    db::Statement st(c, QStringLiteral("SELECT PE.PERS_EVEN_ID, PE.PERS_ID, P.SEX, PE.EVEN_TYPE_ID, D.D1, D.M1, D.Y1 "
                                       "FROM (PERS_EVEN AS PE INNER JOIN DATES AS D ON PE.DATE_ID = D.DATE_ID) "
                                       "INNER JOIN PERS P ON PE.PERS_ID = P.PERS_ID WHERE PE.EVEN_TYPE_ID IN (%1) "
                                       "AND D.TYPE_ID = 1 AND D.D1 > 0 AND D.M1 > 0 AND D.Y1 > 0 "
                                       "ORDER BY PE.PERS_EVEN_ID")
                            .arg(ids.join(QLatin1Char(','))));
    while (st.step()) {
        const int type = static_cast<int>(st.int64(3));
        if (!daysByType.contains(type))
            continue;
        const int d = static_cast<int>(st.int64(4)), m = static_cast<int>(st.int64(5)), y = static_cast<int>(st.int64(6));
        // Day and month were only tested for being above 0, so a stored 31 April is dropped here.
        const QDate event(y, m, d);
        if (!event.isValid())
            continue;
        // 29 February is not moved to a neighbouring day; in 2025 the event is skipped.
        QDate next(today.year(), m, d);
        if (!next.isValid())
            continue;
        // An anniversary falling today is not before today, so it stays in this year with 0 days
        // left. On 31 December an event of 1 January moves to the next year and has 1 day left.
        if (next < today) {
            next = QDate(today.year() + 1, m, d);
            if (!next.isValid())
                continue;
        }
        // An event still to come has no anniversary yet.
        if (event > next)
            continue;
        // With 3 days ahead, an anniversary on 10 May is announced from 7 May to 10 May.
        if (today < next.addDays(-daysByType.value(type)))
            continue;
        TNotifyData r;
        r.PERS_EVEN_ID = st.int64(0);
        r.PERS_ID = st.int64(1);
        r.sex = st.text(2);
        r.EVEN_TYPE_ID = type;
        r.daysLeft = static_cast<int>(today.daysTo(next));
        // An event of 1950 whose next anniversary is in 2025 gives 75; one dated on that very day
        // gives 0.
        r.years = next.year() - event.year();
        r.eventDate = event;
        // Each type's name is queried once and cached, with an unknown type cached as empty text.
        // The shared statement must be reset before it is bound again.
        if (!typeNames.contains(type)) {
            names.reset();
            names.bind(1, type);
            typeNames.insert(type, names.step() ? names.text(0) : QString());
        }
        r.typeName = typeNames.value(type);
        out.push_back(r);
    }
    return out;
}

std::vector<TNotifyData> limitReminders(const std::vector<TNotifyData>& all, int limit, int& more)
{
    more = 0;
    // The limit must not be negative, because it is cast to an unsigned size below.
    if (static_cast<int>(all.size()) <= limit)
        return all;
    std::vector<size_t> order(all.size());
    std::iota(order.begin(), order.end(), 0);
    // Indices are sorted instead of the reminders, so that found order can be restored. Days left
    // of 1, 0, 3 with a limit of 2 sort to indices 1, 0, 2, are cut to 1, 0, and are put back as
    // 0, 1.
    std::stable_sort(order.begin(), order.end(),
                     [&all](size_t a, size_t b) { return all[a].daysLeft < all[b].daysLeft; });
    order.resize(static_cast<size_t>(limit));
    std::sort(order.begin(), order.end());
    std::vector<TNotifyData> shown;
    for (size_t i : order)
        shown.push_back(all[i]);
    more = static_cast<int>(all.size()) - limit;
    return shown;
}

namespace {

// Today's lines of the closed reminders by project; another day's text reads as none.
QHash<QString, QString> closedToday(const QString& stored, const QDate& today)
{
    QHash<QString, QString> byProject;
    const QStringList lines = stored.split(QLatin1Char('\n'));
    if (lines.isEmpty() || lines.front() != today.toString(Qt::ISODate))
        return byProject;
    for (qsizetype i = 1; i < lines.size(); ++i) {
        // Splitting at the last tab keeps a project name that itself contains tabs whole; a line
        // without a tab or without a name is skipped.
        const qsizetype tab = lines[i].lastIndexOf(QLatin1Char('\t'));
        if (tab > 0)
            byProject.insert(lines[i].left(tab), lines[i].mid(tab + 1));
    }
    return byProject;
}

} // namespace

QString closedRemindersAdded(const QString& stored, const QDate& today, const QString& project, qint64 persEvenId)
{
    QHash<QString, QString> byProject = closedToday(stored, today);
    // This creates an empty entry when the project has none yet. The reference points into the
    // local hash, which must not gain other keys while it is in use.
    QString& ids = byProject[project];
    // Closing the same event twice leaves its id in the list once.
    if (!closedRemindersOf(stored, today, project).contains(persEvenId))
        ids += (ids.isEmpty() ? QString() : QStringLiteral(",")) + QString::number(persEvenId);
    // QHash has no fixed order, so the keys are sorted to make equal content give equal text.
    QStringList keys = byProject.keys();
    keys.sort();
    QString out = today.toString(Qt::ISODate);
    for (const QString& k : keys)
        out += QLatin1Char('\n') + k + QLatin1Char('\t') + byProject.value(k);
    return out;
}

QSet<qint64> closedRemindersOf(const QString& stored, const QDate& today, const QString& project)
{
    QSet<qint64> out;
    // A project without a line yields an empty string and so an empty set; ids that are not
    // numbers are passed over.
    for (const QString& id : closedToday(stored, today).value(project).split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        bool ok = false;
        const qint64 v = id.toLongLong(&ok);
        if (ok)
            out.insert(v);
    }
    return out;
}

std::vector<TNotifyData> withoutClosedReminders(const std::vector<TNotifyData>& all, const QSet<qint64>& closed)
{
    std::vector<TNotifyData> out;
    for (const TNotifyData& r : all)
        if (!closed.contains(r.PERS_EVEN_ID))
            out.push_back(r);
    return out;
}

PersonContacts personContacts(db::Connection& c, qint64 persId)
{
    PersonContacts out;
    db::Statement st(c, QStringLiteral("SELECT FT.FACT_TYPE_CODE, PF.VALUE_TEXT FROM PERS_FACT PF INNER JOIN FACT_TYPE AS "
                                       "FT ON PF.FACT_TYPE_ID = FT.FACT_TYPE_ID WHERE (PF.PERS_ID = ?) AND "
                                       "(FT.FACT_TYPE_CODE LIKE ? OR FT.FACT_TYPE_CODE LIKE ?) ORDER BY PF.PERS_FACT_ID"));
    st.bind(1, persId);
    st.bind(2, QStringLiteral("PHON%"));
    st.bind(3, QStringLiteral("EMAIL%"));
    QStringList phones, emails;
    while (st.step()) {
        // Upper case lets codes stored in any letter case pass the tests below.
        const QString code = st.text(0).toUpper();
        const QString value = st.text(1);
        if (code.contains(QStringLiteral("PHON")))
            phones << value;
        else if (code.contains(QStringLiteral("EMAIL")))
            emails << value;
    }
    out.phones = phones.join(QStringLiteral(", "));
    out.emails = emails.join(QStringLiteral(", "));
    return out;
}

QString reminderWhenText(int daysLeft)
{
    // Negative values also read as today.
    if (daysLeft <= 0)
        return GetUIString(sToday);
    const LocRes key = countedKey(daysLeft, sInDays2, sInDays, sInDays3);
    return text::Format(GetUIString(key), {daysLeft});
}

QString reminderText(const TNotifyData& r, bool living, const PersonContacts& contacts)
{
    QStringList lines;
    lines << GetUIString(sPersEvent) + QStringLiteral(": ") + r.typeName;
    lines << GetUIString(sWhen) + QStringLiteral(": ") + reminderWhenText(r.daysLeft);
    lines << GetUIString(sEventDate) + QStringLiteral(": ") + r.eventDate.toString(QStringLiteral("dd.MM.yyyy"));
    lines << text::Format(countedText(sYearsLater, r.years), {r.years});
    QString text = lines.join(QStringLiteral("\r\n"));
    // Both contact lines are added even when empty, so the block keeps its two lines.
    if (living)
        text += QStringLiteral("\r\n") + contacts.phones + QStringLiteral("\r\n") + contacts.emails;
    return text;
}

QString reminderMailLink(const QString& emails)
{
    QString list = emails.trimmed();
    // The prefix may already be in the data; its 7 characters are cut so that the link does not
    // carry it twice.
    if (list.startsWith(QStringLiteral("mailto:"), Qt::CaseInsensitive))
        list = list.mid(7);
    if (!list.contains(QLatin1Char('@')))
        return {};
    QStringList encoded;
    // The list is split before encoding, since an encoded comma would become "%2C" and no longer
    // separate addresses. "@" is exempt and stays readable, while "?" becomes "%3F".
    for (const QString& a : list.split(QLatin1Char(','), Qt::SkipEmptyParts))
        encoded << QString::fromLatin1(QUrl::toPercentEncoding(a.trimmed(), "@"));
    return QStringLiteral("mailto:") + encoded.join(QLatin1Char(','));
}

} // namespace kl
