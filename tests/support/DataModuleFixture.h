#pragma once

#include <QString>

#include <memory>

namespace kl {
class TdmMain;
}

namespace kl::test {

// A data module for one test: creates a TdmMain, makes it the global dmMain,
// and connects it to the given database files (a missing file is created
// empty). Destroying the fixture closes the connections, deletes the module
// and gives dmMain back its previous value.
class DataModuleFixture {
public:
    explicit DataModuleFixture(const QString& projectPath = {}, const QString& masterPath = {});
    ~DataModuleFixture();
    DataModuleFixture(const DataModuleFixture&) = delete;
    DataModuleFixture& operator=(const DataModuleFixture&) = delete;

    TdmMain& dm() const { return *dm_; }
    TdmMain* operator->() const { return dm_.get(); }

    // (Re)connects ADOConnection, ADOConnectionM or ADOConnectionA.
    void connectProject(const QString& path);
    void connectMaster(const QString& path);
    void connectSecond(const QString& path);

private:
    std::unique_ptr<TdmMain> dm_;
    TdmMain* previous_ = nullptr;
};

} // namespace kl::test
