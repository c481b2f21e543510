#include "HeldLinesCheck.h"
#include "ImportFixture.h"

#include <rapidcheck/gtest.h>

namespace kl::test {

namespace {

// A structure of tags no reader maps, with what stands below it.
struct OwnStructure {
    std::string tag;
    std::string value;
    std::vector<OwnStructure> below;
};

const std::vector<std::string> kOwnTags{"_A", "_B", "_XY", "HEAL", "_QQ9"};

rc::Gen<std::string> ownValue()
{
    // Words with "@" inside, never a pointer: no value both starts and
    // ends with "@", none starts or ends with a blank (files trim them).
    return rc::gen::map(rc::gen::container<std::string>(rc::gen::elementOf(std::string("abz Z019@ "))),
                        [](std::string v) {
                            while (!v.empty() && v.front() == ' ')
                                v.erase(v.begin());
                            while (!v.empty() && v.back() == ' ')
                                v.pop_back();
                            if (v.size() > 12)
                                v.resize(12);
                            if (!v.empty() && v.front() == '@')
                                v.insert(v.begin(), 'x');
                            return v;
                        });
}

rc::Gen<OwnStructure> ownStructure(int depth)
{
    return rc::gen::exec([depth] {
        OwnStructure s;
        s.tag = *rc::gen::elementOf(kOwnTags);
        s.value = *ownValue();
        if (depth > 0) {
            const int n = *rc::gen::inRange(0, 3);
            for (int i = 0; i < n; ++i)
                s.below.push_back(*ownStructure(depth - 1));
        }
        return s;
    });
}

void writeStructure(QByteArray& out, int level, const OwnStructure& s)
{
    QByteArray value = QByteArray::fromStdString(s.value);
    value.replace("@", "@@");
    out += QByteArray::number(level) + ' ' + QByteArray::fromStdString(s.tag) + (value.isEmpty() ? QByteArray() : ' ' + value) + '\n';
    for (const OwnStructure& b : s.below)
        writeStructure(out, level + 1, b);
}

// The places a person's lines of other programs stand below.
enum Holder { Record, Name, Birth, BirthPlace, Occupation, HolderCount };

} // namespace

// Random persons and a family, with lines no reader maps at random places and
// depths, go through import and export: each comes back at its place, once.
RC_GTEST_FIXTURE_PROP(ImportFixture, OwnLinesComeBackAtTheirPlace, ())
{
    const int persons = *rc::gen::inRange(1, 4);
    QByteArray file = "0 HEAD\n1 SOUR RANDOM\n1 GEDC\n2 VERS 5.5.1\n2 FORM LINEAGE-LINKED\n1 CHAR UTF-8\n";
    for (int p = 1; p <= persons; ++p) {
        std::vector<std::vector<OwnStructure>> own(HolderCount);
        const int n = *rc::gen::inRange(0, 5);
        for (int i = 0; i < n; ++i)
            own[static_cast<size_t>(*rc::gen::inRange(0, static_cast<int>(HolderCount)))].push_back(*ownStructure(2));
        const bool birth = *rc::gen::arbitrary<bool>() || !own[Birth].empty() || !own[BirthPlace].empty();
        const bool occupation = *rc::gen::arbitrary<bool>() || !own[Occupation].empty();
        const QByteArray num = QByteArray::number(p);
        file += "0 @I" + num + "@ INDI\n1 NAME Given" + num + " /Sur" + num + "/\n";
        for (const OwnStructure& s : own[Name])
            writeStructure(file, 2, s);
        file += "1 SEX " + QByteArray(p % 2 ? "M" : "F") + "\n";
        if (birth) {
            file += "1 BIRT\n2 DATE " + QByteArray::number(1800 + p) + "\n2 PLAC Town" + num + "\n";
            for (const OwnStructure& s : own[BirthPlace])
                writeStructure(file, 3, s);
            for (const OwnStructure& s : own[Birth])
                writeStructure(file, 2, s);
        }
        if (occupation) {
            file += "1 OCCU Smith\n";
            for (const OwnStructure& s : own[Occupation])
                writeStructure(file, 2, s);
        }
        for (const OwnStructure& s : own[Record])
            writeStructure(file, 1, s);
    }
    if (persons > 1) {
        file += "0 @F1@ FAM\n1 HUSB @I1@\n1 WIFE @I2@\n1 MARR\n2 DATE 1830\n";
        if (*rc::gen::arbitrary<bool>())
            writeStructure(file, 2, *ownStructure(1));
        if (*rc::gen::arbitrary<bool>())
            writeStructure(file, 1, *ownStructure(1));
    }
    file += "0 TRLR\n";

    RC_ASSERT(import(file).ok);
    QStringList tags;
    for (const std::string& t : kOwnTags)
        tags << QString::fromStdString(t);
    const QStringList original = placedLines(QString::fromUtf8(file).split(QLatin1Char('\n')), tags);
    QFile f(exportFile(QStringLiteral("out.ged")));
    RC_ASSERT(f.open(QIODevice::ReadOnly));
    const QStringList exported = placedLines(QString::fromUtf8(f.readAll()).split(QStringLiteral("\r\n")), tags);
    RC_ASSERT(exported == original);
}

} // namespace kl::test
