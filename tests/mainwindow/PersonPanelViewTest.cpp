// The person panel's date and place rows read as a date, then a place: a
// narrow panel wraps the place, never a short date beside it (else "about
// 1821," beside "Kentucky, USA" reads "about Kentucky, 1821, USA").
#include "database/panels/PersonPanel.h"
#include "mainwindow/pages/PersonPanelView.h"
#include "support/Screenshot.h"

#include <QApplication>
#include <QLabel>

#include <gtest/gtest.h>

namespace kl::test {

TEST(PersonPanelView, AShortDateStaysWholeBesideAWrappedPlace)
{
    struct Case {
        const char* date;
        const char* place;
        bool oneLine;
    };
    const Case cases[] = {
        {"about 1821,", "Kentucky, United States of America", true},
        {"before 12 May 1821,", "Lexington, Fayette County, Kentucky, USA", true},
        {"about 31 December 1821,", "Lexington, Fayette County, Kentucky, USA", true},
        {"около 1821,", "Калуга, Калужская губерния, Российская империя", true},
        {"1821,", "Kentucky", true},
        // A range too long for the panel may wrap.
        {"between 1 January 1820 and 31 December 1821 (as the census of the parish gives it),",
         "Lexington, Fayette County, Kentucky, USA", false},
    };
    bool shot = false;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.date);
        PersonPanelView view(QStringLiteral("dxLayoutControl1"), QString());
        PersPanel p;
        p.found = true;
        for (const char* row : {"LBL_1", "LBL_4"}) {
            p.labels[QLatin1String(row) + QStringLiteral("_1")] = {QString::fromUtf8(c.date), 0};
            p.labels[QLatin1String(row) + QStringLiteral("_2")] = {QString::fromUtf8(c.place), 4};
        }
        p.bornCaption = QStringLiteral("Born");
        p.diedCaption = QStringLiteral("Died");
        p.buriedCaption = QStringLiteral("Buried");
        view.apply(p);
        view.resize(240, 300);
        view.show();
        QApplication::processEvents();
        for (const char* name : {"LBL_1_1", "LBL_4_1"}) {
            QLabel* date = view.label(QString::fromLatin1(name));
            const int width = date->fontMetrics().horizontalAdvance(QString::fromUtf8(c.date));
            EXPECT_EQ(width <= date->contentsRect().width(), c.oneLine) << name << " " << width << " " << date->width();
            // The place stands to the right of its date, both from the
            // row's first line.
            QLabel* place = view.label(QString::fromLatin1(name).chopped(1) + QLatin1Char('2'));
            EXPECT_GE(place->x(), date->x() + date->width()) << name;
            EXPECT_EQ(place->y(), date->y()) << name;
            EXPECT_TRUE(date->alignment() & Qt::AlignTop) << name;
            EXPECT_TRUE(place->alignment() & Qt::AlignTop) << name;
        }
        if (!shot && c.oneLine) {
            shot = true;
            EXPECT_TRUE(saveScreenshot(&view, QStringLiteral("person-panel-narrow")));
        }
    }
}

} // namespace kl::test
