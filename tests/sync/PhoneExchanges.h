#pragma once

// Exchanges one at a time between the desktop and one or more phones over
// the loopback network: the desktop sends the project to every phone, or
// receives it back from one, as the synchronisation tab does. Each phone
// (a SyncTestClient) keeps what it got, cut to its length when it keeps only
// the start of a text, and sends back what a test changed in it.

#include "database/DmMemTables.h"
#include "database/TdmMain.h"
#include "platform/db/Connection.h"
#include "support/DataModuleFixture.h"
#include "support/ProjectFixture.h"
#include "support/SyncTestClient.h"
#include "support/SyncTestUi.h"
#include "sync/ImportMobile.h"
#include "sync/SendProject.h"
#include "sync/SyncServer.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace kl::test {

class PhoneExchanges {
public:
    // One phone: its number and how many characters of a text it keeps (0: all).
    struct Phone {
        QString no;
        int keeps = 0;
        std::unique_ptr<SyncTestClient> client;
        // The six messages it sends back ("GET_PROJ" ... "GET_PLACE"), as it
        // holds the project now.
        QStringList held;
    };

    PhoneExchanges(DataModuleFixture& dm, int target, const QString& projectsFolder, const std::vector<int>& keeps)
        : dm_(dm), target_(target), server_(dm.dm(), ui_)
    {
        ui_.server = &server_;
        id_ = sync::desktopId(dm->ADOConnectionM);
        ui_.import = [this, projectsFolder] {
            sync::MobileImportOptions o;
            o.master = &dm_->ADOConnectionM;
            o.templateDir = binDir();
            o.projectsFolder = projectsFolder;
            o.target = target_;
            o.desktopId = id_;
            o.clientNo = ui_.importedFrom;
            const sync::MobileImportResult r = sync::ImportMobileProject(dm_.dm(), dm_->ADOConnectionA, o);
            dm_->ADOConnectionA.close();
            conflicts = r.conflicts;
            conflictText = r.conflictText;
            return r.ok;
        };
        server_.start(QStringLiteral("127.0.0.1"), 0);
        for (size_t k = 0; k < keeps.size(); ++k) {
            Phone p;
            p.no = QStringLiteral("PHONE%1").arg(k + 1);
            p.keeps = keeps[k];
            p.client = std::make_unique<SyncTestClient>();
            EXPECT_TRUE(p.client->connectTo(server_.port()));
            p.client->sendLine(QStringLiteral("INIT|%1|Phone %2|0|").arg(p.no).arg(k + 1));
            EXPECT_FALSE(p.client->waitLine().isNull());
            phones.push_back(std::move(p));
        }
    }
    ~PhoneExchanges() { server_.StopSyncServer(); }

    // The desktop sends the project to every phone; each holds it anew.
    void send()
    {
        QStringList nos;
        for (const Phone& p : phones)
            nos << p.no;
        const sync::ProjectForMobile m =
            sync::buildProjectForMobile(dm_->ADOConnectionM, dm_->ADOConnectionA, target_, nos);
        dm_->ADOConnectionA.close();
        std::map<int, QByteArray> targets;
        for (const Phone& p : phones)
            targets[clientColumn(p.no, "SOCKET_HANDLE")] = sync::initProjLine(p.no, id_, 0, m.projectRecord);
        server_.sendProject(targets, m.data, 0, [] {}, [] {});
        for (Phone& p : phones) {
            const QList<QByteArray> got = p.client->receiveProject();
            ASSERT_EQ(got.size(), 8);
            const int keeps = p.keeps;
            p.held = SyncTestClient::answerProject(got, p.no, 3, target_, id_, [keeps](QStringList& r) {
                if (keeps > 0)
                    r[9] = cut(r[9], keeps);
            });
            // Family notes too.
            if (keeps > 0)
                editRecords(p.held[2], [keeps](QStringList& v) { v[7] = cut(v[7], keeps); });
        }
    }

    // The desktop receives the project back from phone `k`.
    void receive(size_t k)
    {
        Phone& p = phones.at(k);
        conflicts.clear();
        conflictText.clear();
        const int imports = ui_.imports;
        ASSERT_TRUE(server_.requestProject(clientColumn(p.no, "CLIENT_ID"), 3));
        ASSERT_FALSE(p.client->waitLine().isNull());
        for (const QString& msg : std::as_const(p.held)) {
            p.client->sendLine(msg);
            const QByteArray reply = p.client->waitLine();
            ASSERT_TRUE(reply.endsWith("|DONE")) << reply.left(200).constData();
        }
        ASSERT_EQ(ui_.imports, imports + 1);
        ASSERT_EQ(ui_.importedFrom, p.no);
        ASSERT_TRUE(ui_.errors.isEmpty()) << ui_.errors.join(QLatin1Char('\n')).toStdString();
    }

    // Changes the records of one message of a phone ("#"-separated values;
    // the texts quoted as the phone sends them).
    static void editRecords(QString& message, const std::function<void(QStringList&)>& edit)
    {
        QStringList fields = message.split(QLatin1Char('|'));
        for (qsizetype i = 3; i < fields.size(); ++i) {
            if (fields[i].isEmpty())
                continue;
            QStringList v = fields[i].split(QLatin1Char('#'));
            edit(v);
            fields[i] = v.join(QLatin1Char('#'));
        }
        message = fields.join(QLatin1Char('|'));
    }

    // Adds a record (values "#"-joined) to one message of a phone.
    static void addRecord(QString& message, const QString& record)
    {
        QStringList fields = message.split(QLatin1Char('|'));
        fields[2] = QString::number(fields[2].toInt() + 1);
        if (!fields.isEmpty() && fields.last().isEmpty())
            fields.removeLast();
        fields << record << QString();
        message = fields.join(QLatin1Char('|'));
    }

    static QString unquoted(const QString& v)
    {
        if (v.size() < 2 || !v.startsWith(QLatin1Char('"')))
            return v;
        return v.mid(1, v.size() - 2).replace(QStringLiteral("\"\""), QStringLiteral("\""));
    }
    static QString quoted(const QString& s)
    {
        return QLatin1Char('"') + QString(s).replace(QLatin1Char('"'), QStringLiteral("\"\"")) + QLatin1Char('"');
    }
    static QString cut(const QString& value, int keeps) { return quoted(unquoted(value).left(keeps)); }

    // The value `column` of the client row of phone `no`.
    int clientColumn(const QString& no, const char* column)
    {
        db::MemTable& c = dm_.dm().dxClient;
        c.post();
        for (int r = 0; r < c.storedRowCount(); ++r)
            if (c.valueAt(r, c.fieldIndex(QStringLiteral("CLIENT_NO"))).toString() == no)
                return c.valueAt(r, c.fieldIndex(QLatin1String(column))).toInt();
        ADD_FAILURE() << "no client " << no.toStdString();
        return -1;
    }

    std::vector<Phone> phones;
    // What the last receive found changed on both sides.
    std::vector<sync::MobileConflict> conflicts;
    QString conflictText;

private:
    DataModuleFixture& dm_;
    int target_;
    SyncTestUi ui_;
    sync::SyncServer server_;
    QString id_;
};

} // namespace kl::test
