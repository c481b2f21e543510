#pragma once

#include <QByteArray>
#include <QDeadlineTimer>
#include <QString>
#include <QStringList>

#include <functional>

#include <sys/types.h>

namespace kl::image {

// One run of a helper program that reads data on its standard input and
// answers on its standard output: the process and the two sockets. It gets
// nothing of the program's environment but the language, and its error
// output goes nowhere. A run not finished is ended when it is dropped.
class HelperProcess {
public:
    HelperProcess() = default;
    HelperProcess(const HelperProcess&) = delete;
    HelperProcess& operator=(const HelperProcess&) = delete;
    ~HelperProcess();

    // How the exchange ended: the helper closed its output, the deadline
    // passed, the answer grew past the limit, or it was whole.
    enum class Cut { Ended, Deadline, TooLong, Answered };

    // Starts `program` with `arguments`; false when it cannot start.
    bool start(const QString& program, const QStringList& arguments);

    // Hands over the data and reads the answer, at most `limit` bytes. With
    // `whole`, the helper's input stays open for the next request and the
    // exchange ends (Answered) once `whole` says the answer is complete.
    Cut exchange(const QByteArray& data, QByteArray& answer, qint64 limit, const QDeadlineTimer& deadline,
                 const std::function<bool(const QByteArray&)>& whole = {});
    // Whether the helper still runs.
    bool running();

    // Waits for the helper to end until the deadline; true with its wait
    // status when it ended by itself, false when it was ended then. Its peak
    // resident memory in `peakKb` either way.
    bool finish(const QDeadlineTimer& deadline, int* status, qint64* peakKb = nullptr);

private:
    static void closeFd(int& fd);
    bool reap(int options, int* status, qint64* peakKb);

    pid_t pid_ = -1;
    int input_ = -1;
    int output_ = -1;
};

// A helper program of the program's own: beside the running program, or for
// the build's test and benchmark programs in the "bin" folder beside theirs;
// empty when neither holds it. Found from the program's own file as it was
// started, never from the environment or the current folder.
QString helperProgram(const QString& name);

} // namespace kl::image
