// Random projects and random edits on the desktop and on one or two phones
// (some keeping 255 characters of a text, some whole texts), with sends and
// receives between them over the real server and wire: notes of many lines
// edited anywhere, every part of a name, a place's names. After every
// receive: a text the phone did not change is the desktop's, byte for byte,
// and nothing new is listed; what either side typed is there exactly once
// and what either side deleted is gone, or else the desktop's value stays
// and the list holds both values; and the same receive again changes no row
// of any table. The rule and the wire's limits are stated here on their own.
#include "EveryRow.h"
#include "PhoneExchanges.h"
#include "PhoneRoundTrip.h"

#include "common/strings/UIStrings.h"
#include "platform/db/Statement.h"
#include "support/CopyFixture.h"
#include "sync/ReceivedText.h"
#include "sync/SyncWire.h"

#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <rapidcheck/gtest.h>

#include <optional>
#include <ostream>
#include <set>

using namespace kl;

namespace {

using test::PhoneExchanges;

// The wire as a phone sees it, stated here on its own: a note goes without
// its line breaks, "|" and "#" as the look-alikes U+00A6 and U+FF03; a phone
// keeping short texts keeps the first 255 characters of a note.
constexpr qsizetype kShortPhoneKeeps = 255;
QString wireForm(QString s)
{
    s.remove(QLatin1Char('\r'));
    s.remove(QLatin1Char('\n'));
    s.replace(QLatin1Char('|'), QChar(0x00A6));
    s.replace(QLatin1Char('#'), QChar(0xFF03));
    return s;
}

// One step: 0 an edit on the desktop, 1 an edit on a phone, 2 a receive from
// a phone, 3 a send to every phone. `text` picks the text, `edit` the kind of
// edit (0 insert, 1 replace, 2 delete, 3 a new line or emptied), `at` and
// `len` where.
struct Op {
    int what, phone, text, edit, at, len;
};

void showValue(const Op& o, std::ostream& os)
{
    os << "{" << o.what << ", " << o.phone << ", " << o.text << ", " << o.edit << ", " << o.at << ", " << o.len << "}";
}

// A note of `lines` lines, its line ends CR LF or LF, "|" and "#" on some.
QString makeNote(int lines, int seed)
{
    QString s;
    for (int i = 0; i < lines; ++i) {
        s += QStringLiteral("Line %1 of the parish book").arg(i);
        if ((i + seed) % 3 == 0)
            s += QStringLiteral(" | witness");
        if ((i + seed) % 4 == 1)
            s += QStringLiteral(" # %1").arg(seed);
        s += (i + seed) % 2 ? QStringLiteral("\r\n") : QStringLiteral("\n");
    }
    return s;
}

// The texts edited: two person notes, a surname, the family's note, then
// the other parts of a name and a place's names. `kind` as the list of
// conflicts numbers records (1 person, 2 family, 3 place), `field` its field.
struct TextRef {
    int kind;
    const char* who;
    const char* column;
    int phonePos; // in the phone's record
    bool name;    // a whole value (not a note)
    int field;
};
const TextRef kTexts[] = {{1, "husband", "NOTES", 9, false, 4}, {1, "wife", "NOTES", 9, false, 4},
                          {1, "husband", "SURN", 5, true, 0},   {2, "family", "NOTES", 7, false, 0},
                          {1, "husband", "GIVN", 3, true, 1},   {1, "husband", "MIDN", 4, true, 2},
                          {1, "wife", "MAR_SURN", 6, true, 3},  {3, "town", "SHORT_NAME", 4, true, 0},
                          {3, "town", "LONG_NAME", 5, true, 1}};
constexpr int kTextCount = int(std::size(kTexts));

// A round of the line property: the desktop edits one line of a note and
// the phone another line that it holds as the desktop does, then the
// desktop receives (after a send when `send`). Lines and places are taken
// modulo what there is.
struct LineRound {
    int deskLine, deskEdit, deskAt, deskLen, phoneLine, phoneEdit, phoneAt, phoneLen;
    bool send;
};

void showValue(const LineRound& r, std::ostream& os)
{
    os << "{" << r.deskLine << ", " << r.deskEdit << ", " << r.deskAt << ", " << r.deskLen << ", " << r.phoneLine << ", "
       << r.phoneEdit << ", " << r.phoneAt << ", " << r.phoneLen << ", " << r.send << "}";
}

// An edit strictly inside a line of `size` characters (at least 4): `len`
// characters from `at` become `text`.
struct LineEdit {
    qsizetype at, len;
    QString text;
    QString applied(const QString& s) const { return s.left(at) + text + s.mid(at + len); }
};

// Whether `now` ends with the mark and, below it, the phone's text `sent`
// (wire form) as the user wrote it: the same characters once put on the wire
// again.
bool endsWithPhoneText(const QString& now, const QString& sent)
{
    const QString mark = GetUIString(LocRes::sSyncPhoneText);
    const qsizetype at = now.lastIndexOf(mark);
    if (at < 0)
        return false;
    QString below = now.mid(at + mark.size());
    if (below.startsWith(QStringLiteral("\r\n")))
        below.remove(0, 2);
    else if (below.startsWith(QLatin1Char('\n')))
        below.remove(0, 1);
    else
        return false;
    return wireForm(below).trimmed() == sent.trimmed();
}

QSet<QString> tokens(const QString& s)
{
    static const QRegularExpression re(QStringLiteral("<t\\d+>"));
    QSet<QString> out;
    for (auto it = re.globalMatch(s); it.hasNext();)
        out.insert(it.next().captured());
    return out;
}

class Scenario {
public:
    Scenario(const std::vector<int>& keeps, const std::vector<std::pair<int, int>>& notes)
    {
        project_.open(src_.database);
        const int target = test::PhoneRoundTrip::registerProject(dm_, src_.database);
        for (int i = 0; i < kTextCount; ++i)
            if (!kTexts[i].name && size_t(i) < notes.size())
                setDesktop(i, makeNote(notes[size_t(i)].first, notes[size_t(i)].second));
        x_ = std::make_unique<PhoneExchanges>(dm_, target, dir_.path(), keeps);
        base_.assign(keeps.size(), std::vector<QString>(kTextCount));
    }

