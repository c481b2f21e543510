/*
 * Checks the stack text that goes with an exception. The program's own Error takes the stack when
 * it is constructed and carries it along in copies, while any other exception has none, so
 * stackTraceOf takes the stack at the place that reports it. Small throwing functions give the
 * traces known names to look for.
 */
#include "platform/core/Error.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

using namespace kl;

namespace {

// Without inlining the function keeps a frame of its own; merged into its caller, its name could
// be missing from the trace.
[[gnu::noinline]] void raiseKlErrorForTrace()
{
    throw Error(QStringLiteral("boom"));
}

[[gnu::noinline]] void raiseForeignForTrace()
{
    throw std::runtime_error("foreign");
}

// The stack is taken inside the catch block, after the throwing function has been unwound, so the
// first line names this function and not raiseForeignForTrace.
[[gnu::noinline]] QString catchForeignForTrace()
{
    try {
        raiseForeignForTrace();
    } catch (const std::exception& e) {
        return stackTraceOf(e);
    }
    return {};
}

// Every line names a function and, when known, "(file:line)"; nothing that
// looks like an address or a module.
void expectReportFormat(const QString& trace)
{
    const QStringList lines = trace.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // A fatal failure leaves only this helper; the calling test goes on.
    ASSERT_FALSE(lines.isEmpty());
    for (const QString& line : lines) {
        EXPECT_FALSE(line.contains(QRegularExpression(QStringLiteral("0x[0-9a-fA-F]+")))) << line.toStdString();
        EXPECT_FALSE(line.contains(QStringLiteral(" in "))) << line.toStdString();
        EXPECT_FALSE(line.contains(QStringLiteral(".so"))) << line.toStdString();
    }
    EXPECT_TRUE(trace.endsWith(QLatin1Char('\n')));
}

TEST(StackTraceTest, KlErrorCarriesTheStackOfWhereItWasRaised)
{
    try {
        raiseKlErrorForTrace();
        FAIL();
    } catch (const Error& e) {
        const Error copy = e;
        const QString first = e.stackTrace().section(QLatin1Char('\n'), 0, 0);
        EXPECT_TRUE(first.contains(QStringLiteral("raiseKlErrorForTrace"))) << e.stackTrace().toStdString();
        EXPECT_TRUE(first.contains(QRegularExpression(QStringLiteral("StackTraceTest\\.cpp:\\d+\\)$"))))
            << first.toStdString();
        // The frames of the constructor that takes the stack are left out, so the trace begins at
        // the code that threw.
        EXPECT_FALSE(e.stackTrace().contains(QStringLiteral("kl::Error::Error")));
        expectReportFormat(e.stackTrace());
        EXPECT_EQ(copy.stackTrace(), e.stackTrace());
        EXPECT_EQ(messageOf(e), QStringLiteral("boom"));
        EXPECT_EQ(stackTraceOf(e), e.stackTrace());
    }
}

TEST(StackTraceTest, ForeignExceptionGetsTheStackWhereItIsReported)
{
    const QString trace = catchForeignForTrace();
    EXPECT_TRUE(trace.section(QLatin1Char('\n'), 0, 0).contains(QStringLiteral("catchForeignForTrace")))
        << trace.toStdString();
    expectReportFormat(trace);
    EXPECT_EQ(messageOf(std::runtime_error("plain")), QStringLiteral("plain"));
}

TEST(StackTraceTest, GivenTraceIsKept)
{
    // A trace passed in is stored as it stands, and no stack is taken in its place.
    const Error e(QStringLiteral("m"), QStringLiteral("f (a.cpp:1)\n"));
    EXPECT_EQ(e.stackTrace(), QStringLiteral("f (a.cpp:1)\n"));
}

} // namespace
