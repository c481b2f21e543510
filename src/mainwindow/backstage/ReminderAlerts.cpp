/*
 * Shows the reminders one by one as pop-up windows. start() filters and stores the list, then each
 * timer tick builds an alert for list_[pos_], and pos_ moves on only once the alert has found a
 * place on the screen. An alert knows its reminder just by its index in list_, and its buttons and
 * closing call back into the manager with it. The list must therefore keep its order and stay
 * filled until the last open alert is gone.
 */
#include "mainwindow/backstage/ReminderAlerts.h"

#include "common/dates/DateClock.h"
#include "common/strings/UIStrings.h"
#include "database/TdmMain.h"
#include "mainwindow/backstage/BackstageHooks.h"
#include "mainwindow/backstage/CommandIcons.h"
#include "platform/db/Connection.h"
#include "platform/db/Statement.h"
#include "platform/settings/Registry.h"
#include "platform/shell/WebLinks.h"
#include "platform/text/Format.h"
#include "platform/image/DataImage.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPropertyAnimation>
#include <QScreen>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace kl {

// One instance for the whole program, created on the first call. It is returned by reference, so
// hooks installed through it are seen by later callers.
BackstageHooks& backstageHooks()
{
    static BackstageHooks hooks;
    return hooks;
}

namespace {

// Null without a data module or with its connection closed, so callers test the result before any
// query.
db::Connection* project()
{
    return dmMain && dmMain->ADOConnection.isOpen() ? &dmMain->ADOConnection : nullptr;
}

QToolButton* smallButton(QWidget* parent, const QString& name, const QString& icon)
{
    auto* b = new QToolButton(parent);
    b->setObjectName(name);
    b->setIcon(commandIcon(icon));
    b->setAutoRaise(true);
    b->setIconSize(QSize(16, 16));
    return b;
}

} // namespace