    // Runs the steps after a first send; an empty text when every check held.
    QString run(const std::vector<Op>& ops)
    {
        send();
        for (const Op& o : ops) {
            if (::testing::Test::HasFailure())
                return QStringLiteral("an exchange failed");
            const size_t k = size_t(o.phone) % x_->phones.size();
            const int text = o.text % kTextCount;
            const QString what = step(o, k, text);
            if (!what.isEmpty())
                return what;
        }
        return ::testing::Test::HasFailure() ? QStringLiteral("an exchange failed") : QString();
    }

    // The line property on the note of text 0 with the phone 0: after every
    // round the desktop holds both edits and nothing is listed.
    QString runLineRounds(const std::vector<LineRound>& rounds)
    {
        const int keeps = x_->phones[0].keeps;
        QStringList desk, ends;
        const QString note = desktop(0);
        for (qsizetype b = 0; b < note.size();) {
            qsizetype e = note.indexOf(QLatin1Char('\n'), b);
            e = e < 0 ? note.size() : e + 1;
            const QString line = note.mid(b, e - b);
            const qsizetype br = line.endsWith(QStringLiteral("\r\n")) ? 2 : line.endsWith(QLatin1Char('\n')) ? 1 : 0;
            desk << line.chopped(br);
            ends << line.right(br);
            b = e;
        }
        const auto joined = [&] {
            QString out;
            for (qsizetype i = 0; i < desk.size(); ++i)
                out += desk[i] + ends[i];
            return out;
        };
        // What the phone holds: whole lines (each as the desktop has it or
        // not), then the start of the line its cut falls in.
        QStringList full;
        QString rest;
        std::vector<bool> same;
        // Whether the note went out by a send since the last receive (the
        // phone has not yet sent it back).
        bool fresh = false;
        const auto sent = [&]() -> QString {
            send();
            fresh = true;
            const QString held = phone(0, 0);
            full.clear();
            same.clear();
            qsizetype at = 0;
            for (const QString& line : std::as_const(desk)) {
                const QString wire = wireForm(line);
                if (at + wire.size() > held.size())
                    break;
                full << wire;
                same.push_back(true);
                at += wire.size();
            }
            rest = held.mid(at);
            if (!wireForm(joined()).startsWith(held))
                return QStringLiteral("the phone does not hold the start of what was sent: ") + held;
            return {};
        };
        QString failure = sent();
        for (const LineRound& r : rounds) {
            if (!failure.isEmpty())
                return failure;
            if (r.send && !(failure = sent()).isEmpty())
                return failure;
            std::vector<qsizetype> mine, theirs;
            for (qsizetype j = 0; j < qsizetype(full.size()); ++j)
                if (same[size_t(j)] && full[j].size() >= 4)
                    mine.push_back(j);
            if (mine.empty())
                continue;
            const qsizetype j = mine[size_t(r.phoneLine) % mine.size()];
            for (qsizetype i = 0; i < desk.size(); ++i)
                if (i != j && desk[i].size() >= 4)
                    theirs.push_back(i);
            if (theirs.empty())
                continue;
            const qsizetype i = theirs[size_t(r.deskLine) % theirs.size()];
            desk[i] = lineEdit(desk[i].size(), r.deskEdit, r.deskAt, r.deskLen, true).applied(desk[i]);
            setDesktop(0, joined());
            // A phone that keeps 255 characters does not lengthen its text
            // past them (it would cut its own end).
            const bool grow = keeps == 0 || full.join(QString()).size() + rest.size() + 8 <= keeps;
            const LineEdit edit = lineEdit(full[j].size(), r.phoneEdit, r.phoneAt, r.phoneLen, grow);
            // A whole-note phone's change that reaches past what a phone
            // keeping 255 characters holds, of a note it has not sent back
            // since it went out, with too few of the note's characters after
            // it to tell it from that phone typing them at the end of its
            // part: the merge may keep both texts and list them.
            qsizetype lineAt = 0;
            for (qsizetype l = 0; l < j; ++l)
                lineAt += full[l].size();
            const qsizetype heldSize = full.join(QString()).size() + rest.size();
            const qsizetype changeEnd = lineAt + edit.at + edit.len;
            const bool doubt = keeps == 0 && fresh && heldSize > kShortPhoneKeeps
                && changeEnd >= kShortPhoneKeeps && heldSize - changeEnd < kWholeEvidence;
            const QString deskBefore = joined();
            full[j] = edit.applied(full[j]);
            const QString phoneText = full.join(QString()) + rest;
            setPhone(0, 0, phoneText);
            desk[j] = edit.applied(desk[j]);
            if (i < qsizetype(same.size()))
                same[size_t(i)] = false;
            x_->receive(0);
            fresh = false;
            if (::testing::Test::HasFailure())
                return QStringLiteral("an exchange failed");
            const QString now = desktop(0);
            if (doubt && x_->conflicts.size() == 1) {
                const bool kept = now.startsWith(deskBefore) && endsWithPhoneText(now, phoneText);
                if (!kept)
                    return QStringLiteral("a doubt not kept whole: expected \"%1\" and the phone's \"%2\", now \"%3\"")
                        .arg(deskBefore, phoneText, now);
                // Both texts stand in the note now; the rounds' lines no
                // longer follow it.
                return {};
            }
            if (!x_->conflicts.empty() || now != joined())
                return QStringLiteral("lines %1 (desktop) and %2 (phone): %3 listed, expected \"%4\", now \"%5\"")
                    .arg(i)
                    .arg(j)
                    .arg(x_->conflicts.size())
                    .arg(joined(), now);
        }
        return failure;
    }

