#include "database/repository/DmImages.h"

#include "platform/ui/ImageList.h"
#include "platform/ui/ThemeIcon.h"

#include <QPainter>
#include <QPainterPath>

namespace kl {

namespace {

// A role of a numbered icon: desktop theme names tried in order, and the mark
// and colour of the stand-in when the theme has none of them.
struct IconRole {
    int index;
    const char* themeNames; // space-separated
    const char* mark;
    QRgb colour;
};

constexpr QRgb kBlue = 0xff3b7dd8;
constexpr QRgb kGreen = 0xff3a9a4a;
constexpr QRgb kRed = 0xffd64541;
constexpr QRgb kOrange = 0xffe47c02;
constexpr QRgb kGrey = 0xff87929f;
constexpr QRgb kPurple = 0xff8a5cc7;
constexpr QRgb kBrown = 0xff9a6b3f;
constexpr QRgb kTeal = 0xff2a9d9d;

const IconRole kIl16Roles[] = {
    {0, "list-add", "+", kGreen},                              // create a link
    {1, "document-edit", "E", kBlue},                          // edit; a new event tab
    {2, "edit-delete list-remove", "x", kRed},                 // delete a link
    {3, "avatar-default system-users", "P", kBlue},            // person information
    {4, "document-properties", "i", kBlue},                    // basic data
    {6, "folder-documents x-office-document", "D", kBrown},    // documents
    {7, "accessories-dictionary bookmark-new", "S", kPurple},  // citations; a new document category
    {23, "mail-send mail-message-new", "@", kBlue},            // send a message
    {27, "appointment-new x-office-calendar", "Ev", kOrange},  // event information
    {31, "x-office-calendar", "31", kRed},                     // date editor
    {34, "folder-pictures image-x-generic", "A", kTeal},       // album
    {37, "folder", "C", kBrown},                               // category
    {38, "x-office-document", "Pr", kBlue},                    // project
    {55, "view-list", "...", kGrey},                           // directory
    {57, "emblem-system preferences-system", "*", kGrey},      // settings of fact types
    {62, "non-starred", "+", kOrange},                         // add to favourites
    {66, "document-save", "!", kOrange},                       // changed
    {67, "view-more open-menu", "~", kGrey},                   // date qualifier menu
    {68, "x-office-calendar", "31", kRed},                     // date button
    {70, "go-up", "^", kBlue},                                 // move up
    {71, "go-down", "v", kBlue},                               // move down
    {175, "go-up", "A", kGreen},                               // chart tabs
    {176, "go-down", "D", kGreen},
    {177, "view-dual", "B", kGreen},
    {178, "view-app-grid", "C", kGreen},
    {179, "view-grid", "T", kGreen},
    {180, "x-office-calendar", "31", kBlue},                   // calendar picker
    {182, "starred", "*", kOrange},                            // remove from favourites
    {183, "changes-allow", "0", kGreen},                       // no restriction
    {184, "dialog-password", "C", kOrange},                    // confidential
    {185, "changes-prevent", "L", kRed},                       // locked
    {186, "view-conceal", "P", kPurple},                       // privacy
    {188, "document-properties", "F", kTeal},                  // fact type
    {190, nullptr, "B", kGreen},                               // birth
    {191, nullptr, "M", kRed},                                 // marriage
    {192, nullptr, "D", kGrey},                                // death
    {198, "color-select", "#", kPurple},                       // colour picker
    {202, nullptr, "Ed", kTeal},                               // event-type icons
    {203, nullptr, "R", kOrange},
    {204, nullptr, "O", kBrown},
    {205, nullptr, "Mi", kGrey},
    {207, "camera-photo image-x-generic", "Ph", kTeal},        // choose a photo
    {208, nullptr, "", kGrey},                                 // no reward
    {209, nullptr, "*", kOrange},                              // reward
    {212, nullptr, "Re", kPurple},
    {130, nullptr, "Cn", kBrown},
    {146, nullptr, "Ad", kGreen},
    {17, "folder-pictures", "A", kBlue},                       // album icons of the album dialog
    {83, "folder-videos", "A", kGreen},
    {87, "folder-music", "A", kOrange},
    {174, "folder-publicshare", "A", kPurple},
};

const IconRole kIl32Roles[] = {
    {10, "x-office-address-book", "KL", kGreen}, // chart page header logos
    {45, "x-office-calendar", "1", kBlue},       // single date
    {46, "x-office-calendar", "2", kBlue},       // date range
    {47, "x-office-calendar", "P", kBlue},       // period
    {71, "x-office-address-book", "KL", kBlue},
    {77, "x-office-address-book", "KL", kOrange},
    {92, "web-browser", "W", kBlue},             // default browser kinds
    {93, "web-browser", "W", kOrange},
    {94, "web-browser", "W", kGreen},
    {95, "web-browser", "W", kTeal},
    {96, "web-browser", "W", kPurple},
    {112, nullptr, "*", kRed},                   // anniversary
};

QStringList names(const char* spaced)
{
    return spaced ? QString::fromLatin1(spaced).split(QLatin1Char(' '), Qt::SkipEmptyParts) : QStringList();
}

QList<QSize> sizesFor(const ui::ImageList& list)
{
    return {list.size(), list.size() * 2};
}

// A numbered position whose role is unknown: a light dot, so that the
// position still shows something.
QIcon neutralIcon(QSize size)
{
    return ui::drawnIcon(
        [](QPainter& p, const QRectF& r) {
            p.setPen(Qt::NoPen);
            p.setBrush(QColor(kGrey).lighter(140));
            p.drawEllipse(r.center(), r.width() / 4, r.height() / 4);
        },
        {size, size * 2});
}

template <size_t N>
void fill(ui::ImageList& list, int count, const IconRole (&roles)[N])
{
    list.clear();
    list.resize(count);
    const QSize size = list.size();
    for (int i = 0; i < count; ++i)
        list.setSource(i, [size] { return neutralIcon(size); });
    for (const IconRole& role : roles) {
        const QStringList themeNames = names(role.themeNames);
        const QString mark = QString::fromLatin1(role.mark);
        const QColor colour = QColor::fromRgba(role.colour);
        const QList<QSize> sizes = sizesFor(list);
        list.setSource(role.index, [themeNames, mark, colour, sizes] {
            return ui::themedIcon(themeNames, ui::badgeIcon(mark, colour, sizes));
        });
    }
}

} // namespace

void fillIl16(ui::ImageList& list)
{
    fill(list, kIl16Count, kIl16Roles);
}

void fillIl32(ui::ImageList& list)
{
    fill(list, kIl32Count, kIl32Roles);
}

void fillToolbarsSmall(ui::ImageList& list)
{
    // Task flags first (a task's FLAG_STATUS picks one), in colours a user tells apart.
    const IconRole none[] = {{0, nullptr, "", 0}};
    fill(list, kToolbarsSmallCount, none);
    const QRgb flags[] = {kGrey, kRed, kOrange, kGreen, kBlue, kPurple, kTeal, kBrown};
    for (int i = 0; i < static_cast<int>(std::size(flags)); ++i) {
        const QColor colour = QColor::fromRgba(flags[i]);
        list.setSource(i, [colour, sizes = sizesFor(list)] {
            return ui::drawnIcon(
                [colour](QPainter& p, const QRectF& r) {
                    const qreal w = r.width(), h = r.height();
                    p.setPen(QPen(QColor(60, 60, 60), w / 12));
                    p.drawLine(QPointF(w * 0.25, h * 0.1), QPointF(w * 0.25, h * 0.95));
                    QPainterPath flag;
                    flag.moveTo(w * 0.25, h * 0.12);
                    flag.lineTo(w * 0.9, h * 0.3);
                    flag.lineTo(w * 0.25, h * 0.55);
                    flag.closeSubpath();
                    p.fillPath(flag, colour);
                },
                sizes);
        });
    }
}

void fillPlaceTypeImages(ui::ImageList& list)
{
    // One map pin per place type, told apart by colour.
    list.clear();
    list.resize(kPlaceTypeCount);
    for (int i = 0; i < kPlaceTypeCount; ++i) {
        const QColor colour = QColor::fromHsv((i * 360 / kPlaceTypeCount * 7) % 360, 170, 200);
        list.setSource(i, [colour, sizes = sizesFor(list)] {
            return ui::drawnIcon(
                [colour](QPainter& p, const QRectF& r) {
                    const qreal w = r.width(), h = r.height();
                    QPainterPath pin;
                    pin.moveTo(w * 0.5, h * 0.97);
                    pin.cubicTo(w * 0.15, h * 0.6, w * 0.12, h * 0.45, w * 0.12, h * 0.38);
                    pin.arcTo(QRectF(w * 0.12, h * 0.02, w * 0.76, w * 0.76), 180, -180);
                    pin.cubicTo(w * 0.88, h * 0.45, w * 0.85, h * 0.6, w * 0.5, h * 0.97);
                    p.fillPath(pin, colour);
                    p.setPen(Qt::NoPen);
                    p.setBrush(Qt::white);
                    p.drawEllipse(QPointF(w * 0.5, h * 0.4), w * 0.14, w * 0.14);
                },
                sizes);
        });
    }
}

} // namespace kl