AlertWindow::AlertWindow(QWidget* window, ReminderAlerts& manager, int index, const QString& caption,
                         const QString& text, const QPixmap& picture, bool mailButton)
    // A tool window of the main window: above it, never above the other
    // windows of the program or of the desktop.
    : QWidget(window, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus)
    , manager_(manager)
    , index_(index)
{
    setObjectName(QStringLiteral("dxAlertWindow%1").arg(index));
    setAttribute(Qt::WA_ShowWithoutActivating);
    // close() also frees the window, which is why the manager holds its alerts as QPointer and
    // skips the null ones.
    setAttribute(Qt::WA_DeleteOnClose);
    // A QWidget subclass paints the background and border of a style sheet only with this
    // attribute set.
    setAttribute(Qt::WA_StyledBackground);
    // The selector uses the object name, so the border goes to the alert itself and is not
    // inherited by its labels and buttons.
    setStyleSheet(QStringLiteral("#%1 { background: #fdfdfd; border: 1px solid #2b579a; }").arg(objectName()));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(8, 6, 8, 6);
    auto* top = new QHBoxLayout;
    captionLabel = new QLabel(this);
    // Captions and texts come from project data; as plain text, a "<" in them is shown and not
    // taken for markup.
    captionLabel->setTextFormat(Qt::PlainText);
    captionLabel->setText(caption);
    QFont bold = captionLabel->font();
    bold.setBold(true);
    captionLabel->setFont(bold);
    top->addWidget(captionLabel, 1);
    pinButton = smallButton(this, QStringLiteral("bnPin"), QStringLiteral("bnPin"));
    pinButton->setCheckable(true);
    closeButton = smallButton(this, QStringLiteral("bnClose"), QStringLiteral("bnAlertClose"));
    top->addWidget(pinButton);
    top->addWidget(closeButton);
    column->addLayout(top);
    auto* body = new QHBoxLayout;
    pictureLabel = new QLabel(this);
    pictureLabel->setFixedSize(96, 96);
    pictureLabel->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    pictureLabel->setPixmap(picture);
    body->addWidget(pictureLabel, 0, Qt::AlignTop);
    textLabel = new QLabel(this);
    textLabel->setTextFormat(Qt::PlainText);
    textLabel->setText(QString(text).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
    textLabel->setWordWrap(true);
    textLabel->setMaximumWidth(360);
    body->addWidget(textLabel, 1);
    column->addLayout(body);
    auto* row = new QHBoxLayout;
    const char* const names[] = {"bnAlertPerson", "bnAlertEvent", "bnAlertMail"};
    const char* const icons[] = {"bnAlertPerson", "bnAlertEvent", "bnAlertMail"};
    const LocRes hints[] = {sdpPersInfo, sPersEvent, sSendToEmail};
    // The position i is the button number that dxAlertWindowManagerButtonClick() tests: 0 person,
    // 1 event, 2 mail. The names, icons and hints must keep this same order.
    for (int i = 0; i < 3; ++i) {
        buttons[i] = smallButton(this, QString::fromLatin1(names[i]), QString::fromLatin1(icons[i]));
        buttons[i]->setToolTip(GetUIString(hints[i]));
        row->addWidget(buttons[i]);
        connect(buttons[i], &QToolButton::clicked, this, [this, i] { manager_.dxAlertWindowManagerButtonClick(this, i); });
    }
    buttons[2]->setVisible(mailButton);
    row->addStretch(1);
    column->addLayout(row);
    setMaximumWidth(500);
    connect(closeButton, &QToolButton::clicked, this, [this] {
        // Must come before close(): closing the last alert clears the manager's list, and the
        // index would then be out of range and nothing remembered. Only this button remembers the
        // reminder; an alert closed by its timer does not.
        manager_.rememberClosed(index_);
        close();
    });
    autoClose.setSingleShot(true);
    autoClose.setInterval(15000);
    // The timer fires once. If the alert is pinned at that moment nothing happens and it stays,
    // until unpinning starts a new full 15 s.
    connect(&autoClose, &QTimer::timeout, this, [this] {
        if (!pinButton->isChecked())
            close();
    });
    connect(pinButton, &QToolButton::toggled, this, [this](bool pinned) {
        if (!pinned)
            autoClose.start();
    });
    autoClose.start();
}

// Reached by the close button and the timer alike. The window still exists here, since
// WA_DeleteOnClose frees it later, so the manager may compare the pointer.
void AlertWindow::closeEvent(QCloseEvent* event)
{
    QWidget::closeEvent(event);
    manager_.dxAlertWindowManagerClose(this);
}

ReminderAlerts::ReminderAlerts(QWidget* window)
    : QObject(window)
    , window_(window)
{
    setObjectName(QStringLiteral("dxAlertWindowManager"));
    tmGenerateMessage.setInterval(5000);
    connect(&tmGenerateMessage, &QTimer::timeout, this, &ReminderAlerts::tmGenerateMessageTimer);
}

// The alerts are children of the main window but hold a reference to this manager, so those still
// open must go first.
ReminderAlerts::~ReminderAlerts()
{
    tmGenerateMessage.stop();
    for (const QPointer<AlertWindow>& a : open_)
        if (a) {
            // The alert is deleted and not closed: during destruction AlertWindow::closeEvent() no
            // longer runs, so open_ is not changed while the loop walks through it.
            a->disconnect();
            delete a.data();
        }
}

namespace {

// The project a reminder belongs to, as the memory of closed ones names it.
QString projectKey()
{
    db::Connection* c = project();
    return c ? c->path() : QString();
}

// Empty when the key cannot be opened, as before the first reminder has been closed.
QString closedStored()
{
    Registry reg;
    if (!reg.openKey(QString::fromLatin1(ReminderAlerts::kClosedKey), false))
        return {};
    return reg.readString(QString::fromLatin1(ReminderAlerts::kClosedValue));
}

} // namespace

void ReminderAlerts::start(const std::vector<TNotifyData>& all)
{
    const QSet<qint64> closed = closedRemindersOf(closedStored(), dateClockToday(), projectKey());
    // Closed reminders are removed before the limit is applied, so they use up none of the 20
    // places: of 25 reminders with 3 closed, the limit sees 22. more_ is filled by the same call
    // and feeds the note on the last alert.
    list_ = limitReminders(withoutClosedReminders(all, closed), kMaxAlerts, more_);
    pos_ = 0;
    if (!list_.empty())
        tmGenerateMessage.start();
}

QList<AlertWindow*> ReminderAlerts::alerts() const
{
    QList<AlertWindow*> out;
    for (const QPointer<AlertWindow>& a : open_)
        if (a)
            out << a.data();
    return out;
}

// Always returns a full 96 x 96 canvas, transparent where nothing is drawn, so the label's layout
// does not depend on the photo.
QPixmap ReminderAlerts::alertPicture(const QImage& photo)
{
    QPixmap canvas(96, 96);
    canvas.fill(Qt::transparent);
    if (photo.isNull())
        return canvas;
    QImage img = photo;
    const int longer = std::max(img.width(), img.height());
    if (longer > 96) {
        // The longer side becomes exactly 96 and the other follows in proportion, rounded down:
        // 400 x 300 gives 96 x 72, 300 x 400 gives 72 x 96. A square takes 96 for both.
        const int w = img.width() >= img.height() ? 96 : img.width() * 96 / longer;
        const int h = img.height() > img.width() ? 96 : img.height() * 96 / longer;
        img = img.scaled(w, h, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    }
    QPainter p(&canvas);
    p.drawImage(0, 0, img);
    return canvas;
}

void ReminderAlerts::tmGenerateMessageTimer()
{
    db::Connection* c = project();
    // The project may have been closed between two ticks; the timer then stops instead of querying
    // a closed connection.
    if (!c || pos_ >= static_cast<int>(list_.size())) {
        tmGenerateMessage.stop();
        return;
    }
    // A reference, not a copy: the e-mail written to it below is what the mail button reads later
    // from list_.
    TNotifyData& r = list_[static_cast<size_t>(pos_)];
    QString name;
    bool living = false;
    QImage photo;
    {
        db::Statement st(*c, QStringLiteral("SELECT DISPLAY_NAME, IS_LIFE, IMAGE_FOTO FROM PERS WHERE PERS_ID = ?"));
        st.bind(1, r.PERS_ID);
        if (st.step()) {
            name = st.text(0);
            // A NULL in IS_LIFE counts as not living.
            living = !st.isNull(1) && st.int64(1) != 0;
            if (!st.isNull(2))
                photo = image::decodeDataImage(st.value(2).toByteArray());
        }
    }
    // Covers a missing row, a person without a photo and data that gave no image. Any sex other
    // than "F" gets the cxImageCollectionMen picture.
    if (photo.isNull() && dmMain)
        photo = (r.sex == QStringLiteral("F") ? dmMain->cxImageCollectionMiss : dmMain->cxImageCollectionMen).image();
    // Contacts are looked up for living persons only. For the others the addresses stay empty, and
    // without an "@" the mail button is hidden.
    PersonContacts contacts;
    if (living)
        contacts = personContacts(*c, r.PERS_ID);
    r.email = contacts.emails;
    QString text = reminderText(r, living, contacts);
    // The note on how many reminders were left out appears once, on the last alert of the list.
    const bool last = pos_ == static_cast<int>(list_.size()) - 1;
    if (last && more_ > 0)
        text += QStringLiteral("\r\n") + text::Format(GetUIString(sMoreReminders), {more_});
    auto* alert = new AlertWindow(window_, *this, pos_, name, text, alertPicture(photo), r.email.contains(QLatin1Char('@')));
    // pos_ has not moved and the timer goes on, so the next tick builds the same reminder again
    // and tries once more. The alert was never shown nor added to open_, so a plain delete is
    // enough.
    if (!place(alert)) {
        // The screen is full of alerts: this one waits for one to close.
        delete alert;
        return;
    }
    open_ << alert;
    ++pos_;
    if (pos_ >= static_cast<int>(list_.size()))
        tmGenerateMessage.stop();
}

std::optional<QRect> ReminderAlerts::freePlace(const QRect& area, QSize size, const AlertWindow* self) const
{
    // Each alert keeps a gap around it.
    QList<QRect> taken;
    // Compares the places where alerts come to rest, not where they are now: one still sliding in
    // would otherwise seem to leave its place free.
    for (AlertWindow* a : alerts())
        if (a != self && a->landing().isValid())
            taken << a->landing().adjusted(-kGap, -kGap, kGap, kGap);
    // QRect's right() and bottom() are the last pixels inside, hence the + 1. On a 1600 x 1000
    // area at the origin, a 320 x 110 alert gets left 1272 and top 882, leaving 8 pixels free on
    // both sides.
    const QRect corner(QPoint(area.right() - kGap - size.width() + 1, area.bottom() - kGap - size.height() + 1), size);
    // Up from the bottom-right corner, then column after column to the left.
    for (QRect r = corner; r.left() >= area.left() + kGap; r.translate(-(size.width() + kGap), 0)) {
        r.moveBottom(corner.bottom());
        while (r.top() >= area.top() + kGap) {
            const auto in = std::find_if(taken.cbegin(), taken.cend(), [&r](const QRect& t) { return t.intersects(r); });
            if (in == taken.cend())
                return r;
            // Jumps just above the blocking alert. As the two intersect, this always moves up, so
            // the loop ends. With an alert at top 882, its grown rectangle starts at 874 and the
            // next one's bottom is 873, which keeps 8 pixels between them.
            r.moveBottom(in->top() - 1);
        }
    }
    // Alone, an alert always has the corner.
    if (taken.isEmpty())
        return corner;
    return std::nullopt;
}

// Leaves the alert hidden and unmoved when it returns false; the caller then deletes it. On
// success the caller adds it to open_.
bool ReminderAlerts::place(AlertWindow* alert)
{
    QScreen* screen = window_ ? window_->screen() : QGuiApplication::primaryScreen();
    const QRect area = screen ? screen->availableGeometry() : QRect(0, 0, 1600, 1000);
    // Its wrapped text's own height at its width, within the screen.
    const int width = std::max(1, std::min({500, area.width() - 2 * kGap, std::max(320, alert->sizeHint().width())}));
    // The width is settled first because wrapped text needs more height the narrower it is. A
    // layout that gives no height for a width falls back to the size hint.
    int height = alert->hasHeightForWidth() ? alert->heightForWidth(width) : -1;
    if (height <= 0)
        height = alert->sizeHint().height();
    // At least 110 high but never above the screen's height less both gaps; the screen's limit
    // wins over the minimum.
    height = std::max(1, std::min(area.height() - 2 * kGap, std::max(110, height)));
    alert->resize(width, height);
    const std::optional<QRect> free = freePlace(area, QSize(width, height), alert);
    if (!free)
        return false;
    const QRect target = *free;
    // Set before the slide begins, so that a later freePlace() counts the final place as taken.
    alert->setLanding(target);
    alert->move(QPoint(area.right() + 1, target.y()));
    alert->show();
    // The alert owns the animation, so closing it in mid-slide destroys both. It starts just past
    // the right edge, at its final height, and moves only sideways.
    auto* slide = new QPropertyAnimation(alert, "pos", alert);
    slide->setDuration(600);
    slide->setStartValue(QPoint(area.right() + 1, target.y()));
    slide->setEndValue(target.topLeft());
    slide->start(QAbstractAnimation::DeleteWhenStopped);
    return true;
}

void ReminderAlerts::dxAlertWindowManagerButtonClick(AlertWindow* alert, int button)
{
    const int index = alert->tag();
    if (index < 0 || index >= static_cast<int>(list_.size()))
        return;
    // The editor is modal while timers and closes go on: work on a copy.
    const TNotifyData r = list_[static_cast<size_t>(index)];
    if (button == 0) {
        // Calling an empty std::function throws, so a hook that is not installed is skipped.
        if (backstageHooks().editPerson)
            backstageHooks().editPerson(static_cast<int>(r.PERS_ID));
    } else if (button == 1) {
        if (backstageHooks().editEvent)
            backstageHooks().editEvent(r.EVEN_TYPE_ID, static_cast<int>(r.PERS_EVEN_ID));
    } else if (button == 2) {
        const QString link = reminderMailLink(r.email);
        if (!link.isEmpty())
            shell::openWebLink(link);
    }
}

// Reads the stored text, adds this reminder and writes the whole back. The project's path goes
// with the event id, as ids of different projects can coincide.
void ReminderAlerts::rememberClosed(int index)
{
    if (index < 0 || index >= static_cast<int>(list_.size()))
        return;
    const QString stored = closedStored();
    Registry reg;
    reg.openKey(QString::fromLatin1(kClosedKey), true);
    reg.writeString(QString::fromLatin1(kClosedValue),
                    closedRemindersAdded(stored, dateClockToday(), projectKey(), list_[static_cast<size_t>(index)].PERS_EVEN_ID));
    reg.closeKey();
}

void ReminderAlerts::dxAlertWindowManagerClose(AlertWindow* alert)
{
    open_.removeAll(QPointer<AlertWindow>(alert));
    // Also drops pointers whose windows were destroyed without a close. Left in place, they would
    // keep open_ from becoming empty, and the list would never be released.
    for (int i = open_.size() - 1; i >= 0; --i)
        if (!open_[i] || open_[i] == alert)
            open_.removeAt(i);
    // Open alerts still refer to list_ by index, so it is kept for them.
    if (!open_.isEmpty())
        return;
    // The last alert closed: the timer stops before the list goes.
    tmGenerateMessage.stop();
    list_.clear();
    pos_ = 0;
}

} // namespace kl
