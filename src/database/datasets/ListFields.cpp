// Calculated fields of tasks, documents, favourites, places and battles.
#include "database/datasets/ListFields.h"

#include "common/strings/UIStrings.h"
#include "database/DmDatasets.h"
#include "database/datasets/FileIcons.h"
#include "database/datasets/TaskRules.h"
#include "platform/db/Query.h"

#include <QFileInfo>
#include <QLocale>

#include <cmath>

namespace kl::datasets {

namespace {

bool isNull(const QVariant& v)
{
    return !v.isValid() || v.isNull();
}

// Degrees, minutes and seconds with the hemisphere letter.
QString latLongText(bool latitude, double value)
{
    // Zero counts as north or east. The sign lives on only in the letter, so the figures below
    // come from the absolute value.
    const QString letter = latitude ? (value >= 0 ? QStringLiteral("N") : QStringLiteral("S"))
                                    : (value >= 0 ? QStringLiteral("E") : QStringLiteral("W"));
    const double a = std::fabs(value);
    const int degrees = static_cast<int>(a);
    // Each fraction left over is scaled by 60 for the next unit: 55.7558 gives 55 degrees, 0.7558
    // * 60 = 45.348 gives 45 minutes, and 0.348 * 60 gives 20.88 seconds.
    const double minutesAll = (a - degrees) * 60;
    const int minutes = static_cast<int>(minutesAll);
    const double seconds = (minutesAll - minutes) * 60;
    // The seconds take the decimal separator of the default locale, so this text is for display
    // and not for parsing back.
    return QStringLiteral("%1° %2' %3'' %4").arg(degrees).arg(minutes).arg(QLocale().toString(seconds, 'f', 2), letter);
}

bool fileExists(const QVariant& path)
{
    // A null or empty path means no file. The disk is asked each time the field is computed, so a
    // file removed later shows up at the next computation.
    const QString p = isNull(path) ? QString() : path.toString();
    return !p.isEmpty() && QFileInfo::exists(p);
}

} // namespace

// Only registers callbacks, which the datasets run later for a row. They capture nothing and work
// from the row they get (the task flag also from the current date), so none of them relies on `d`
// or on a local of this function.
void attachListFields(DmDatasets& d)
{
    // One rule for both task lists, so a task carries the same flag in each. It depends on the
    // current date as well as on the row.
    auto flag = [](const db::RowRef& r) -> QVariant {
        return datasets::taskFlagStatus(r.field(QStringLiteral("STATUS")).asInteger(),
                                        r.value(QStringLiteral("DUE_DATE")), DmDatasets::currentDate());
    };
    d.qryTask->addCalculatedField({QStringLiteral("FLAG_STATUS"), db::FieldType::Integer}, flag);
    d.qryPersTask->addCalculatedField({QStringLiteral("FLAG_STATUS"), db::FieldType::Integer}, flag);

    d.qryDoc->addCalculatedField({QStringLiteral("EXIST_DOC"), db::FieldType::Boolean},
                               [](const db::RowRef& r) { return fileExists(r.value(QStringLiteral("FILE_PATH"))); });
    d.qryDoc->addCalculatedField({QStringLiteral("EXIST_BACK"), db::FieldType::Boolean}, [](const db::RowRef& r) {
        return fileExists(r.value(QStringLiteral("FILE_PATH_BACK")));
    });
    // The value is a QIcon wrapped in a variant, so a reader has to take it out with
    // value<QIcon>().
    auto icon = [](const db::RowRef& r) -> QVariant {
        return QVariant::fromValue(datasets::fileTypeIcon(r.field(QStringLiteral("FILE_EXT")).asString()));
    };
    d.qryDoc->addCalculatedField({QStringLiteral("ICON_L"), db::FieldType::Unknown}, icon);
    // Both names give the same icon here; the size is chosen when the QIcon is drawn.
    for (db::Query* q : {d.qryFamDoc, d.qryPersDoc, d.qryBattleDoc, d.qryPlaceDoc}) {
        q->addCalculatedField({QStringLiteral("ICON_S"), db::FieldType::Unknown}, icon);
        q->addCalculatedField({QStringLiteral("ICON_L"), db::FieldType::Unknown}, icon);
    }

    // A favourite with no PERS_ID shows its own FAV_NAME; one with a PERS_ID shows the person's
    // name.
    d.qryFavPers->addCalculatedField({QStringLiteral("NODE_NAME"), db::FieldType::WideText}, [](const db::RowRef& r) {
        return isNull(r.value(QStringLiteral("PERS_ID"))) ? r.value(QStringLiteral("FAV_NAME"))
                                                           : r.value(QStringLiteral("PERS_NAME"));
    });
    // Tests the same column as NODE_NAME, so that image and text agree on what the entry is.
    // Change both together.
    d.qryFavPers->addCalculatedField({QStringLiteral("IMAGE_INDEX"), db::FieldType::Integer}, [](const db::RowRef& r) {
        return isNull(r.value(QStringLiteral("PERS_ID"))) ? 34 : 32;
    });
    d.qryFavFam->addCalculatedField({QStringLiteral("NODE_NAME"), db::FieldType::WideText},
                                  [](const db::RowRef& r) -> QVariant {
                                      if (isNull(r.value(QStringLiteral("FAM_ID"))))
                                          return r.value(QStringLiteral("FAV_NAME"));
                                      const QVariant n1 = r.value(QStringLiteral("PERS_NAME_1"));
                                      const QVariant n2 = r.value(QStringLiteral("PERS_NAME_2"));
                                      // Each partner is replaced on its own: with only the first
                                      // name known, the text is that name, " - " and the
                                      // wife-not-set text.
                                      return QString((isNull(n1) ? GetUIString(LocRes::sHusbNotSet) : n1.toString())
                                                     + QStringLiteral(" - ")
                                                     + (isNull(n2) ? GetUIString(LocRes::sWifeNotSet) : n2.toString()));
                                  });
    d.qryFavFam->addCalculatedField({QStringLiteral("IMAGE_INDEX"), db::FieldType::Integer}, [](const db::RowRef& r) {
        return isNull(r.value(QStringLiteral("FAM_ID"))) ? 34 : 38;
    });

    // Null is tested apart from the number, because 0 is a real coordinate: it gives 0 degrees N,
    // while null gives an empty text.
    d.qryPlace->addCalculatedField({QStringLiteral("LAT_STR"), db::FieldType::WideText}, [](const db::RowRef& r) {
        const QVariant v = r.value(QStringLiteral("LATITUDE"));
        return isNull(v) ? QString() : latLongText(true, v.toDouble());
    });
    d.qryPlace->addCalculatedField({QStringLiteral("LNG_STR"), db::FieldType::WideText}, [](const db::RowRef& r) {
        const QVariant v = r.value(QStringLiteral("LONGITUDE"));
        return isNull(v) ? QString() : latLongText(false, v.toDouble());
    });
    d.qryBattle->addCalculatedField({QStringLiteral("IMAGE_INDEX"), db::FieldType::Integer},
                                  [](const db::RowRef&) { return -1; });
}

} // namespace kl::datasets
