// The editors open at a size where every field can be read, in each language,
// and show each restriction level with its own picture.
#include "PersonEditorFixture.h"

#include "database/PersonEvents.h"
#include "database/TdmMain.h"
#include "editors/ResnButton.h"
#include "editors/family/TfmFam.h"
#include "mainwindow/pages/RecordGridDelegates.h"
#include "support/InterfaceLanguages.h"
#include "support/ProjectFixture.h"
#include "support/Screenshot.h"

#include <QAbstractSpinBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>

namespace kl::test {

namespace {

// The visible input fields of a window, each with its place in the window.
QList<QPair<QWidget*, QRect>> visibleFields(QWidget* window)
{
    QList<QPair<QWidget*, QRect>> out;
    for (QWidget* w : window->findChildren<QWidget*>()) {
        if (!w->isVisibleTo(window) || w->window() != window)
            continue;
        if (!qobject_cast<QLineEdit*>(w) && !qobject_cast<QComboBox*>(w) && !qobject_cast<QAbstractSpinBox*>(w))
            continue;
        if (qobject_cast<QLineEdit*>(w) && (qobject_cast<QComboBox*>(w->parentWidget()) ||
                                            qobject_cast<QAbstractSpinBox*>(w->parentWidget())))
            continue; // the line inside a combo or spin box
        // Fields on a tab page not shown stand in a hidden page.
        bool shown = true;
        for (QWidget* p = w; p && p != window; p = p->parentWidget())
            shown = shown && !p->isHidden();
        if (shown)
            out << qMakePair(w, QRect(w->mapTo(window, QPoint(0, 0)), w->size()));
    }
    return out;
}

} // namespace

TEST_F(PersonEditorTest, OpensAtFirstWithEveryFieldReadableInEachLanguage)
{
    const int p = addNamedPerson(QStringLiteral("Kedzior"), QStringLiteral("Mathias"), QString());
    ShippedLanguages shipped;
    ASSERT_TRUE(shipped.loaded());
    // A laptop's screen puts the facts on a tab of their own and shortens the
    // window; a placement kept from a smaller screen is smaller than the fields need.
    for (const char* projectLang : {"EN", "RU"})
    for (const int monitor : {1366, 1920, 0})
    for (const InterfaceLanguage lang : {kEnglish, kRussian, kUkrainian}) {
        SCOPED_TRACE(std::string(lang.name) + " " + std::to_string(monitor) + " project " + projectLang);
        TfmPers::setProjectLangForTests(QString::fromLatin1(projectLang));
        TfmPers::setMonitorWidthForTests(monitor ? monitor : 1920);
        shipped.use(lang.locale);
        Registry().deleteKey(QString::fromLatin1(TfmPers::kRegistryKey));
        if (monitor == 0) {
            Registry reg;
            reg.openKey(QString::fromLatin1(TfmPers::kRegistryKey), true);
            for (const auto& [name, value] : {std::pair{"Left", 10}, {"Top", 10}, {"Width", 672}, {"Height", 380}})
                reg.writeInteger(QString::fromLatin1(name), value);
        }
        TfmPers& e = open(1, {}, -1, -1, p);
        QApplication::processEvents();
        const auto fields = visibleFields(&e);
        ASSERT_FALSE(fields.isEmpty());
        for (const auto& [w, r] : fields) {
            EXPECT_GE(w->height(), w->minimumSizeHint().height()) << w->objectName().toStdString();
            EXPECT_GE(w->width(), qMin(w->minimumSizeHint().width(), 40)) << w->objectName().toStdString();
        }
        // Nothing lies over the photo.
        const QRect photo(e.imgFoto->mapTo(&e, QPoint(0, 0)), e.imgFoto->size());
        for (QWidget* w : e.findChildren<QWidget*>()) {
            if (w == e.imgFoto || !w->isVisibleTo(&e) || w->isAncestorOf(e.imgFoto) || e.imgFoto->isAncestorOf(w) ||
                !(qobject_cast<QLabel*>(w) || qobject_cast<QLineEdit*>(w) || qobject_cast<QComboBox*>(w)))
                continue;
            const QRect r(w->mapTo(&e, QPoint(0, 0)), w->size());
            EXPECT_FALSE(r.intersects(photo)) << w->objectName().toStdString() << " over the photo";
        }
        e.grab().save(screenshotFolder() + QStringLiteral("/person-editor-first-open-%1.png").arg(QLatin1String(lang.name) + QLatin1Char('-') + QString::fromLatin1(projectLang).toLower() + (monitor == 0 ? QStringLiteral("-kept-small") : monitor < 1440 ? QStringLiteral("-laptop") : QString())));
        editor.reset();
    }
}

TEST_F(PersonEditorTest, EachRestrictionLevelHasItsOwnPictureAndHint)
{
    // A project seeded before the levels had pictures of their own names the
    // same one for all three.
    exec(QStringLiteral("UPDATE DICT_VAL SET IMAGE_INDEX = 0 WHERE DICT_TYPE = 13"));
    LoadDictionaries();
    QList<QImage> pictures;
    for (int level = 0; level <= 3; ++level) {
        const QImage editorPicture = resnIcon(level).pixmap(16, 16).toImage();
        ASSERT_FALSE(editorPicture.isNull()) << level;
        for (const QImage& other : std::as_const(pictures))
            EXPECT_NE(editorPicture, other) << "level " << level << " looks like another";
        if (level > 0) {
            // The grids show the editors' picture and name the level.
            EXPECT_EQ(restrictionIcon(level).pixmap(16, 16).toImage(), editorPicture) << level;
            EXPECT_FALSE(restrictionHint(level).isEmpty()) << level;
        }
        pictures << editorPicture;
    }
    EXPECT_NE(pictures.at(1), dmMain->il16.icon(0).pixmap(16, 16).toImage()) << "the create-link cross";

    const int p = addNamedPerson(QStringLiteral("Kedzior"), QStringLiteral("Mathias"), QString());
    TfmPers& e = open(1, {}, -1, -1, p);
    QStringList hints;
    for (int level = 0; level <= 3; ++level) {
        e.bnResnItems[level]->trigger();
        EXPECT_EQ(e.bnResn->icon().pixmap(16, 16).toImage(), pictures.at(level)) << level;
        hints << e.bnResn->toolTip();
    }
    EXPECT_EQ(hints, (QStringList{GetUIString(LocRes::sNoResn), GetUIString(LocRes::sConfResn),
                                  GetUIString(LocRes::sLockResn), GetUIString(LocRes::sPrivResn)}));
}

} // namespace kl::test
