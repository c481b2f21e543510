#pragma once

#include "sync/SyncServer.h"

#include <QTimer>

#include <deque>

namespace kl::test {

// The user's side of the server, scripted: accept answers (yes unless
// queued, or held for the test to give), and everything shown recorded.
struct SyncTestUi : sync::SyncUi {
    sync::SyncServer* server = nullptr;
    std::deque<bool> answers;
    // With nothing queued, questions wait for answerOpen() instead of "yes".
    bool holdAnswers = false;
    std::deque<int> open;
    QList<QPair<QString, QString>> asked;
    QStringList logLines, errors, infos;
    int steps = 0;
    int imports = 0;
    std::function<bool()> import = [] { return true; };

    void askAccept(int question, const QString& name, const QString& address) override
    {
        asked.append({name, address});
        if (holdAnswers && answers.empty()) {
            open.push_back(question);
            return;
        }
        bool yes = true;
        if (!answers.empty()) {
            yes = answers.front();
            answers.pop_front();
        }
        QTimer::singleShot(0, [this, question, yes] { server->acceptAnswer(question, yes); });
    }
    // Answers the oldest question held open.
    void answerOpen(bool yes)
    {
        if (open.empty())
            return;
        const int question = open.front();
        open.pop_front();
        server->acceptAnswer(question, yes);
    }
    void log(const QString& line) override { logLines << line; }
    void progressStep() override { ++steps; }
    void progressReset() override { steps = 0; }
    void receiveError(const QString& message) override { errors << message; }
    void info(const QString& text) override { infos << text; }
    bool importProject() override
    {
        ++imports;
        return import();
    }
};

} // namespace kl::test
