#pragma once

#include "database/reminders/Reminders.h"

#include <QPixmap>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <optional>
#include <vector>

class QLabel;
class QToolButton;

namespace kl {

class ReminderAlerts;

// One pop-up alert: a frameless window that does not take the focus, with the
// person's picture, the caption, the text and three buttons (person, event,
// mail), a pin and a close button. Unpinned, it closes itself after 15 s.
class AlertWindow : public QWidget {
    Q_OBJECT
public:
    AlertWindow(QWidget* window, ReminderAlerts& manager, int index, const QString& caption, const QString& text,
                const QPixmap& picture, bool mailButton);
    int tag() const { return index_; }
    // Where the alert comes to rest on the screen once it has slid in.
    QRect landing() const { return landing_; }
    void setLanding(const QRect& r) { landing_ = r; }
    QLabel* captionLabel;
    QLabel* textLabel;
    QLabel* pictureLabel;
    QToolButton* buttons[3];
    QToolButton* pinButton;
    QToolButton* closeButton;
    QTimer autoClose;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    ReminderAlerts& manager_;
    int index_;
    QRect landing_;
};

// The anniversary alerts of a start: at most 20, shown one every 5 s in the
// order found, stacked up from the bottom-right corner of the screen and on
// in columns to the left, each whole on the screen and none over another (on
// a screen full of them the next waits until one closes); those the user
// closed earlier the same day are left out.
class ReminderAlerts : public QObject {
    Q_OBJECT
public:
    static constexpr int kMaxAlerts = 20;

    explicit ReminderAlerts(QWidget* window);
    ~ReminderAlerts() override;

    // Keeps the reminders (the nearest 20) and starts the timer when there are any.
    void start(const std::vector<TNotifyData>& all);
    const std::vector<TNotifyData>& reminders() const { return list_; }
    int position() const { return pos_; }
    QList<AlertWindow*> alerts() const;

    QTimer tmGenerateMessage;
    void tmGenerateMessageTimer();
    void dxAlertWindowManagerButtonClick(AlertWindow* alert, int button);
    void dxAlertWindowManagerClose(AlertWindow* alert);
    // The user closed the alert of this reminder: not shown again today.
    void rememberClosed(int index);
    // Where the reminders closed today are kept (registry key and value).
    static constexpr const char* kClosedKey = "SOFTWARE\\KL\\fmMain";
    static constexpr const char* kClosedValue = "RemindersClosedToday";

    // The 96 x 96 alert picture: the photo (or silhouette) scaled down to fit
    // with its longer side 96, drawn in the top-left corner; smaller ones as they are.
    static QPixmap alertPicture(const QImage& photo);

private:
    static constexpr int kGap = 8;
    // Sizes the alert to its text and slides it in at a free place; false
    // when the screen has none left.
    bool place(AlertWindow* alert);
    // The first place of that size free of the open alerts (but `self`).
    std::optional<QRect> freePlace(const QRect& area, QSize size, const AlertWindow* self) const;

    QPointer<QWidget> window_;
    std::vector<TNotifyData> list_;
    int more_ = 0;
    int pos_ = 0;
    QList<QPointer<AlertWindow>> open_;
};

} // namespace kl
