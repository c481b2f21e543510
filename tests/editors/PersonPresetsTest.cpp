/*
 * Checks what a new person's fields are filled with from the relative the person is created for. A
 * row stores its relative, if it has one, opens the editor with a kind such as FATHER or DAU and
 * compares sex, names, dynasty and display name; the new person is not saved. Surnames are turned
 * between male and female forms, while given names and patronymics are found through NAME_O.
 */
#include "PersonEditorFixture.h"

namespace kl::test {

namespace {

struct Relative {
    const char* sex;
    const char* surn;
    const char* givn;
    const char* midn;
    // The surname at birth. When a daughter has one, her parents' surname is derived from it and
    // not from surn.
    const char* marSurn;
};

struct PresetCase {
    const char* name;
    const char* kind;
    Relative relative; // sex empty: no relative (-1)
    const char* lang;
    // Expected: sex index, surname, given, middle, birth surname, dynasty shown.
    int sex;
    const char* surn;
    const char* givn;
    const char* midn;
    const char* marSurn;
    bool dynasty;
};

} // namespace

TEST_F(PersonEditorTest, PresetsByRelativeKind)
{
    // The table serves both ways: a child's Иванович gives the father Иван, and a father written
    // иван, in lowercase, still gives the son Иванович. Олег is not in it, so his daughter gets no
    // patronymic.
    exec(QStringLiteral("INSERT INTO NAME_O (NAME_MAIN, OTCH_NAME_M, OTCH_NAME_F) VALUES ('Иван', 'Иванович', 'Ивановна'), "
                        "('Сергей', 'Сергеевич', 'Сергеевна')"));
    exec(QStringLiteral("INSERT INTO DYNASTY (DYNASTY_ID, DYNASTY_NAME) VALUES (5, 'Петровы')"));
    // A son's surname goes into edSurn, a daughter's into the birth surname: Пушкин gives Пушкина
    // in edMarSurn. For a mother or wife, Smith, Ли and the capitals СИДОРОВ give no female form
    // and the field stays empty. A daughter's Петрова is turned back into the father's Петров
    // under RU, but gives nothing under EN.
    const PresetCase cases[] = {
        {"father of a son", "FATHER", {"M", "Петров", "Пётр", "Иванович", ""}, "RU", 0, "Петров", "Иван", "", "", true},
        {"father of a daughter, RU", "FATHER", {"F", "Иванова", "Анна", "Сергеевна", "Петрова"}, "RU", 0, "Петров", "Сергей", "", "", true},
        {"father of a daughter, EN", "FATHER", {"F", "Иванова", "Анна", "Сергеевна", "Петрова"}, "EN", 0, "", "Сергей", "", "", true},
        {"father of a daughter, other ending", "FATHER", {"F", "Шевчук", "Анна", "", ""}, "RU", 0, "Шевчук", "", "", "", true},
        {"mother of a son", "MOTHER", {"M", "Сергеев", "Олег", "", ""}, "RU", 1, "Сергеева", "", "", "", false},
        {"mother of Smith", "MOTHER", {"M", "Smith", "John", "", ""}, "RU", 1, "", "", "", "", false},
        {"mother of Ли", "MOTHER", {"M", "Ли", "Вэй", "", ""}, "RU", 1, "", "", "", "", false},
        {"mother of a daughter", "MOTHER", {"F", "Орлова", "Ира", "", "Сидорова"}, "RU", 1, "Сидорова", "", "", "", false},
        {"wife of capitals", "WIFE", {"M", "СИДОРОВ", "Олег", "", ""}, "RU", 1, "", "", "", "", false},
        {"wife", "WIFE", {"M", "Пушкин", "Олег", "", ""}, "RU", 1, "Пушкина", "", "", "", false},
        {"son", "SON", {"M", "Петров", "иван", "", ""}, "RU", 0, "Петров", "", "Иванович", "", true},
        {"daughter of Гнатюк", "DAU", {"M", "Гнатюк", "Сергей", "", ""}, "RU", 1, "", "", "Сергеевна", "Гнатюк", true},
        {"daughter of Шевчук", "DAU", {"M", "Шевчук", "Сергей", "", ""}, "RU", 1, "", "", "Сергеевна", "", true},
        {"daughter of Пушкин", "DAU", {"M", "Пушкин", "Олег", "", ""}, "RU", 1, "", "", "", "Пушкина", true},
        {"son with only a mother", "SON", {"", "", "", "", ""}, "RU", 0, "", "", "", "", false},
        {"husband", "HUSBAND", {"F", "Орлова", "Ира", "", ""}, "RU", 0, "", "", "", "", false},
        {"plain", "", {"", "", "", "", ""}, "RU", -1, "", "", "", "", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Set in each round, since the language is static and the EN row would otherwise carry
        // over.
        TfmPers::setProjectLangForTests(QString::fromLatin1(c.lang));
        int rel = -1;
        if (*c.relative.sex) {
            rel = addNamedPerson(QString::fromUtf8(c.relative.surn), QString::fromUtf8(c.relative.givn), QString::fromUtf8(c.relative.midn),
                                 QString::fromLatin1(c.relative.sex), {}, QString::fromUtf8(c.relative.marSurn));
            // Stored relatives all get the dynasty, so an empty field for a mother, wife or
            // husband comes from the kind and not from missing data.
            exec(QStringLiteral("UPDATE PERS SET DYNASTY_ID = 5 WHERE PERS_ID = ?"), {{{}, rel}});
        }
        // Only the son without a father gets a mother, and his name fields must still stay empty.
        // QByteArray makes == compare the text; on two char pointers it would compare addresses.
        const int mother = QByteArray(c.kind) == "SON" && rel < 0 ? addNamedPerson(QStringLiteral("Орлова"), QStringLiteral("Ира"), {}, QStringLiteral("F")) : -1;
        TfmPers& e = open(0, QString::fromLatin1(c.kind), rel, mother);
        EXPECT_EQ(e.cbSex->currentIndex(), c.sex);
        // A kind fixes the sex, so the box is open for choice only in the plain case.
        EXPECT_EQ(e.cbSex->isEnabled(), c.sex < 0);
        EXPECT_EQ(e.edSurn->text(), QString::fromUtf8(c.surn));
        EXPECT_EQ(e.edGivn->text(), QString::fromUtf8(c.givn));
        EXPECT_EQ(e.edMidn->text(), QString::fromUtf8(c.midn));
        EXPECT_EQ(e.edMarSurn->text(), QString::fromUtf8(c.marSurn));
        EXPECT_EQ(e.edDyna->text(), c.dynasty ? QStringLiteral("Петровы") : QString());
        EXPECT_EQ(e.edDisplayName->text(), e.BuildEditorDisplayName());
        // The two display names would also agree if both were empty, so a preset name must really
        // appear in the field.
        if (*c.surn || *c.givn) {
            EXPECT_TRUE(e.edDisplayName->text().contains(QString::fromUtf8(*c.surn ? c.surn : c.givn)));
        }
        EXPECT_TRUE(e.cbIsLife->isChecked());
    }
}

} // namespace kl::test
