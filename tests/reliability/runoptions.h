#pragma once

#include <QByteArray>
#include <QRandomGenerator>
#include <QStringList>
#include <cstdio>
#include <cstdlib>

// The reliability tests run a small count in CI and any count in a soak:
//   test_x --count 1000000 --seed 1234
// or the same through the environment (VELDOR_SOAK_<WHAT>, VELDOR_SEED).
// The seed is printed at start, so any run can be replayed.
struct RunOptions
{
    long long count = 0;
    quint64 seed = 0;
    QStringList qtestArgs; // what is left for QTest

    static RunOptions parse(int argc, char *argv[], const char *countVariable,
                            long long defaultCount)
    {
        RunOptions o;
        o.count = defaultCount;
        o.seed = QRandomGenerator::system()->generate64() & 0xffffffffffffULL;
        if (const char *env = std::getenv(countVariable); env && *env)
            o.count = std::atoll(env);
        if (const char *env = std::getenv("VELDOR_SEED"); env && *env)
            o.seed = std::strtoull(env, nullptr, 10);
        for (int i = 0; i < argc; ++i) {
            const QByteArray arg(argv[i]);
            if (arg == "--count" && i + 1 < argc)
                o.count = std::atoll(argv[++i]);
            else if (arg == "--seed" && i + 1 < argc)
                o.seed = std::strtoull(argv[++i], nullptr, 10);
            else
                o.qtestArgs.append(QString::fromLocal8Bit(arg));
        }
        std::printf("seed %llu, count %lld (replay: --seed %llu --count %lld)\n",
                    static_cast<unsigned long long>(o.seed), o.count,
                    static_cast<unsigned long long>(o.seed), o.count);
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
#define RELIABILITY_MAIN(TestClass, countVariable, defaultCount)                                   \
    int main(int argc, char *argv[])                                                               \
    {                                                                                              \
        QApplication app(argc, argv);                                                              \
        runOptions() = RunOptions::parse(argc, argv, countVariable, defaultCount);                 \
        TestClass test;                                                                            \
        return QTest::qExec(&test, runOptions().qtestArgs);                                        \
    }
