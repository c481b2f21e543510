#include "PreviewFixture.h"

#include "support/TestPictures.h"

#include <QColor>
#include <QImage>
#include <QPainter>
#include <QProcess>

namespace kl::test {

namespace {

QByteArray portrait(QColor background, QColor figure)
{
    QImage photo(300, 400, QImage::Format_RGB32);
    photo.fill(background);
    QPainter p(&photo);
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(figure);
    p.drawEllipse(95, 60, 110, 140);
    p.drawRoundedRect(55, 220, 190, 190, 60, 60);
    p.end();
    return encodedPicture(photo, "jpeg", 85);
}

} // namespace

Family fillFamily(db::Connection& c)
{
    auto date = [&c](int y, int m, int d) {
        c.exec(QStringLiteral("INSERT INTO DATES (STYLE_ID, TYPE_ID, TYPE_D1, D1, M1, Y1, TYPE_D2, D2, M2, Y2, DATE_STR) "
                              "VALUES (0, 1, 1, ?, ?, ?, 1, -1, -1, -1, ?)"),
               {{{}, d}, {{}, m}, {{}, y},
                {{}, QStringLiteral("%1.%2.%3").arg(d, 2, 10, QLatin1Char('0')).arg(m, 2, 10, QLatin1Char('0')).arg(y)}});
        return c.lastInsertId();
    };
    c.exec(QStringLiteral("INSERT INTO PLACE (PARENT_ID, PLACE_TYPE_ID, LONG_NAME, GOOGLE_NAME) VALUES (1, 1, 'Tula', 'Tula, Russia')"));
    const qint64 tula = c.lastInsertId();
    c.exec(QStringLiteral("INSERT INTO DYNASTY (DYNASTY_NAME) VALUES ('Smirnovs')"));
    const qint64 dynasty = c.lastInsertId();
    auto person = [&](const QString& surn, const QString& givn, const QString& sex, bool living, int y, int m, int d,
                      int deadYear, const QByteArray& photo) {
        const qint64 birth = date(y, m, d);
        c.exec(QStringLiteral("INSERT INTO PERS (SEX, SURN, GIVN, DISPLAY_NAME, IS_LIFE, BIRTH_DATE_ID, DEAD_DATE_ID, "
                              "BIRTH_PLACE_ID, DEAD_PLACE_ID, DYNASTY_ID, LIFE_TIME, IMAGE_FOTO) "
                              "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
               {{{}, sex}, {{}, surn}, {{}, givn}, {{}, QString(givn + QLatin1Char(' ') + surn)}, {{}, living ? 1 : 0},
                {{}, birth}, {{}, deadYear ? QVariant(date(deadYear, 3, 12)) : QVariant()}, {{}, tula},
                {{}, deadYear ? QVariant(tula) : QVariant()}, {{}, dynasty},
                {{}, deadYear ? QVariant(deadYear - y) : QVariant()},
                {{}, photo.isEmpty() ? QVariant() : QVariant(photo)}});
        const int id = static_cast<int>(c.lastInsertId());
        c.exec(QStringLiteral("INSERT INTO PERS_EVEN (EVEN_TYPE_ID, PERS_ID, DATE_ID, PLACE_ID) VALUES (67, ?, ?, ?)"),
               {{{}, id}, {{}, birth}, {{}, tula}});
        return id;
    };
    Family f;
    f.petr = person(QStringLiteral("Smirnov"), QStringLiteral("Petr"), QStringLiteral("M"), false, 1898, 5, 2, 1975,
                    portrait(QColor(214, 200, 178), QColor(96, 72, 58)));
    f.anna = person(QStringLiteral("Smirnova"), QStringLiteral("Anna"), QStringLiteral("F"), false, 1901, 8, 19, 1980, {});
    f.ivan = person(QStringLiteral("Smirnov"), QStringLiteral("Ivan"), QStringLiteral("M"), false, 1925, 6, 20, 1990,
                    portrait(QColor(190, 205, 220), QColor(70, 80, 100)));
    f.maria = person(QStringLiteral("Kuznetsova"), QStringLiteral("Maria"), QStringLiteral("F"), true, 1950, 6, 18, 0, {});
    f.nikolai = person(QStringLiteral("Smirnov"), QStringLiteral("Nikolai"), QStringLiteral("M"), true, 1975, 7, 1, 0,
                       portrait(QColor(200, 220, 190), QColor(60, 90, 60)));
    f.olga = person(QStringLiteral("Smirnova"), QStringLiteral("Olga"), QStringLiteral("F"), true, 1978, 11, 3, 0, {});
    f.elena = person(QStringLiteral("Smirnova"), QStringLiteral("Elena"), QStringLiteral("F"), true, 2005, 9, 14, 0, {});
    auto family = [&c](int man, QVariant woman, std::initializer_list<int> children) {
        c.exec(QStringLiteral("INSERT INTO FAM (PERS1_ID, PERS2_ID, TYPE_ID, IS_RAZVOD) VALUES (?, ?, 1, 0)"),
               {{{}, man}, {{}, woman}});
        const qint64 fam = c.lastInsertId();
        for (int child : children)
            c.exec(QStringLiteral("INSERT INTO CHILD (FAM_ID, PERS_ID, TYPE_ID) VALUES (?, ?, 1)"), {{{}, fam}, {{}, child}});
    };
    family(f.petr, f.anna, {f.ivan});
    family(f.ivan, f.maria, {f.nikolai, f.olga});
    family(f.nikolai, QVariant(), {f.elena});
    c.exec(QStringLiteral("INSERT INTO FACT_TYPE (FACT_TYPE_NAME, COLUMN_TYPE, SHOW_IN_TBL, SHOW_IN_STAT, ACTIVE, "
                          "FACT_TYPE_CAT_ID, SORT_NO) VALUES ('Occupation', 'TEXT', 0, 1, 1, 1, 1)"));
    const qint64 occupation = c.lastInsertId();
    const std::pair<int, const char*> jobs[] = {{f.petr, "Gunsmith"}, {f.ivan, "Engineer"}, {f.nikolai, "Engineer"},
                                                {f.olga, "Teacher"}};
    for (const auto& [who, job] : jobs)
        c.exec(QStringLiteral("INSERT INTO PERS_FACT (PERS_ID, FACT_TYPE_ID, VALUE_TEXT) VALUES (?, ?, ?)"),
               {{{}, who}, {{}, occupation}, {{}, QString::fromLatin1(job)}});
    return f;
}

QString pdfText(const QString& pdf)
{
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")});
    p.waitForFinished(kl::test::kWaitMs);
    return QString::fromUtf8(p.readAllStandardOutput());
}

} // namespace kl::test