    // After a send, the phone deletes the note of text 0 from character
    // `from` of what it holds to its end. A text that then ends before where
    // a phone keeping 255 characters cuts reads as well as that phone deleting
    // the end of its part: both texts are kept whole and the note listed.
    // Otherwise it reads as a cut phone that changed nothing (the phone's
    // text ends where that cut falls), or the deletion is taken exactly.
    QString runEndDeleted(int from)
    {
        send();
        const QString before = desktop(0);
        const QString held = phone(0, 0);
        const QString sent = held.left(from % (held.size() + 1));
        const qsizetype cut = kShortPhoneKeeps;
        const bool longNote = wireForm(before).size() > cut;
        const bool same = sent.trimmed() == held.trimmed() || (longNote && sent.trimmed() == held.left(cut).trimmed());
        // The phone's text ends before the cut, or so little past it that
        // a cut phone may have typed it.
        const bool doubt = longNote && !same && sent.size() < cut + kWholeEvidence;
        setPhone(0, 0, sent);
        // What the phone holds is the exchange's own record.
        const QStringList heldRows{QStringLiteral("MOBILE_HELD")};
        const QMap<QString, test::Rows> rows = test::everyRow(project_, heldRows);
        x_->receive(0);
        if (::testing::Test::HasFailure())
            return QStringLiteral("an exchange failed");
        const QString now = desktop(0);
        const bool listed = x_->conflicts.size() == 1 && x_->conflicts[0].id == id(0);
        const QString where = QStringLiteral("held \"%1\", sent \"%2\", was \"%3\", now \"%4\"").arg(held, sent, before, now);
        if (listed) {
            const bool kept = now.startsWith(before) && endsWithPhoneText(now, sent);
            if (!doubt || !kept)
                return (doubt ? QStringLiteral("listed, both texts not kept: ") : QStringLiteral("listed, though no doubt: ")) + where;
        } else if (!x_->conflicts.empty()) {
            return QStringLiteral("another text listed: ") + where;
        } else if (same) {
            if (!test::differences(rows, test::everyRow(project_, heldRows)).isEmpty())
                return QStringLiteral("nothing deleted, yet rows changed: ") + where;
        } else if (doubt && sent.size() < cut) {
            return QStringLiteral("either phone's deletion, not listed: ") + where;
        } else if (wireForm(now).trimmed() != sent.trimmed()) {
            return QStringLiteral("the deletion not taken exactly: ") + where;
        }
        return secondReceiveChanges();
    }

