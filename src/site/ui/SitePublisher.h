#pragma once

#include <QString>

#include <functional>
#include <memory>

class QWidget;

namespace kl::site {

// The publishing side of the site tab: upload by FTP, copy to a folder, and
// a ZIP archive with a prepared e-mail. The tab shows its buttons and calls
// these; until a publisher is installed they say that publishing is missing.
class SitePublisher {
public:
    virtual ~SitePublisher() = default;
    // Builds the publishing controls on `page` (below the site folder row).
    virtual void buildControls(QWidget* page) = 0;
    // "Upload": the finished site in `siteFolder`.
    virtual void upload(QWidget* parent, const QString& siteFolder) = 0;
    // Called after each finished build, and when the program closes (a
    // running upload is cancelled and awaited).
    virtual void siteChanged(const QString& siteFolder) = 0;
    virtual void stop() = 0;
    // Sets the captions in the interface language.
    virtual void localize() {}
};

// Installed by the publishing side; none: the tab disables its upload button.
using SitePublisherFactory = std::function<std::unique_ptr<SitePublisher>()>;
void setSitePublisherFactory(SitePublisherFactory factory);
SitePublisherFactory sitePublisherFactory();

} // namespace kl::site
