#pragma once

#include <QGroupBox>
#include <QString>

#include <functional>
#include <vector>

class QTableWidget;

namespace kl::sync {

// The phones the open project knows (those it keeps what they hold for, and
// those the user accepted), each with its command to forget it.
class KnownPhonesPanel : public QGroupBox {
    Q_OBJECT
public:
    struct Phone {
        QString no;
        QString name;      // as the phone calls itself while connected, else empty
        QString addresses; // where the user accepted it from, else empty
        int persons = 0;   // persons of the project it holds
    };

    explicit KnownPhonesPanel(QWidget* parent);

    void setPhones(const std::vector<Phone>& phones);
    void localize();

    // Run with a phone's number when its "Forget this phone" is pressed.
    std::function<void(const QString& clientNo)> forget;

    QTableWidget* grdKnownPhones;

private:
    std::vector<Phone> phones_;
};

} // namespace kl::sync