    // After a send, the phone replaces the note of text 0 from character
    // `from` of what it holds to its end with `typed`. A text that then ends
    // before where a phone keeping 255 characters cuts reads as that phone
    // retyping the end of its part as well as a phone holding the whole note
    // retyping the note's end: both texts are kept whole and the note listed.
    // A text that still reaches the cut reads as that phone typing over the
    // end of its part (the part past it stays), whichever phone sent it,
    // unless it goes on past the cut by more than a cut phone may have typed:
    // then the phone held the whole note, and its new end is taken exactly.
    // `deskEdits`: the desktop types into the note's last line (past the
    // cut) before the receive: the same holds of its value then.
    QString runEndRetyped(int from, const QString& typed, bool deskEdits)
    {
        send();
        if (deskEdits) {
            QString v = desktop(0);
            v.insert(v.lastIndexOf(QStringLiteral("Line ")) + 5, QStringLiteral("DESK "));
            setDesktop(0, v);
        }
        const QString before = desktop(0);
        const QString held = phone(0, 0);
        const qsizetype at = from % (held.size() + 1);
        const QString sent = held.left(at) + typed;
        const QString wire = wireForm(before);
        const qsizetype cut = kShortPhoneKeeps;
        const bool longNote = wire.size() > cut;
        const QString asCut = wire.left(at) + typed + wire.mid(cut);
        setPhone(0, 0, sent);
        x_->receive(0);
        if (::testing::Test::HasFailure())
            return QStringLiteral("an exchange failed");
        const QString now = desktop(0);
        const QString got = wireForm(now).trimmed();
        const bool listed = x_->conflicts.size() == 1 && x_->conflicts[0].id == id(0);
        const bool kept = listed && keptBoth(now, before, sent);
        const QString where = QStringLiteral("held \"%1\", sent \"%2\", was \"%3\", now \"%4\"").arg(held, sent, before, now);
        if (!x_->conflicts.empty() && !listed)
            return QStringLiteral("another text listed: ") + where;
        if (!longNote) {
            if (listed || got != sent.trimmed())
                return QStringLiteral("a short note's end not taken exactly: ") + where;
        } else if (sent.size() < cut) {
            if (!kept)
                return QStringLiteral("either phone's retyped end, not kept and listed: ") + where;
        } else if (x_->phones[0].keeps > 0) {
            if (listed || got != asCut.trimmed())
                return QStringLiteral("a cut phone's typing over its end not taken: ") + where;
        } else if (deskEdits) {
            // What the desktop typed past the cut is where the phone's end
            // went, and the phone may have held it whole.
            if (!kept && !(at < cut + kWholeEvidence && !listed && got == asCut.trimmed()))
                return QStringLiteral("a retyped end beside the desktop's, not kept: ") + where;
        } else {
            const bool either = at < cut + kWholeEvidence && (kept || got == asCut.trimmed());
            if (!either && (listed || got != sent.trimmed()))
                return QStringLiteral("the retyped end not taken exactly: ") + where;
        }
        return secondReceiveChanges();
    }

private:
    // The desktop's value as it was, then the phone's text under the mark.
    static bool keptBoth(const QString& now, const QString& before, const QString& sent)
    {
        return now.startsWith(before) && endsWithPhoneText(now, sent);
    }

    // The same receive again changes nothing.
    QString secondReceiveChanges()
    {
        const QMap<QString, test::Rows> once = test::everyRow(project_);
        x_->receive(0);
        const QStringList changed = test::differences(once, test::everyRow(project_));
        if (!changed.isEmpty())
            return QStringLiteral("a second receive changed ") + changed.join(QLatin1Char(' '));
        return {};
    }

    // Characters of the sent text, past where a cut phone's part ends, that
    // tell that the phone held them.
    static constexpr qsizetype kWholeEvidence = 8;

    LineEdit lineEdit(qsizetype size, int kind, int at, int len, bool grow)
    {
        LineEdit e{1 + at % (size - 2), 0, {}};
        e.len = 1 + len % (size - 1 - e.at);
        switch (kind % 3) {
        case 0:
            e.len = 0;
            e.text = token();
            break;
        case 1:
            e.text = token();
            break;
        default:
            break;
        }
        if (!grow && e.text.size() > e.len)
            e.text.clear();
        if (e.text.isEmpty() && e.len == 0)
            e.len = 1;
        return e;
    }

    int id(int text) const { return src_.id.at(kTexts[text].who); }
    static QLatin1String table(int text) { return QLatin1String(kTables[kTexts[text].kind - 1]); }
    static QLatin1String key(int text) { return QLatin1String(kKeys[kTexts[text].kind - 1]); }
    QString desktop(int text)
    {
        return project_
            .scalar(QStringLiteral("SELECT %1 FROM %2 WHERE %3 = ?").arg(QLatin1String(kTexts[text].column), table(text), key(text)),
                    {{{}, id(text)}})
            .toString();
    }
    void setDesktop(int text, const QString& value)
    {
        project_.exec(QStringLiteral("UPDATE %2 SET %1 = ? WHERE %3 = ?").arg(QLatin1String(kTexts[text].column), table(text), key(text)),
                      {{{}, value}, {{}, id(text)}});
    }
    static constexpr const char* kTables[] = {"PERS", "FAM", "PLACE"};
    static constexpr const char* kKeys[] = {"PERS_ID", "FAM_ID", "PLACE_ID"};
    static constexpr int kMessages[] = {1, 2, 5};
    QString& message(size_t k, int text) { return x_->phones[k].held[kMessages[kTexts[text].kind - 1]]; }
    QString phone(size_t k, int text)
    {
        QString out;
        PhoneExchanges::editRecords(message(k, text), [&](QStringList& v) {
            if (v.value(1) == QString::number(id(text)))
                out = PhoneExchanges::unquoted(v.value(kTexts[text].phonePos));
        });
        return out;
    }
    void setPhone(size_t k, int text, const QString& value)
    {
        PhoneExchanges::editRecords(message(k, text), [&](QStringList& v) {
            if (v.value(1) == QString::number(id(text)))
                v[kTexts[text].phonePos] = PhoneExchanges::quoted(value);
        });
    }

