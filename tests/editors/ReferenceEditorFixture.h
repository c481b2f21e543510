#pragma once

#include "RelationTestBase.h"

#include "platform/settings/Registry.h"

#include <QDialog>
#include <QString>
#include <QVariant>

#include <memory>

namespace kl::test {

// A test of one reference record's editor: its stored placement forgotten
// at the start; the editor shown by show(), accepted by ok(), and the
// record's columns read back from its table.
template <class Editor>
class ReferenceEditorTest : public RelationTest {
public:
    ReferenceEditorTest(const char* registryKey, const char* table, const char* key)
        : registryKey_(registryKey), table_(table), key_(key)
    {
    }
    void SetUp() override
    {
        RelationTest::SetUp();
        Registry().deleteKey(QString::fromLatin1(registryKey_));
    }
    void TearDown() override
    {
        ed.reset();
        RelationTest::TearDown();
    }
    // A new editor, shown after `prepare` loaded a record into it or made it a new one.
    template <class Prepare>
    Editor& show(Prepare prepare)
    {
        ed = std::make_unique<Editor>();
        prepare(*ed);
        ed->show();
        return *ed;
    }
    // Presses OK: whether the editor closed accepted.
    bool ok()
    {
        ed->setResult(-1);
        ed->accept();
        return ed->result() == QDialog::Accepted;
    }
    QVariant column(const char* name, int id)
    {
        return scalar(QStringLiteral("SELECT %1 FROM %2 WHERE %3 = ?")
                          .arg(QLatin1String(name), QLatin1String(table_), QLatin1String(key_)),
                      {{{}, id}});
    }

    std::unique_ptr<Editor> ed;

private:
    const char* registryKey_;
    const char* table_;
    const char* key_;
};

} // namespace kl::test
