/*
 * Fills a test database with one school-leaving event and its related rows, opens four editor
 * windows on that data and saves a picture of each as a PNG. The test body runs in order, because
 * ids returned by earlier inserts become keys and values in later ones. Each window is created in
 * its own block, loaded, passed to shoot() and destroyed before the next one opens. The only check
 * written here is that each image was saved; nothing compares the pixels.
 */
#include "PersonEditorFixture.h"

#include "common/strings/UIStrings.h"
#include "database/relations/RelationSql.h"
#include "editors/events/TfmEvenPers.h"
#include "editors/eventtypes/TfmEventType.h"
#include "editors/history/TfmHistory.h"
#include "editors/notes/TfmComment.h"
#include "support/ProjectFixture.h"

#include <QCoreApplication>
#include <QDir>
#include <QLinearGradient>
#include <QPainter>
#include <QPlainTextEdit>

namespace kl::test {
namespace {

class EventScreenshotTest : public PersonEditorTest {
public:
    void shoot(QWidget& w, const char* name, QSize size)
    {
        // The size is set before show(), and the event loop then runs once so that pending layout
        // and paint events are handled before grab() renders the widget.
        w.resize(size);
        w.show();
        QCoreApplication::processEvents();
        const QPixmap shot = w.grab();
        // The path is joined without a separator, so binDir() has to end with one.
        const QString folder = binDir() + QStringLiteral("../screenshots");
        QDir().mkpath(folder);
        // The file suffix selects the image format. EXPECT_TRUE does not stop the test, so after
        // one failed save the remaining windows are still captured.
        EXPECT_TRUE(shot.save(folder + QLatin1Char('/') + QString::fromLatin1(name))) << name;
    }
    // A small drawn picture: a school building under a sky.
    static QImage schoolPicture()
    {
        QImage img(320, 240, QImage::Format_RGB32);
        QPainter p(&img);
        QLinearGradient sky(0, 0, 0, 240);
        sky.setColorAt(0, QColor(0x8c, 0xc4, 0xf0));
        sky.setColorAt(1, QColor(0xe8, 0xf4, 0xfc));
        p.fillRect(img.rect(), sky);
        p.fillRect(0, 190, 320, 50, QColor(0x6a, 0x9a, 0x4a));
        // The wall spans y 100 to 200 and the grass starts at 190, so painting the wall later
        // makes the building stand in the grass.
        p.fillRect(60, 100, 200, 100, QColor(0xb5, 0x5a, 0x3c));
        p.setBrush(QColor(0x70, 0x40, 0x30));
        p.drawPolygon(QPolygon({QPoint(50, 100), QPoint(160, 50), QPoint(270, 100)}));
        p.setBrush(QColor(0xf0, 0xe0, 0x90));
        // Draws four windows, at x = 80, 125, 170 and 215; the last ends at 240, inside the wall's
        // right edge at 260.
        for (int x = 80; x < 250; x += 45)
            p.drawRect(x, 120, 25, 30);
        return img;
    }
};

TEST_F(EventScreenshotTest, EventEditorAndTypeEditor)
{
    exec(QStringLiteral("INSERT OR REPLACE INTO SCHOOL (SCHOOL_ID, SCHOOL_NAME) VALUES (1, 'Тульская мужская гимназия')"));
    // fields, names and values further down are parallel arrays: index i describes the same field
    // in each, so an entry added to one needs a partner in the others and a new loop limit.
    const QPair<const char*, QVariant> fields[] = {{"TEXT", {}}, {"MEMO", {}}, {"BOOL", {}}, {"INTEGER", {}}, {"NUMBER", {}},
                                                   {"PLACE", {}}, {"URL", {}}, {"EMAIL", {}}, {"DATE", {}}, {"DICT", 5}};
    const char* names[] = {"Класс", "Отзыв", "С отличием", "Выпуск", "Средний балл", "Город", "Сайт", "Почта", "Окончание", "Учебное заведение"};
    QList<int> fieldIds;
    for (int i = 0; i < 10; ++i) {
        exec(QStringLiteral("INSERT INTO EVEN_TYPE_FIELD (EVEN_TYPE_ID, FIELD_TYPE, FIELD_NAME, SORT_NO, DICT_ID) VALUES (46, ?, ?, ?, ?)"),
             {{{}, QString::fromLatin1(fields[i].first)}, {{}, QString::fromUtf8(names[i])}, {{}, 100 + i}, {{}, fields[i].second}});
        // The id must be read before the next insert replaces it; fieldIds keeps the same index
        // order as the arrays.
        fieldIds << static_cast<int>(conn().lastInsertId());
    }
    const int pupil = addNamedPerson(QStringLiteral("Иванов"), QStringLiteral("Сергей"), QStringLiteral("Петрович"));
    const int w1 = addNamedPerson(QStringLiteral("Смирнов"), QStringLiteral("Алексей"), QStringLiteral("Ильич"));
    const int w2 = addNamedPerson(QStringLiteral("Кузнецова"), QStringLiteral("Ольга"), QStringLiteral("Николаевна"), QStringLiteral("F"));
    const int date = addTypedDate(-1, -1, 1908, QStringLiteral("1908"));
    exec(QStringLiteral("INSERT INTO PLACE (PARENT_ID, SHORT_NAME, LONG_NAME) VALUES (1, 'Тула', 'Тула, Россия')"));
    const int place = static_cast<int>(conn().lastInsertId());
    exec(QStringLiteral("INSERT INTO PERS_EVEN (EVEN_TYPE_ID, PERS_ID, DATE_ID, PLACE_ID, NOTES) VALUES (46, ?, ?, ?, "
                        "'Окончил полный курс гимназии с серебряной медалью.')"),
         {{{}, pupil}, {{}, date}, {{}, place}});
    const int ev = static_cast<int>(conn().lastInsertId());
    // The pupil is bound to member type 22 and the two other people to 23, all on the same event.
    exec(QStringLiteral("INSERT INTO PERS_EVEN_MEM (PERS_EVEN_ID, EVEN_TYPE_MEM_ID, PERS_ID) VALUES (?, 22, ?), (?, 23, ?), (?, 23, ?)"),
         {{{}, ev}, {{}, pupil}, {{}, ev}, {{}, w1}, {{}, ev}, {{}, w2}});
    // Place and date fields hold row ids, not text: the place and date rows used by the event
    // itself are reused here. The final 1 matches the SCHOOL_ID inserted at the start.
    const QVariant values[] = {QStringLiteral("8 «Б»"), QStringLiteral("Прилежен и способен"), QStringLiteral("True"), 1908, 4.75, place,
                               QStringLiteral("https://example.org/gymnasium"), QStringLiteral("archive@example.org"), date, 1};
    for (int i = 0; i < 10; ++i) {
        // Index 1 goes to the memo column and 0, 2, 6 and 7 to text, so the BOOL at index 2 is
        // stored as the string True. The rest, including the ids at 5, 8 and 9, are numeric.
        const char* column = (i == 1) ? "VALUE_MEMO" : (i == 0 || i == 2 || i == 6 || i == 7) ? "VALUE_TEXT" : "VALUE_NUMBER";
        // A placeholder can bind a value but not a column name, so the column is spliced in from
        // the fixed literals above.
        exec(QStringLiteral("INSERT INTO PERS_EVEN_VALUE (PERS_EVEN_ID, EVEN_TYPE_FIELD_ID, %1) VALUES (?, ?, ?)").arg(QLatin1String(column)),
             {{{}, ev}, {{}, fieldIds[i]}, {{}, values[i]}});
    }
    {
        TfmEvenPers editor;
        editor.fHeld = false;
        editor.LoadEvent(ev);
        // No picture row is inserted by this test, so the image is handed to the editor directly
        // once the event is loaded.
        editor.setPicture(schoolPicture());
        shoot(editor, "event-editor.png", QSize(1000, 700));
    }
    {
        exec(QStringLiteral("INSERT INTO EVEN_TYPE (EVEN_TYPE_ID, EVEN_CAT_ID, EVEN_TYPE_NAME, NOTES, IS_SHOW, SYSTEM, ET_COUNT) VALUES "
                            "(500, 9, 'Выпускной акт', 'Торжественный акт выпуска', 1, 0, 1)"));
        exec(QStringLiteral("INSERT INTO EVEN_TYPE_MEM (EVEN_TYPE_ID, MEM_NAME_MEN, MEM_NAME_MISS, MEM_COUNT, IS_SYSTEM, IS_MAIN, STATUS) VALUES "
                            "(500, 'Выпускник', 'Выпускница', 1, 0, 1, 1), (500, 'Учитель', 'Учительница', 5, 0, 0, 0), "
                            "(500, 'Гость', 'Гостья', 1000, 0, 0, 0)"));
        exec(QStringLiteral("INSERT INTO EVEN_TYPE_FIELD (EVEN_TYPE_ID, FIELD_TYPE, FIELD_NAME, SORT_NO, DICT_ID) VALUES "
                            "(500, 'DICT', 'Учебное заведение', 1, 5), (500, 'NUMBER', 'Средний балл', 2, NULL), (500, 'DATE', 'Дата аттестата', 3, NULL)"));
        // Created after the type, its members and its fields are all in the database, so Load(500)
        // can find them.
        TfmEventType editor;
        editor.Load(500);
        shoot(editor, "event-type-editor.png", QSize(1000, 700));
    }
    {
        TfmComment notes;
        notes.prepare(2, ev, QStringLiteral("Окончил полный курс гимназии с серебряной медалью.\n\nАттестат № 214 хранится в ГАТО, ф. 52, оп. 3."));
        shoot(notes, "notes.png", QSize(560, 400));
    }
    {
        exec(QStringLiteral("INSERT INTO PERS_EVEN_HIST (PERS_EVEN_ID, ACTION_ID, ACTION_DATE) VALUES (?, 0, '2024-03-01 10:15:00'), "
                             "(?, 1, '2024-03-02 18:40:12'), (?, 1, '2024-04-11 09:03:51')"),
             {{{}, ev}, {{}, ev}, {{}, ev}});
        TfmHistory history;
        history.load(QStringLiteral("PERS_EVEN_HIST"), ev);
        shoot(history, "history.png", QSize(460, 360));
    }
}

} // namespace
} // namespace kl::test