    QString token() { return QStringLiteral("<t%1>").arg(++tokens_); }

    // One edit of a text: on the desktop's value (`lines`: with line breaks)
    // or on a phone's.
    QString edited(const QString& s, const Op& o, bool lines)
    {
        const qsizetype at = o.at % (s.size() + 1);
        const qsizetype len = std::min<qsizetype>(o.len, s.size() - at);
        switch (o.edit) {
        case 0:
            return s.left(at) + token() + s.mid(at);
        case 1:
            return s.left(at) + token() + s.mid(at + len);
        case 2:
            return s.left(at) + s.mid(at + len);
        default:
            if (o.len % 5 == 0)
                return QString();
            const QString added = lines ? QString(QStringLiteral("\r\nNew line ") + token() + QStringLiteral("\r\n"))
                                        : QString(QStringLiteral(" ") + QChar(0x00A6) + token() + QChar(0xFF03) + QLatin1Char(' '));
            return s.left(at) + added + s.mid(at);
        }
    }

    QString step(const Op& o, size_t k, int text)
    {
        switch (o.what) {
        case 0:
            setDesktop(text, kTexts[text].name ? QStringLiteral("D") + token() : edited(desktop(text), o, true));
            return {};
        case 1: {
            QString v = kTexts[text].name ? QStringLiteral("P") + token() : edited(phone(k, text), o, false);
            if (x_->phones[k].keeps > 0)
                v.truncate(x_->phones[k].keeps);
            setPhone(k, text, v);
            quiet_[k] = false;
            return {};
        }
        case 2:
            return receive(k);
        default:
            send();
            return {};
        }
    }

    void send()
    {
        x_->send();
        quiet_.assign(x_->phones.size(), false);
        for (size_t k = 0; k < x_->phones.size(); ++k)
            for (int i = 0; i < kTextCount; ++i)
                base_[k][size_t(i)] = phone(k, i);
    }

    QString receive(size_t k)
    {
        std::vector<QString> before;
        std::vector<ListRow> rowsBefore;
        for (int i = 0; i < kTextCount; ++i) {
            before.push_back(desktop(i));
            rowsBefore.push_back(listedRow(k, i));
        }
        // A phone that changed nothing since its last receive changes no
        // row, whatever the desktop or another phone did meanwhile.
        const bool quiet = quiet_[k];
        const QMap<QString, test::Rows> first = quiet ? test::everyRow(project_) : QMap<QString, test::Rows>();
        x_->receive(k);
        if (quiet) {
            const QStringList changed = test::differences(first, test::everyRow(project_));
            if (!changed.isEmpty())
                return QStringLiteral("a phone that changed nothing changed ") + changed.join(QLatin1Char(' '));
        }
        quiet_[k] = true;
        for (int i = 0; i < kTextCount; ++i) {
            const QString failure = check(k, i, before[size_t(i)], rowsBefore[size_t(i)]);
            if (!failure.isEmpty())
                return failure;
            base_[k][size_t(i)] = phone(k, i);
        }
        // The same receive again changes nothing.
        const QMap<QString, test::Rows> once = test::everyRow(project_);
        x_->receive(k);
        const QStringList changed = test::differences(once, test::everyRow(project_));
        if (!changed.isEmpty())
            return QStringLiteral("a second receive changed ") + changed.join(QLatin1Char(' '));
        return {};
    }

    using ListRow = std::optional<std::pair<QString, QString>>;
    // The values of the list's row of phone `k` about text `i`: here, the
    // phone's; none when there is no row.
    ListRow listedRow(size_t k, int i)
    {
        db::Statement st(project_, QStringLiteral("SELECT DESKTOP_VALUE, PHONE_VALUE FROM MOBILE_CONFLICT WHERE CLIENT_NO = ? "
                                                  "AND REC_KIND = ? AND REC_ID = ? AND FIELD = ?"));
        st.bind(1, x_->phones[k].no);
        st.bind(2, kTexts[i].kind);
        st.bind(3, id(i));
        st.bind(4, kTexts[i].field);
        if (!st.step())
            return std::nullopt;
        return std::pair{st.text(0), st.text(1)};
    }

