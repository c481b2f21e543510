/*
 * Gives the relation tests people, families and dialog answers, and turns the resulting tables
 * into short strings. A test creates persons with person(), queues answers with acceptFamily(),
 * cancelFamily() or answer(), runs an operation and compares families() and events(). Both
 * listings read through rows() and replace keys by the names that person() recorded.
 */
#pragma once

#include "common/places/TcxPlaceEditM.h"
#include "editors/DeleteRecords.h"
#include "platform/core/Error.h"
#include "editors/TfmParamFam.h"
#include "platform/db/Statement.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/ModalRunner.h"
#include "platform/ui/TaskDialog.h"
#include "support/DmTestProject.h"

#include <QCheckBox>
#include <QComboBox>

namespace kl::test {

// A project with the real family editors wired and every dialog scripted.
class RelationTest : public DmTestProject {
public:
    void SetUp() override
    {
        DmTestProject::SetUp();
        installFamilyEditors();
    }
    void TearDown() override
    {
        // Unhooks the editors while the project is still open, in the reverse order of SetUp.
        setRelationEditors(nullptr);
        DmTestProject::TearDown();
    }

    // Unlike addPerson alone, this records the name, so that the listings can show it in place of
    // the key.
    int person(const QString& name, const QString& sex)
    {
        const int id = addPerson(name, sex);
        names[id] = name;
        return id;
    }
    QString nameOf(const QVariant& id) const
    {
        // A null partner becomes "-", and a key without a recorded name is shown as its number.
        if (!id.isValid() || id.isNull())
            return QStringLiteral("-");
        return names.value(id.toInt(), QString::number(id.toInt()));
    }

    // The family parameters dialog answered with OK (kind, divorced) or Cancel.
    void acceptFamily(int kind = 0, bool divorced = false)
    {
        modals.push([kind, divorced](QDialog& d) {
            auto& f = static_cast<TfmParamFam&>(d);
            f.cbType->setCurrentIndex(kind);
            f.cbTypeRazvod->setChecked(divorced);
            return static_cast<int>(QDialog::Accepted);
        });
    }
    void cancelFamily()
    {
        modals.push([](QDialog&) { return static_cast<int>(QDialog::Rejected); });
    }
    void answer(ui::Button b) { messages.answer(b); }

    // The families as "man/woman" (kind and divorce mark when not 1 and 0),
    // their children, the events with their roles, in key order.
    QStringList families()
    {
        QStringList out;
        for (const auto& r : rows(QStringLiteral("SELECT FAM_ID, PERS1_ID, PERS2_ID, TYPE_ID, IS_RAZVOD FROM FAM ORDER BY FAM_ID"))) {
            QString f = nameOf(r[1]) + QLatin1Char('/') + nameOf(r[2]);
            // Both values are printed if either differs, so a divorced couple of kind 1 reads " k1
            // div".
            if (r[3].toInt() != 1 || r[4].toInt() != 0)
                f += QStringLiteral(" k%1%2").arg(r[3].toInt()).arg(r[4].toInt() ? QStringLiteral(" div") : QString());
            QStringList kids;
            // Children come in the order they were linked, and link kind 2 adds "(a)".
            for (const auto& c : rows(QStringLiteral("SELECT PERS_ID, TYPE_ID FROM CHILD WHERE FAM_ID = ? ORDER BY CHILD_ID"),
                                      {{{}, r[0]}}))
                kids << nameOf(c[0]) + (c[1].toInt() == 2 ? QStringLiteral("(a)") : QString());
            if (!kids.isEmpty())
                f += QStringLiteral(": ") + kids.join(QLatin1Char(','));
            out << f;
        }
        return out;
    }
    QStringList events()
    {
        QStringList out;
        for (const auto& e : rows(QStringLiteral("SELECT PERS_EVEN_ID, EVEN_TYPE_ID, PERS_ID, PERS_ID2 FROM PERS_EVEN ORDER BY PERS_EVEN_ID"))) {
            QStringList roles;
            for (const auto& m : rows(QStringLiteral("SELECT EVEN_TYPE_MEM_ID, PERS_ID FROM PERS_EVEN_MEM WHERE PERS_EVEN_ID = ? "
                                                     "ORDER BY EVEN_TYPE_MEM_ID"),
                                      {{{}, e[0]}}))
                roles << QStringLiteral("%1=%2").arg(m[0].toInt()).arg(nameOf(m[1]));
            // The last three texts are filled in together, so a percent sign in a name is not
            // taken for a placeholder.
            out << QStringLiteral("%1 %2/%3 [%4]").arg(e[1].toInt()).arg(nameOf(e[2]), nameOf(e[3]), roles.join(QLatin1Char(' ')));
        }
        return out;
    }
    // Copies the whole result before returning, so the nested queries above run with no outer
    // statement still open.
    std::vector<std::vector<QVariant>> rows(const QString& sql, const db::Params& p = {})
    {
        auto st = conn().prepare(sql);
        st->bindAll(p);
        std::vector<std::vector<QVariant>> out;
        while (st->step()) {
            std::vector<QVariant> r;
            for (int i = 0; i < st->columnCount(); ++i)
                r.push_back(st->value(i));
            out.push_back(r);
        }
        return out;
    }

    // Survives a TearDown and SetUp within one test; person() overwrites keys that are used again.
    QHash<int, QString> names;
    ui::ScriptedDialogs messages;
    ui::ScriptedTaskDialogs tasks;
    ui::ScriptedModals modals;
};

} // namespace kl::test
