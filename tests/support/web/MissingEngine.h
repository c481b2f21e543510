#pragma once
// The browser engine's helper program named missing, for the windows that
// must refuse to open then (the engine would end the program at its first page).

#include "platform/ui/Dialogs.h"

#include <QByteArray>
#include <QString>
#include <QtGlobal>

#include <gtest/gtest.h>

namespace kl::test {

class MissingEngineHelper {
public:
    static constexpr const char* kPath = "/nonexistent/kinloom/QtWebEngineProcess";

    MissingEngineHelper()
        : had_(qEnvironmentVariableIsSet("QTWEBENGINEPROCESS_PATH"))
        , before_(qgetenv("QTWEBENGINEPROCESS_PATH"))
    {
        qputenv("QTWEBENGINEPROCESS_PATH", kPath);
        dialogs.answer(ui::Button::Ok);
    }
    ~MissingEngineHelper()
    {
        if (had_)
            qputenv("QTWEBENGINEPROCESS_PATH", before_);
        else
            qunsetenv("QTWEBENGINEPROCESS_PATH");
    }
    MissingEngineHelper(const MissingEngineHelper&) = delete;
    MissingEngineHelper& operator=(const MissingEngineHelper&) = delete;

    // Expects one error message naming the missing helper, then forgets it
    // (each call is answered once).
    void expectTold(const char* where)
    {
        ASSERT_EQ(dialogs.asked().size(), 1u) << where;
        EXPECT_EQ(dialogs.asked().front().icon, ui::Icon::Error) << where;
        EXPECT_TRUE(dialogs.asked().front().text.contains(QString::fromLatin1(kPath))) << where;
        dialogs.clearAsked();
        dialogs.answer(ui::Button::Ok);
    }

    ui::ScriptedDialogs dialogs;

private:
    bool had_;
    QByteArray before_;
};

} // namespace kl::test