    // The rule for text `i` after a receive from phone `k` (`was`: the
    // desktop's value before it). What the phone did not change since it
    // got it stays the desktop's, and nothing is listed. Else either the
    // edits of both sides are in the value (a whole value: the one side's
    // that changed; a note: what each side typed there once, what each side
    // deleted gone), or the desktop's value stays, a note with the phone's
    // text below the mark, and the list holds both values.
    QString check(size_t k, int i, const QString& was, const ListRow& rowBefore)
    {
        const TextRef& t = kTexts[i];
        const QString now = desktop(i);
        const QString held = base_[k][size_t(i)], sent = phone(k, i);
        const ListRow row = listedRow(k, i);
        const QString where = QStringLiteral("text %1 from phone %2: was \"%3\", phone held \"%4\", sent \"%5\", now \"%6\", listed %7")
                                  .arg(i).arg(k).arg(was, held, sent, now)
                                  .arg(row ? QStringLiteral("[%1] [%2]").arg(row->first, row->second) : QStringLiteral("no"));
        const bool marked = !t.name && now.contains(GetUIString(LocRes::sSyncPhoneText))
                         && !was.contains(GetUIString(LocRes::sSyncPhoneText));
        if (sent.trimmed() == held.trimmed()) {
            if (now != was || row != rowBefore)
                return QStringLiteral("unchanged on the phone but changed or listed: ") + where;
            return {};
        }
        const bool both = row && row->first == was && wireForm(row->second).trimmed() == sent.trimmed();
        if (marked && !row)
            return QStringLiteral("both texts kept, never listed: ") + where;
        if (both) {
            const bool kept = t.name ? now == was : now.startsWith(was) && endsWithPhoneText(now, sent);
            if (!kept)
                return QStringLiteral("listed, the desktop's value and the phone's not kept: ") + where;
            return {};
        }
        if (row != rowBefore)
            return QStringLiteral("listed without both values: ") + where;
        if (t.name) {
            // Taken: the phone's value, unless the desktop changed it too.
            if (was.trimmed() != held.trimmed() && was.trimmed() != sent.trimmed())
                return QStringLiteral("a value set on both sides, one dropped: ") + where;
            if (now.trimmed() != sent.trimmed())
                return QStringLiteral("a value set on the phone not taken: ") + where;
            return {};
        }
        const QString wire = wireForm(now);
        QSet<QString> added = tokens(sent) - tokens(held);
        added += tokens(wireForm(was)) - tokens(held);
        for (const QString& tok : std::as_const(added))
            if (wire.count(tok) != 1)
                return QStringLiteral("%1 is there %2 times: ").arg(tok).arg(wire.count(tok)) + where;
        const QSet<QString> removed = (tokens(held) - tokens(sent)) + (tokens(held) - tokens(wireForm(was)));
        for (const QString& tok : removed)
            if (wire.contains(tok))
                return QStringLiteral("%1 was deleted, and is there: ").arg(tok) + where;
        return {};
    }

    QTemporaryDir dir_;
    QString master_ = test::makeMaster(dir_.path());
    test::DataModuleFixture dm_{QString(), master_};
    test::CopySource src_ = test::makeCopySource(dir_.path() + QStringLiteral("/src"));
    db::Connection project_;
    std::unique_ptr<PhoneExchanges> x_;
    std::vector<std::vector<QString>> base_; // [phone][text]: what it held at its last exchange
    int tokens_ = 0;
    std::vector<bool> quiet_; // [phone]: no edit since its last receive
};

QString runScenario(const std::vector<int>& keeps, const std::vector<std::pair<int, int>>& notes, const std::vector<Op>& ops)
{
    Scenario s(keeps, notes);
    return s.run(ops);
}

rc::Gen<Op> genOp()
{
    return rc::gen::map(rc::gen::tuple(rc::gen::inRange(0, 4), rc::gen::inRange(0, 2), rc::gen::inRange(0, kTextCount),
                                       rc::gen::inRange(0, 4), rc::gen::inRange(0, 4000), rc::gen::inRange(0, 120)),
                        [](const std::tuple<int, int, int, int, int, int>& t) {
                            return Op{std::get<0>(t), std::get<1>(t), std::get<2>(t), std::get<3>(t), std::get<4>(t),
                                      std::get<5>(t)};
                        });
}

rc::Gen<LineRound> genLineRound()
{
    return rc::gen::map(rc::gen::tuple(rc::gen::inRange(0, 100), rc::gen::inRange(0, 3), rc::gen::inRange(0, 100),
                                       rc::gen::inRange(0, 30), rc::gen::inRange(0, 100), rc::gen::inRange(0, 3),
                                       rc::gen::inRange(0, 100), rc::gen::inRange(0, 30), rc::gen::inRange(0, 4)),
                        [](const std::tuple<int, int, int, int, int, int, int, int, int>& t) {
                            return LineRound{std::get<0>(t), std::get<1>(t), std::get<2>(t), std::get<3>(t), std::get<4>(t),
                                             std::get<5>(t), std::get<6>(t), std::get<7>(t), std::get<8>(t) == 0};
                        });
}

QString runEndScenario(int keeps, int lines, int seed, int from)
{
    Scenario s({keeps}, {{lines, seed}});
    return s.runEndDeleted(from);
}

QString runEndRetypedScenario(int keeps, int lines, int seed, int from, const QString& typed, bool deskEdits = false)
{
    Scenario s({keeps}, {{lines, seed}});
    return s.runEndRetyped(from, typed, deskEdits);
}

QString runLineScenario(int keeps, int lines, int seed, const std::vector<LineRound>& rounds)
{
    Scenario s({keeps}, {{lines, seed}});
    return s.runLineRounds(rounds);
}

} // namespace

