#pragma once

#include "platform/core/CloseRequest.h"
#include <QObject>
#include <QString>

#include <array>
#include <atomic>
#include <memory>
#include <optional>
#include <thread>

class QWidget;

namespace kl {

// The maker site's base URL ("MakerSiteURL" of "SOFTWARE\KL\fmSetup", ending
// in "/"), accepted only as https, or http to the local machine. Empty when
// not set or refused: no update request, and the maker pages stay disabled.
QString makerSiteUrl();
// Checks a base URL by the rule above; the accepted form ends in "/".
QString acceptedMakerSiteUrl(const QString& value);

// A version of four dot-separated numbers; nothing for any other text.
std::optional<std::array<int, 4>> parseVersion(const QString& text);
// True when `offered` is newer than `running`, comparing all four numbers in order.
bool isNewerVersion(const std::array<int, 4>& offered, const std::array<int, 4>& running);

// The update check: after the first showing, a worker asks the maker's site
// for "files/version.txt" (3 s to connect, 5 s in all, at most 64 KB, through
// the proxy of the settings); a newer version is offered on arrival, and Yes
// opens the download page of the interface language. Nothing is shown on any
// failure. Destroying the object (the window closing) cancels the request.
class UpdateCheck : public QObject {
    Q_OBJECT
public:
    explicit UpdateCheck(QWidget* window);
    ~UpdateCheck() override;
    // Reads the settings and starts the request; false when none was made.
    bool CheckForUpdate();
    // The offer for a version file's text (run on the window's thread).
    void offer(const QByteArray& body);
    bool finished() const { return finished_; }

Q_SIGNALS:
    void answered(const QByteArray& body);

private:
    QWidget* window_;
    std::shared_ptr<std::atomic<bool>> cancel_;
    std::thread worker_;
    bool finished_ = false;
    AtCloseRequest atClose_{[this] {
        cancel_->store(true);
        if (worker_.joinable())
            worker_.join();
    }};
};

} // namespace kl
