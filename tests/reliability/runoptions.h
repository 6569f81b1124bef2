#pragma once

#include <QByteArray>
#include <QRandomGenerator>
#include <QStringList>
#include <algorithm>
#include <cstdio>
#include <cstdlib>

// The reliability tests run a small count in CI and any count in a soak:
//   test_x --count 1000000 --seed 1234 [--only N] [--server-count N]
// or the same through the environment (VELDOR_SOAK_<WHAT>, VELDOR_SEED,
// VELDOR_SOAK_SERVER). A server run is slower per step: unless told, it
// takes a share of the count (serverDivisor).
// "--seed random" draws a seed; it is printed at start, so any run can be
// replayed.
struct RunOptions
{
    static constexpr quint64 kDefaultSeed = 20261214;

    long long count = 0;
    long long serverCount = 0;
    quint64 seed = 0;
    long long only = 0;    // --only N: just case N of the seed's sequence, told in full
    QStringList qtestArgs; // what is left for QTest

    static RunOptions parse(int argc, char *argv[], const char *countVariable,
                            long long defaultCount, long long serverDivisor)
    {
        RunOptions o;
        o.count = defaultCount;
        QByteArray seed = qgetenv("VELDOR_SEED");
        if (const char *env = std::getenv(countVariable); env && *env)
            o.count = std::atoll(env);
        if (const char *env = std::getenv("VELDOR_SOAK_SERVER"); env && *env)
            o.serverCount = std::atoll(env);
        for (int i = 0; i < argc; ++i) {
            const QByteArray arg(argv[i]);
            if (arg == "--count" && i + 1 < argc)
                o.count = std::atoll(argv[++i]);
            else if (arg == "--server-count" && i + 1 < argc)
                o.serverCount = std::atoll(argv[++i]);
            else if (arg == "--seed" && i + 1 < argc)
                seed = argv[++i];
            else if (arg == "--only" && i + 1 < argc)
                o.only = std::atoll(argv[++i]);
            else
                o.qtestArgs.append(QString::fromLocal8Bit(arg));
        }
        // A fixed seed unless told otherwise, so that CI runs the same
        // operations every time; "random" draws a new one.
        if (seed.isEmpty())
            o.seed = kDefaultSeed;
        else if (seed == "random")
            o.seed = QRandomGenerator::system()->generate64() & 0xffffffffffffULL;
        else
            o.seed = seed.toULongLong();
        if (o.serverCount <= 0)
            o.serverCount = std::max(1LL, o.count / serverDivisor);
        std::printf("seed %llu, count %lld, on the server %lld (replay: --seed %llu --count %lld "
                    "--server-count %lld)\n",
                    static_cast<unsigned long long>(o.seed), o.count, o.serverCount,
                    static_cast<unsigned long long>(o.seed), o.count, o.serverCount);
        std::fflush(stdout);
        return o;
    }
};

// The options of the running test program, set by its main().
inline RunOptions &runOptions()
{
    static RunOptions options;
    return options;
}

// main() for a test class that reads runOptions().
#define RELIABILITY_MAIN(TestClass, countVariable, defaultCount, serverDivisor)                    \
    int main(int argc, char *argv[])                                                               \
    {                                                                                              \
        QApplication app(argc, argv);                                                              \
        runOptions() = RunOptions::parse(argc, argv, countVariable, defaultCount, serverDivisor);  \
        /* A soak runs for hours: no limit of QTest's own, only CTest's in CI. */                  \
        if (!qEnvironmentVariableIsSet("QTEST_FUNCTION_TIMEOUT"))                                  \
            qputenv("QTEST_FUNCTION_TIMEOUT", "2000000000");                                       \
        TestClass test;                                                                            \
        return QTest::qExec(&test, runOptions().qtestArgs);                                        \
    }