RC_GTEST_PROP(SyncMergeProperty, NoEditIsLostAndASecondReceiveChangesNothing, ())
{
    const auto keeps = *rc::gen::container<std::vector<int>>(size_t(*rc::gen::inRange(1, 3)), rc::gen::element(0, 255));
    const auto notes = *rc::gen::container<std::vector<std::pair<int, int>>>(
        size_t(kTextCount), rc::gen::pair(rc::gen::inRange(0, 80), rc::gen::inRange(0, 12)));
    const auto ops = *rc::gen::resize(20, rc::gen::container<std::vector<Op>>(genOp()));
    const QString failure = runScenario(keeps, notes, ops);
    RC_LOG() << failure.toStdString();
    RC_ASSERT(failure.isEmpty());
}

// Edits on different lines of one note, on the desktop and on the phone,
// merge at every exchange: what the phone held is found again line by line,
// though none of its words were kept.
RC_GTEST_PROP(SyncMergeProperty, EditsOnDifferentLinesMergeAtEveryExchange, ())
{
    const int keeps = *rc::gen::element(0, 255);
    const int lines = *rc::gen::inRange(3, 13);
    const int seed = *rc::gen::inRange(0, 12);
    const auto rounds = *rc::gen::container<std::vector<LineRound>>(size_t(*rc::gen::inRange(2, 5)), genLineRound());
    const QString failure = runLineScenario(keeps, lines, seed, rounds);
    RC_LOG() << failure.toStdString();
    RC_ASSERT(failure.isEmpty());
}

// A phone deletes the end of a note: where the text it sends cannot tell
// whether it held 255 characters of the note or all of it, nothing is
// guessed away; else the deletion is taken exactly.
RC_GTEST_PROP(SyncMergeProperty, AnEndDeletedIsTakenOrListedNeverGuessed, ())
{
    const int keeps = *rc::gen::element(0, 255);
    const int lines = *rc::gen::inRange(2, 20);
    const int seed = *rc::gen::inRange(0, 12);
    const int from = *rc::gen::oneOf(rc::gen::inRange(0, 600), rc::gen::inRange(240, 275));
    const QString failure = runEndScenario(keeps, lines, seed, from);
    RC_LOG() << failure.toStdString();
    RC_ASSERT(failure.isEmpty());
}

// A phone deletes the end of a note and types in its place: where the text
// it sends cannot tell whether it held 255 characters of the note or all of
// it, both texts are kept and listed; a phone typing over the end of its part
// keeps the part past it; else the new end is taken exactly.
RC_GTEST_PROP(SyncMergeProperty, AnEndRetypedIsTakenOrListedNeverGuessed, ())
{
    const int keeps = *rc::gen::element(0, 255);
    const int lines = *rc::gen::inRange(2, 20);
    const int seed = *rc::gen::inRange(0, 12);
    const int from = *rc::gen::oneOf(rc::gen::inRange(0, 600), rc::gen::inRange(235, 275));
    // Letters the notes never hold, so that nothing typed is read as kept.
    const QString typed = QStringLiteral("ACROSS-TYPED-ANEW").left(*rc::gen::inRange(1, 18));
    const QString failure = runEndRetypedScenario(keeps, lines, seed, from, typed);
    RC_LOG() << failure.toStdString();
    RC_ASSERT(failure.isEmpty());
}

