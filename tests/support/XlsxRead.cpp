/*
 * Reads a workbook back through a Python child process, so a test sees it as a library other than
 * the writer's does.
 */
#include "support/XlsxRead.h"

#include <QFile>
#include <QProcess>

namespace kl::test {

QStringList readXlsx(const QString& path)
{
    QProcess py;
    // repr escapes tabs and line breaks, so a text can't split a row. It is cut to 40 characters,
    // but the length is the full one: Ann gives 'Ann'|3|s.
    const char* script = R"(import sys, openpyxl
ws = openpyxl.load_workbook(sys.argv[1]).active
def cell(c):
    if isinstance(c.value, str):
        return '%s|%d|%s' % (repr(c.value)[:40], len(c.value), c.data_type)
    return repr(c.value)
for row in ws.iter_rows():
    print('\t'.join(cell(c) for c in row))
)";
    // Debian's own interpreter, which has Debian's python3-openpyxl.
    const QString python = QFile::exists(QStringLiteral("/usr/bin/python3")) ? QStringLiteral("/usr/bin/python3")
                                                                               : QStringLiteral("python3");
    py.start(python, {QStringLiteral("-c"), QString::fromUtf8(script), path});
    if (!py.waitForFinished(60000) || py.exitCode() != 0)
        return {QStringLiteral("openpyxl failed: ") + QString::fromUtf8(py.readAllStandardError())};
    // Drops only the piece after the last line break; a row of empty cells still prints None.
    return QString::fromUtf8(py.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
}

} // namespace kl::test
