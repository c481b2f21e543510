/*
 * Shared base of the place tests: a test project with a Russian default locale, helpers that write
 * and read place rows by SQL, and scripted dialogs. Answers are queued in messages and modals
 * before the action that opens a dialog, and what was asked or reported is read afterwards.
 */
#pragma once

#include "common/report/TfmTrace.h"
#include "database/relations/RelationSql.h"
#include "platform/db/Statement.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/ModalRunner.h"
#include "support/DmTestProject.h"

#include <QLocale>

namespace kl::test {

// A project with a few places and every dialog scripted.
class PlaceTest : public DmTestProject {
public:
    void SetUp() override
    {
        DmTestProject::SetUp();
        QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
    }
    void TearDown() override
    {
        // The default locale belongs to the whole process, so leaving it Russian would change
        // number and date texts in later tests.
        QLocale::setDefault(QLocale::c());
        DmTestProject::TearDown();
    }
    // Writes the row directly, past the editor's checks, and returns its key. An empty short name
    // falls back to the long one.
    int place(int parent, const QString& name, int type = 6, const QString& shortName = {})
    {
        exec(QStringLiteral("INSERT INTO PLACE (PARENT_ID, PLACE_TYPE_ID, SHORT_NAME, LONG_NAME, CREATE_DATE) VALUES (?, ?, ?, ?, now())"),
             {{{}, parent}, {{}, type}, {{}, shortName.isEmpty() ? name : shortName}, {{}, name}});
        return static_cast<int>(conn().lastInsertId());
    }
    std::vector<std::vector<QVariant>> rows(const QString& sql, const db::Params& p = {}) { return rel::rows(sql, p); }
    // Every table the place editor writes, counted.
    QStringList counts()
    {
        QStringList out;
        for (const char* t : {"PLACE", "PLACE_TYPE", "PLACE_NAME", "PLACE_SOUR", "PLACE_HIST"})
            out << QStringLiteral("%1=%2").arg(QString::fromLatin1(t)).arg(count(QString::fromLatin1(t)));
        return out;
    }
    void expectReport()
    {
        // The cast is unchecked, so the next modal must be the error report.
        modals.push([this](QDialog& d) {
            reports << static_cast<TfmTrace&>(d).message();
            return static_cast<int>(QDialog::Rejected);
        });
    }
    QStringList reports;
    ui::ScriptedDialogs messages;
    ui::ScriptedModals modals;
};

} // namespace kl::test
