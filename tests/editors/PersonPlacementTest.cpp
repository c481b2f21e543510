/*
 * Checks which tabs, facts and name fields the person editor shows and how that is kept in the
 * registry. With no stored placement the editor picks defaults from the monitor width and the
 * project language; closing it writes the placement under kRegistryKey, and the next editor reads
 * it. Name field settings are kept apart by sex, those of facts are not. Width and language are
 * static settings, so they have to be set before open().
 */
#include "PersonEditorFixture.h"

#include <QAction>
#include <QFormLayout>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTableWidget>
#include <QToolButton>

namespace kl::test {

namespace {

// Keeps the order of dxFact. isHidden() is asked of the item itself, so a fact on a tab that is
// not in front still counts.
QList<int> visibleFacts(TfmPers& e)
{
    QList<int> out;
    for (const auto& f : e.dxFact)
        if (f.item && !f.item->isHidden())
            out << f.FACT_TYPE_ID;
    return out;
}

} // namespace

TEST_F(PersonEditorTest, DefaultLayoutFollowsScreenAndLanguage)
{
    // Wide monitor: the Personal data tab is hidden, facts stay on the first tab.
    TfmPers& wide = open(0, QStringLiteral("M"));
    EXPECT_EQ(visibleFacts(wide), (QList<int>{7, 8, 12, 17, 18}));
    EXPECT_FALSE(wide.lcPersGroup10->isTabVisible(1));
    EXPECT_FALSE(wide.lcPersGroup10->isTabVisible(2)); // names
    EXPECT_EQ(wide.lcPersFacts->parentWidget(), wide.lcPersGroup2);
    wide.reject();
    // reject() has just stored the placement; left there, it would be restored by the next editor
    // in place of the defaults.
    Registry().deleteKey(QString::fromLatin1(TfmPers::kRegistryKey));

    // 1440 pixels: the facts move to their tab and the window is 650 high.
    TfmPers::setMonitorWidthForTests(1440);
    TfmPers& narrow = open(0, QStringLiteral("M"));
    EXPECT_TRUE(narrow.lcPersGroup10->isTabVisible(1));
    EXPECT_EQ(narrow.lcPersFacts->parentWidget(), narrow.lcPersGroup18);
    EXPECT_EQ(narrow.height(), 650);
    narrow.reject();
    Registry().deleteKey(QString::fromLatin1(TfmPers::kRegistryKey));

    // Another language: surname after the middle name.
    TfmPers::setProjectLangForTests(QStringLiteral("EN"));
    TfmPers& en = open(0, QStringLiteral("M"));
    auto* form = qobject_cast<QFormLayout*>(en.edSurn->parentWidget()->layout());
    // A field missing from the form gives -1. Two missing fields cannot pass, since -1 is not -1 +
    // 1 = 0.
    int surnRow = -1, midnRow = -1;
    QFormLayout::ItemRole role;
    form->getWidgetPosition(en.edSurn, &surnRow, &role);
    form->getWidgetPosition(en.edMidn, &midnRow, &role);
    EXPECT_EQ(surnRow, midnRow + 1);
}

TEST_F(PersonEditorTest, ClosingStoresAndReopeningRestores)
{
    const int child = addNamedPerson(QStringLiteral("Орлов"), QStringLiteral("Пётр"), QString());
    TfmPers& e = open(0, QStringLiteral("FATHER"), child);
    e.resize(700, 640);
    e.setFactVisible(12, false);
    e.setFactVisible(1, true);
    e.setNamePartVisible(8, true); // nickname
    e.documents->bnDocViewTable->click();
    e.documents->setGalleryItemSize(5);
    e.sources->grdSour->setColumnWidth(1, 211);
    e.reject();

    Registry reg;
    ASSERT_TRUE(reg.openKey(QString::fromLatin1(TfmPers::kRegistryKey), false));
    EXPECT_EQ(reg.readInteger(QStringLiteral("Width")), 700);
    EXPECT_EQ(reg.readInteger(QStringLiteral("PersDoc_TypeView")), 1);
    EXPECT_EQ(reg.readInteger(QStringLiteral("GalleryItemSizePersDoc")), 5);
    EXPECT_TRUE(reg.readBool(QStringLiteral("showNameNick_M")));
    EXPECT_FALSE(reg.valueExists(QStringLiteral("showNameNick")));
    // The fallback is true, so false can only come from a stored value.
    EXPECT_FALSE(reg.readBool(QStringLiteral("Fact_12_Visible"), true));
    EXPECT_TRUE(reg.readBool(QStringLiteral("Fact_1_Visible")));

    TfmPers& again = open(0, QStringLiteral("HUSBAND"), addNamedPerson(QStringLiteral("Орлова"), QStringLiteral("Ира"), {}, QStringLiteral("F")));
    EXPECT_EQ(again.width(), 700);
    EXPECT_EQ(again.documents->typeView(), 1);
    EXPECT_EQ(again.documents->galleryItemSize(), 5);
    EXPECT_EQ(again.sources->grdSour->columnWidth(1), 211);
    EXPECT_TRUE(again.namePartVisible(8));
    // The defaults 7, 8, 12, 17 and 18, with 12 switched off and 1 switched on above.
    EXPECT_EQ(visibleFacts(again), (QList<int>{1, 7, 8, 17, 18}));
    again.reject();

    // Unknown sex reads and writes the bare stems.
    TfmPers& plain = open(0, QString());
    // The nickname was switched on under the male key, which an editor of unknown sex does not
    // read.
    EXPECT_FALSE(plain.namePartVisible(8));
    plain.setNamePartVisible(9, true);
    plain.reject();
    Registry reg2;
    reg2.openKey(QString::fromLatin1(TfmPers::kRegistryKey), false);
    EXPECT_TRUE(reg2.readBool(QStringLiteral("showNameAlt")));
}

} // namespace kl::test
