// make_project [--persons N] [--lang ru|en] [--seed S] OUT.kldb
// Writes a realistic project for benchmarks and prints what it holds and how
// long it took: make_project_s against 30 s for up to 100,000 persons (in
// proportion above).
#include "BenchReport.h"
#include "database/tools/ProjectGenerator.h"
#include "platform/core/Error.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>

#include <algorithm>
#include <cstdio>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Writes a generated project for benchmarks."));
    parser.addHelpOption();
    const QCommandLineOption persons(QStringLiteral("persons"), QStringLiteral("Number of persons."), QStringLiteral("N"),
                                     QStringLiteral("100000"));
    const QCommandLineOption lang(QStringLiteral("lang"), QStringLiteral("Template language, ru or en."), QStringLiteral("lang"),
                                  QStringLiteral("ru"));
    const QCommandLineOption seed(QStringLiteral("seed"), QStringLiteral("Random seed."), QStringLiteral("S"), QStringLiteral("1"));
    const QCommandLineOption templ(QStringLiteral("template"), QStringLiteral("Template database (default: beside the program)."),
                                   QStringLiteral("file"));
    parser.addOptions({persons, lang, seed, templ});
    parser.addPositionalArgument(QStringLiteral("OUT.kldb"), QStringLiteral("The project to write; must not exist."));
    parser.process(app);
    if (parser.positionalArguments().size() != 1)
        parser.showHelp(2);

    kl::gen::ProjectGenOptions options;
    bool ok = false;
    options.persons = parser.value(persons).toInt(&ok);
    if (!ok || options.persons < 1) {
        std::fprintf(stderr, "make_project: --persons needs a positive number\n");
        return 2;
    }
    options.lang = parser.value(lang).toLower();
    if (options.lang != QLatin1String("ru") && options.lang != QLatin1String("en")) {
        std::fprintf(stderr, "make_project: --lang is ru or en\n");
        return 2;
    }
    options.seed = parser.value(seed).toUInt(&ok);
    if (!ok) {
        std::fprintf(stderr, "make_project: --seed needs a number\n");
        return 2;
    }
    // The templates are built into the program folder (build/bin); this tool lives in build/bench.
    QString templatePath = parser.value(templ);
    if (templatePath.isEmpty()) {
        const QString name = options.lang == QLatin1String("en") ? QStringLiteral("KL_EN.kldb") : QStringLiteral("KL_RU.kldb");
        templatePath = QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("../bin/") + name);
    }
    try {
        const auto s = kl::gen::generateProject(templatePath, parser.positionalArguments().first(), options);
        std::printf("persons %lld, families %lld, children %lld, events %lld, participants %lld, dates %lld, places %lld, "
                    "sources %lld, citations %lld, history rows %lld, photos %lld\n",
                    s.persons, s.families, s.children, s.events, s.participants, s.dates, s.places, s.sources, s.citations,
                    s.history, s.photos);
        // The bar is 30 s for 100,000 persons, in proportion for other sizes.
        kl::bench::Figures figures;
        figures.add("make_project_s", s.seconds, 30.0 * std::max(1.0, options.persons / 100000.0));
        return figures.exitCode();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "make_project: %s\n", e.what());
        return 1;
    }
}
