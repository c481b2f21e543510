#pragma once

#include <QString>
#include <QStringList>
#include <QUrl>
#include <QWebEngineUrlRequestInterceptor>

#include <functional>

namespace kl::web {

// What a page may ask for besides its own document: the files of its folder
// (and the folders below it) and, over the network, only the hosts it was
// given (a map provider's script). Whatever else a page's script or markup
// asks for, a file elsewhere on the disk or any address on the network, is
// blocked before it is read or sent.
struct RequestRule {
    QString folder;     // the page's folder; empty: no file at all
    QStringList hosts;  // network hosts (and their sub-domains); empty: none

    // Whether a request for `url` may go ahead.
    bool allows(const QUrl& url) const;
    // Whether `path` names a file in `folder` or below it, also after every
    // link on the way is followed.
    static bool isInside(const QString& path, const QString& folder);
};

// The request check of one page; asks its owner for the rule in force at
// the time of each request.
class RequestGuard : public QWebEngineUrlRequestInterceptor {
    Q_OBJECT
public:
    using RuleSource = std::function<RequestRule()>;
    RequestGuard(RuleSource rule, QObject* parent);

    void interceptRequest(QWebEngineUrlRequestInfo& info) override;

Q_SIGNALS:
    void blocked(const QUrl& url);

private:
    RuleSource rule_;
};

} // namespace kl::web
