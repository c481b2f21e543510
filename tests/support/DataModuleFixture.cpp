/*
 * Swaps a fresh data module into the global dmMain for the fixture's lifetime and opens its
 * databases on request. Fixtures that overlap must be destroyed in reverse order, since each puts
 * back the pointer it found.
 */
#include "support/DataModuleFixture.h"

#include "database/TdmMain.h"

#include <QFileInfo>

namespace kl::test {

namespace {

void connect(db::Connection& connection, const QString& path)
{
    // Only an existing file goes through TdmMain::connectTo; a missing one is created by the
    // connection itself.
    if (QFileInfo::exists(path)) {
        TdmMain::connectTo(connection, path);
    } else {
        connection.close();
        connection.open(path, db::Connection::Mode::Create);
    }
}

} // namespace

DataModuleFixture::DataModuleFixture(const QString& projectPath, const QString& masterPath)
    : dm_(std::make_unique<TdmMain>()), previous_(dmMain)
{
    dmMain = dm_.get();
    if (!masterPath.isEmpty())
        connectMaster(masterPath);
    if (!projectPath.isEmpty())
        connectProject(projectPath);
}

DataModuleFixture::~DataModuleFixture()
{
    // The connections are members of the module, so they are closed before it is deleted.
    dm_->ADOConnectionA.close();
    dm_->ADOConnection.close();
    dm_->ADOConnectionM.close();
    dm_.reset();
    dmMain = previous_;
}

void DataModuleFixture::connectProject(const QString& path)
{
    connect(dm_->ADOConnection, path);
}

void DataModuleFixture::connectMaster(const QString& path)
{
    connect(dm_->ADOConnectionM, path);
}

void DataModuleFixture::connectSecond(const QString& path)
{
    connect(dm_->ADOConnectionA, path);
}

} // namespace kl::test
