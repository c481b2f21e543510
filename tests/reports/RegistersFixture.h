#pragma once

#include "ReportFixture.h"

#include "reports/builders/ReportKinds.h"

namespace kl::test {

// A project for the registers and project reports, today 15 June 2025 10:00:00.
class RegistersFixture : public ReportFixture {
public:
    void SetUp() override
    {
        ReportFixture::SetUp();
        setDateClock(QDateTime(QDate(2025, 6, 15), QTime(10, 0, 0)));
    }

    // Builds a report of `code` and returns its text; "" when it returned no path.
    QString build(const QString& code, int id = -1, const QString& sex = QStringLiteral("M"),
                  const QString& sections = QString())
    {
        ReportRequest r;
        r.code = code;
        r.recordId = id;
        r.sex = sex;
        r.sections = sections.isNull() ? defaultReportSections(code) : sections;
        const ReportKind* kind = findReportKind(code);
        path = kind->builder(ctx, r, loaded);
        if (path.isEmpty())
            return {};
        QFile f(path);
        f.open(QIODevice::ReadOnly);
        return QString::fromUtf8(f.readAll());
    }
    int person(const QString& name, const QString& sex = QStringLiteral("M"), bool living = true, QVariant birth = {})
    {
        return addPerson(name, sex, living, birth);
    }
    // A family of two partners (either may be null) with natural children.
    int family(QVariant man, QVariant woman, std::initializer_list<int> children = {})
    {
        const int fam = addFamily(man, woman);
        for (int c : children)
            addChild(fam, c);
        return fam;
    }
    void setPhoto(int persId, const QByteArray& bytes)
    {
        exec(QStringLiteral("UPDATE PERS SET IMAGE_FOTO = ? WHERE PERS_ID = ?"), {{{}, bytes}, {{}, persId}});
    }
    static QByteArray fileBytes(const QString& path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
};

} // namespace kl::test