// Ends retyped on either kind of phone, a long note not sent back since it
// went out.
TEST(SyncMergeProperty, EndsRetypedStayFixed)
{
    struct Case {
        const char* name;
        int keeps, lines, seed, from;
        const char* typed;
        bool deskEdits;
    };
    const std::vector<Case> cases = {
        {"a whole-note phone replaces the end from character 240 (listed)", 0, 12, 3, 240, "TYPED", false},
        {"a cut phone replaces the end of its part from character 240 (listed)", 255, 12, 3, 240, "TYPED", false},
        {"a whole-note phone replaces the end from character 240; the desktop types into the last line (listed)",
         0, 12, 3, 240, "TYPED", true},
        {"a whole-note phone replaces the end of a short note", 0, 6, 3, 140, "TYPED", false},
        {"a cut phone types over the end of its part, 256 characters back", 255, 12, 3, 250, "ACROSS", false},
        {"a cut phone types over the end of its part; the desktop types into the last line",
         255, 12, 3, 250, "ACROSS", true},
        {"a cut phone types at the end of its part", 255, 12, 3, 255, "ACROSS", false},
        {"a whole-note phone replaces the end from well past the cut", 0, 12, 3, 300, "TYPED", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(runEndRetypedScenario(c.keeps, c.lines, c.seed, c.from, QString::fromLatin1(c.typed), c.deskEdits).toStdString(),
                  "");
    }
}

// Sequences the property once found at fault, kept as they shrank.
TEST(SyncMergeProperty, SequencesFoundOnceStayFixed)
{
    struct Case {
        const char* name;
        std::vector<int> keeps;
        std::vector<std::pair<int, int>> notes;
        std::vector<Op> ops;
    };
    const std::vector<Case> cases = {
        {"a phone sends again what it held after another phone's edit of the same note was taken",
         {0, 255},
         {{40, 1}, {3, 2}, {0, 0}, {5, 3}},
         {{1, 0, 0, 1, 10, 5}, {2, 0, 0, 0, 0, 0}, {1, 1, 0, 1, 300, 5}, {2, 1, 0, 0, 0, 0}, {2, 0, 0, 0, 0, 0}}},
        {"the desktop renames after a receive; the phone sends its name back unchanged",
         {255},
         {{2, 0}, {0, 0}, {0, 0}, {0, 0}},
         {{1, 0, 2, 0, 0, 0}, {2, 0, 0, 0, 0, 0}, {0, 0, 2, 0, 0, 0}, {2, 0, 0, 0, 0, 0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(runScenario(c.keeps, c.notes, c.ops).toStdString(), "");
    }
}

// Line rounds the property once found at fault, kept as they shrank.
TEST(SyncMergeProperty, LineRoundsFoundOnceStayFixed)
{
    struct Case {
        const char* name;
        int keeps, lines, seed;
        std::vector<LineRound> rounds;
    };
    const std::vector<Case> cases = {
        {"after a receive the phone edits a line, the desktop another one",
         255, 5, 2, {{0, 1, 25, 7, 0, 0, 0, 0, true}, {2, 0, 0, 0, 5, 0, 0, 0, false}}},
        {"a whole-note phone edits a line; the desktop the line a cut phone's end falls in",
         0, 10, 0, {{25, 0, 16, 0, 0, 0, 0, 0, true}}},
        {"a whole-note phone replaces most of the line a cut phone's end falls in; the desktop inserts into the first",
         0, 9, 0, {{0, 0, 0, 0, 35, 1, 2, 15, true}, {0, 0, 0, 0, 0, 0, 0, 0, true}}},
        {"after a receive a cut phone edits a line, the desktop a line past the phone's part",
         255, 11, 10, {{13, 1, 0, 16, 0, 0, 0, 0, true}, {8, 0, 0, 0, 18, 0, 0, 0, false}}},
        {"three receives, the desktop and the phone each typing at the start of a line next to the other's",
         255, 3, 0, {{0, 1, 21, 11, 1, 0, 0, 0, true}, {3, 0, 0, 0, 0, 0, 0, 0, false}, {0, 0, 0, 0, 0, 0, 0, 0, false}}},
        {"after a receive the phone types into a line again; the desktop retyped the end of the line before",
         255, 7, 1, {{0, 1, 21, 11, 1, 0, 0, 0, true}, {1, 0, 0, 0, 0, 0, 0, 0, false}}},
        {"a cut phone types into a line after a receive; the desktop into the first",
         255, 10, 0, {{0, 0, 0, 0, 0, 0, 0, 0, true}, {23, 1, 0, 14, 0, 0, 0, 0, false}, {0, 0, 0, 0, 17, 0, 0, 0, false}}},
        {"a whole-note phone deletes from a line just past a cut phone's end; the desktop types into the first",
         0, 10, 7, {{0, 0, 0, 0, 0, 0, 0, 0, true}, {0, 0, 0, 0, 8, 2, 38, 20, true}}},
        {"a whole-note phone types into the line a cut phone's end falls in; the desktop into the line before",
         0, 10, 5, {{0, 0, 0, 0, 0, 0, 0, 0, true}, {0, 0, 0, 0, 0, 0, 0, 0, true}, {34, 0, 0, 0, 18, 0, 1, 0, true}}},
        {"a cut phone edits lines over three receives; the desktop changed the line its cut falls in before the first",
         255, 11, 4, {{57, 0, 0, 0, 0, 0, 0, 0, true}, {0, 0, 0, 0, 61, 1, 0, 23, false}, {62, 2, 0, 24, 2, 0, 0, 0, false}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(runLineScenario(c.keeps, c.lines, c.seed, c.rounds).toStdString(), "");
    }
}
