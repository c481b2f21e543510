#pragma once

// A whole exchange with a phone over the loopback network: the desktop sends
// a project, a SyncTestClient plays the phone (changing what a test asks),
// sends the project back and the desktop writes it into the project it came
// from, as the synchronisation tab does.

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

namespace kl::test {

struct PhoneRoundTrip {
    QString projectsFolder;
    int target = 0; // the project's PROJ_ID in the master database
    // Changes one person record as the phone sends it back (values in the
    // phone's order: 1 own id, 2 desktop id, ..., 10 notes, 11-14 birth and
    // death date and place ids).
    std::function<void(QStringList&)> editPerson;
    // Changes the six messages the phone sends back ("GET_PROJ" ... "GET_PLACE").
    std::function<void(QStringList&)> editMessages;
    // How many times the phone sends the same project back after one send
    // (the user receiving from it again without sending to it between), and
    // what is looked at after each receive (numbered from 1).
    int receives = 1;
    std::function<void(int)> afterReceive;
    // How long the phone waits for a line or the whole project (a large tree
    // takes long on a busy machine).
    int waitMs = kWaitMs;

    // Runs the exchange; gtest failures tell what went wrong.
    void run(DataModuleFixture& dm) const
    {
        SyncTestUi ui;
        sync::SyncServer server(dm.dm(), ui);
        ui.server = &server;
        const QString id = sync::desktopId(dm->ADOConnectionM);
        ui.import = [&] {
            sync::MobileImportOptions o;
            o.master = &dm->ADOConnectionM;
            o.templateDir = binDir();
            o.projectsFolder = projectsFolder;
            o.target = target;
            o.desktopId = id;
            o.clientNo = ui.importedFrom;
            const bool ok = sync::ImportMobileProject(dm.dm(), dm->ADOConnectionA, o).ok;
            dm->ADOConnectionA.close();
            return ok;
        };
        server.start(QStringLiteral("127.0.0.1"), 0);
        SyncTestClient phone;
        ASSERT_TRUE(phone.connectTo(server.port()));
        phone.sendLine(QStringLiteral("INIT|PHONE1|Phone|0|"));
        ASSERT_FALSE(phone.waitLine(waitMs).isNull());
        const sync::ProjectForMobile m =
            sync::buildProjectForMobile(dm->ADOConnectionM, dm->ADOConnectionA, target, {QStringLiteral("PHONE1")});
        dm->ADOConnectionA.close();
        server.sendProject({{1, sync::initProjLine(QStringLiteral("PHONE1"), id, 0, m.projectRecord)}}, m.data, 0, [] {},
                           [] {});
        const QList<QByteArray> got = phone.receiveProject(waitMs);
        ASSERT_EQ(got.size(), 8);
        QStringList back = SyncTestClient::answerProject(got, QStringLiteral("PHONE1"), 3, target, id, editPerson);
        if (editMessages)
            editMessages(back);
        for (int n = 1; n <= receives; ++n) {
            SCOPED_TRACE(n);
            ASSERT_TRUE(server.requestProject(1, 3));
            ASSERT_FALSE(phone.waitLine(waitMs).isNull());
            for (const QString& msg : back) {
                phone.sendLine(msg);
                const QByteArray reply = phone.waitLine(waitMs);
                ASSERT_TRUE(reply.endsWith("|DONE")) << reply.left(200).constData();
            }
            EXPECT_EQ(ui.imports, n);
            EXPECT_EQ(ui.importedFrom, QStringLiteral("PHONE1"));
            EXPECT_TRUE(ui.errors.isEmpty()) << ui.errors.join(QLatin1Char('\n')).toStdString();
            if (afterReceive)
                afterReceive(n);
        }
        server.StopSyncServer();
    }

    // Registers `database` in the master database as a project to send.
    static int registerProject(DataModuleFixture& dm, const QString& database)
    {
        dm->ADOConnectionM.exec(QStringLiteral("INSERT INTO PROJ (PROJ_NAME, FILE_NAME, DOC_PATH, NOTES, LANG_ID, "
                                               "IS_EXAMPLE, GROUP_ID, PERS_COUNT) VALUES ('Tree', ?, '', '', 1, 0, 0, 0)"),
                                {{{}, database}});
        return int(dm->ADOConnectionM.lastInsertId());
    }
};

} // namespace kl::test
