#pragma once

#include "RelationTestBase.h"

#include "common/MainState.h"
#include "common/dates/TcxDateEditM.h"
#include "common/places/TcxPlaceEditM.h"
#include "common/report/TfmTrace.h"
#include "editors/PlaceFieldController.h"
#include "editors/person/TfmPers.h"
#include "platform/settings/Registry.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QApplication>
#include <QKeyEvent>
#include <QKeySequence>
#include <QTest>

#include <memory>

namespace kl::test {

// A project with the family editors wired, dialogs scripted, no stored
// editor settings, and helpers that open the person editor without exec().
class PersonEditorTest : public RelationTest {
public:
    void SetUp() override
    {
        RelationTest::SetUp();
        Registry().deleteKey(QString::fromLatin1(TfmPers::kRegistryKey));
        TfmPers::setProjectLangForTests(QStringLiteral("RU"));
        TfmPers::setMonitorWidthForTests(1920);
        mainState().AutoSepar = false;
        // No test reaches the real geocoder; the lookup tests switch their loopback one on.
        PlaceFieldController::setOnlineForTests(0);
    }
    void TearDown() override
    {
        editor.reset();
        TfmPers::setProjectLangForTests({});
        TfmPers::setMonitorWidthForTests(0);
        PlaceFieldController::setOnlineForTests(-1);
        RelationTest::TearDown();
    }

    // Creates the editor as ShowPers does and shows it (the first showing runs).
    TfmPers& open(int mode, const QString& kind = {}, int relPersId = -1, int secondPersId = -1, int persId = -1)
    {
        editor = std::make_unique<TfmPers>();
        editor->prepare(mode, kind, relPersId, secondPersId, persId);
        editor->show();
        return *editor;
    }
    // Typing as the user does (the field's own signals run).
    static void type(QWidget* field, const QString& text)
    {
        field->setFocus();
        for (QChar ch : text) {
            QKeyEvent press(QEvent::KeyPress, ch.unicode() < 128 ? QKeySequence(QString(ch))[0].key() : Qt::Key_unknown,
                            Qt::NoModifier, QString(ch));
            QApplication::sendEvent(field, &press);
            QKeyEvent release(QEvent::KeyRelease, press.key(), Qt::NoModifier, QString(ch));
            QApplication::sendEvent(field, &release);
        }
    }
    // Marks the person not living as the user does, unless a birth typed
    // too long ago for a living person has unticked the box already.
    static void untickLiving(TfmPers& e)
    {
        if (e.cbIsLife->isChecked())
            e.cbIsLife->click();
    }
    // Counts the error reports shown and closes them.
    void expectReport()
    {
        modals.push([this](QDialog& d) {
            reports << static_cast<TfmTrace&>(d).message();
            return static_cast<int>(QDialog::Rejected);
        });
    }
    // An OK click: true when the window closed with a saved person.
    bool ok()
    {
        editor->setResult(-1);
        editor->accept();
        return editor->result() == QDialog::Accepted;
    }
    bool closedWith(int result) const { return editor->result() == result; }

    qint64 changes() { return conn().totalChanges(); }
    QVariant value(const QString& sql, const db::Params& p = {}) { return scalar(sql, p); }

    int addNamedPerson(const QString& surn, const QString& givn, const QString& midn, const QString& sex = QStringLiteral("M"),
                       QVariant birthDate = {}, const QString& marSurn = {})
    {
        exec(QStringLiteral("INSERT INTO PERS (SEX, SURN, GIVN, MIDN, MAR_SURN, DISPLAY_NAME, IS_LIFE, BIRTH_DATE_ID) "
                            "VALUES (?, ?, ?, ?, ?, ?, 1, ?)"),
             {{{}, sex}, {{}, surn}, {{}, givn}, {{}, midn}, {{}, marSurn}, {{}, QString(surn + QLatin1Char(' ') + givn)}, {{}, birthDate}});
        const int id = static_cast<int>(conn().lastInsertId());
        names[id] = surn + QLatin1Char(' ') + givn;
        return id;
    }
    int addTypedDate(int d, int m, int y, const QString& text)
    {
        exec(QStringLiteral("INSERT INTO DATES (STYLE_ID, TYPE_ID, TYPE_D1, D1, M1, Y1, TYPE_D2, D2, M2, Y2, DATE_STR) "
                            "VALUES (0, 1, 1, ?, ?, ?, 1, -1, -1, -1, ?)"),
             {{{}, d}, {{}, m}, {{}, y}, {{}, text}});
        return static_cast<int>(conn().lastInsertId());
    }

    std::unique_ptr<TfmPers> editor;
    QStringList reports;
};

} // namespace kl::test
