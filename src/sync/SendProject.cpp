#include "sync/SendProject.h"

#include "database/TdmMain.h"
#include "platform/core/Error.h"
#include "platform/db/Connection.h"
#include "platform/db/Statement.h"
#include "sync/HeldTexts.h"
#include "sync/SyncWire.h"

#include <QFileInfo>
#include <QRandomGenerator>

namespace kl::sync {

namespace {

// How a column goes out: integer, boolean ("True"/"False"), number, text.
enum Kind : char { I = 'i', B = 'b', F = 'f', T = 't' };

struct MessageDef {
    const char* command;
    const char* sql;
    const char* kinds; // one letter per selected column; '-' leaves it out
};

const MessageDef kMessages[] = {
    {"INIT_PERS",
     "SELECT PERS_ID, SEX, SURN, GIVN, MIDN, MAR_SURN, IS_LIFE, BIRTH_DATE_ID, BIRTH_PLACE_ID, DEAD_DATE_ID, "
     "DEAD_PLACE_ID, IS_PRIVATE, FAVORITE, NOTES FROM PERS",
     "itttttbiiiibbt"},
    {"INIT_FAM", "SELECT FAM_ID, PERS1_ID, PERS2_ID, TYPE_ID, IS_RAZVOD, RESN, NOTES FROM FAM", "iiiib-t"},
    {"INIT_CHILD", "SELECT CHILD_ID, FAM_ID, PERS_ID, TYPE_ID, TYPE_ID FROM CHILD", "iiiii"},
    {"INIT_BD",
     "SELECT P.PERS_ID, D.DATE_ID, D.STYLE_ID, D.TYPE_ID, D.TYPE_D1, D.D1, D.M1, D.Y1, D.TYPE_D2, D.D2, D.M2, D.Y2, "
     "D.DATE_STR FROM PERS AS P INNER JOIN DATES AS D ON P.BIRTH_DATE_ID = D.DATE_ID",
     "iiiiiiiiiiiit"},
    {"INIT_DD",
     "SELECT P.PERS_ID, D.DATE_ID, D.STYLE_ID, D.TYPE_ID, D.TYPE_D1, D.D1, D.M1, D.Y1, D.TYPE_D2, D.D2, D.M2, D.Y2, "
     "D.DATE_STR FROM PERS AS P INNER JOIN DATES AS D ON P.DEAD_DATE_ID = D.DATE_ID",
     "iiiiiiiiiiiit"},
    {"INIT_BPLACE",
     "SELECT P.PERS_ID, D.PLACE_ID, D.PARENT_ID, D.PLACE_TYPE_ID, D.SHORT_NAME, D.LONG_NAME, D.LATITUDE, D.LONGITUDE, "
     "D.NOTES FROM PERS AS P INNER JOIN PLACE AS D ON P.BIRTH_PLACE_ID = D.PLACE_ID",
     "iiiittfft"},
    {"INIT_DPLACE",
     "SELECT P.PERS_ID, D.PLACE_ID, D.PARENT_ID, D.PLACE_TYPE_ID, D.SHORT_NAME, D.LONG_NAME, D.LATITUDE, D.LONGITUDE, "
     "D.NOTES FROM PERS AS P INNER JOIN PLACE AS D ON P.DEAD_PLACE_ID = D.PLACE_ID",
     "iiiittfft"},
};

// Appends a text as the wire carries it (outText) without a copy of it.
void appendWire(QString& out, const QString& text)
{
    for (const QChar c : text)
        if (c != QLatin1Char('\r') && c != QLatin1Char('\n'))
            out += wireChar(c);
}

void appendValue(QString& out, const db::Statement& st, int i, char kind)
{
    if (st.isNull(i))
        return;
    switch (kind) {
    case B: out += outBool(st.int64(i) != 0); return;
    case F: out += outNumber(st.real(i)); return;
    case T: appendWire(out, st.text(i)); return;
    default:
        if (st.type(i) == 1 /* SQLITE_INTEGER */)
            out += QString::number(st.int64(i));
        else
            appendWire(out, st.text(i));
        return;
    }
}

QByteArray buildMessage(db::Connection& c, const MessageDef& m)
{
    QString records;
    int count = 0;
    db::Statement st(c, QString::fromLatin1(m.sql));
    const int kinds = int(qstrlen(m.kinds));
    while (st.step()) {
        for (int i = 0; i < kinds; ++i) {
            if (m.kinds[i] == '-')
                continue;
            appendValue(records, st, i, m.kinds[i]);
            records += QLatin1Char('#');
        }
        records += QLatin1Char('|');
        ++count;
    }
    // The head is ASCII: converted apart, the message is the same bytes
    // without a copy of the whole text before it.
    QByteArray out = (QString::fromLatin1(m.command) + QStringLiteral("|ALL|") + QString::number(count)
                      + QLatin1Char('|'))
                         .toUtf8();
    out += records.toUtf8();
    out += '\n';
    return out;
}

} // namespace

ProjectForMobile buildProjectForMobile(db::Connection& master, db::Connection& project, int projId,
                                       const QStringList& clientNos)
{
    db::Statement st(master, QStringLiteral("SELECT P.PROJ_ID, P.PROJ_NAME, P.NOTES, P.FILE_NAME, L.LANG_CODE FROM PROJ "
                                            "AS P INNER JOIN LANG AS L ON P.LANG_ID = L.LANG_ID WHERE P.PROJ_ID = ?"));
    st.bind(1, projId);
    if (!st.step())
        throw Error(QStringLiteral("The project %1 is not in the list of projects").arg(projId));
    ProjectForMobile out;
    out.projectRecord = QString::number(st.int64(0)) + QLatin1Char('#') + outText(st.text(1)) + QLatin1Char('#')
                      + outText(st.text(2)) + QLatin1Char('#') + outText(st.text(4));
    const QString file = st.text(3);
    if (file.isEmpty() || !QFileInfo(file).isFile())
        throw Error(QStringLiteral("The project file \"%1\" does not exist").arg(file));
    TdmMain::connectTo(project, file);
    {
        // The texts remembered are the ones these messages carry.
        db::Transaction tr(project);
        for (const MessageDef& m : kMessages)
            out.data.push_back(buildMessage(project, m));
        rememberSent(project, clientNos);
        tr.commit();
    }
    return out;
}

QByteArray initProjLine(const QString& clientNo, const QString& id, int targetProjectId, const QString& projectRecord)
{
    return (QStringLiteral("INIT_PROJ|") + clientNo + QLatin1Char('|') + id + QLatin1Char('|')
            + QString::number(targetProjectId) + QLatin1Char('|') + projectRecord + QLatin1Char('\n'))
        .toUtf8();
}

QString desktopId(db::Connection& master)
{
    const QString name = QStringLiteral("SYNC_SERVER_ID");
    const QString have =
        master.scalar(QStringLiteral("SELECT PARAM_VALUE FROM CONFIG WHERE PARAM_NAME = ?"), {{{}, name}}).toString();
    if (!have.isEmpty())
        return have;
    QString id = QStringLiteral("KL");
    for (int i = 0; i < 16; ++i)
        id += QStringLiteral("0123456789ABCDEF")[int(QRandomGenerator::global()->bounded(16))];
    master.exec(QStringLiteral("INSERT INTO CONFIG (PARAM_NAME, PARAM_VALUE) VALUES (?, ?)"), {{{}, name}, {{}, id}});
    return id;
}

} // namespace kl::sync
