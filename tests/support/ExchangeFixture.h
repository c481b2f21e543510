#pragma once

#include <QByteArray>
#include <QString>

namespace kl::test {

// A small project holding the cases that GEDCOM export and import must get
// right, built from the Russian template in a folder of the test's own:
// "<folder>/Fam.kldb" and its documents in "<folder>/Fam_files".
//
// Persons (PERS_ID, what they hold):
//   17 Ivan Petrovich, current surname "Smirnov", birth surname "Ivanov"; sex M,
//      not living, with the portrait `portrait`; another name of kind 4;
//      a birth with date 12 MAY 1881, place "Moscow" (55.7558, 37.6173) and
//      cause "fever"; events of a user type ("Ferry crossing"), BATTLE and
//      CAPTIVE; a fact of code "ABC" ("abc value"); HEIGHT 180, EYES grey;
//      a phone fact PHON_M "+7 495 1234567"; notes of 600 characters; cited
//      from source `sourceFirst` (cited first) and linked to documents
//      `docShared`, `docPhotoA`, `docGone`, `docDotDot`, `docNoFile`.
//   wife: Maria, sex F, living, RESN 0.
//   childNatural (TYPE_ID 1) and childAdopted (TYPE_ID 2) of family famMain
//      (17 + wife), which has a MARR event dated 1905.
//   neutral: sex "N", husband of famNeutral (with partnerOfNeutral).
//   privateOne: RESN 1 (confidential); also a RESN 1 family famPrivate, a RESN 1
//      event and fact of person 17, and a RESN 1 family event of famMain.
//   resn2, resn3: RESN 2 and 3, kept when private rows are left out.
//   livingCited: living, with two other names, a birth, a note and the only
//      citation of source `sourceOnlyLiving`.
// Sources: `sourceFirst` and `sourceSecond` cited in that order (the second
// from the family), `sourceUncited` cited nowhere.
// Documents: `docShared` linked to person 17 and to his birth event;
//   `docPhotoA` and `docPhotoB` two different files both named "photo.jpg"
//   (B linked to the wife); `docGone` names a file that is not on disk;
//   `docDotDot` has FILE_NAME "../x.jpg"; `docNoFile` has no file name.
struct ExchangeProject {
    QString folder;
    QString database;  // <folder>/Fam.kldb
    QString documents; // <folder>/Fam_files
    int person17 = 17;
    int wife = 0, childNatural = 0, childAdopted = 0, neutral = 0, partnerOfNeutral = 0;
    int privateOne = 0, resn2 = 0, resn3 = 0, livingCited = 0;
    int famMain = 0, famNeutral = 0, famPrivate = 0;
    int sourceFirst = 0, sourceSecond = 0, sourceUncited = 0, sourceOnlyLiving = 0;
    int docShared = 0, docPhotoA = 0, docPhotoB = 0, docGone = 0, docDotDot = 0, docNoFile = 0;
    QByteArray portrait;
    QString note600;
};

ExchangeProject makeExchangeProject(const QString& folder);

} // namespace kl::test
