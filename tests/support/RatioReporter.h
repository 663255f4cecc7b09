#pragma once
// The console table of a benchmark run, then ratios of the times it holds:
// a benchmark's time is its single run's, or the median of its repetitions,
// so that both sides of a ratio come from the same run of the program.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>

namespace aviary::test {

class RatioReporter : public benchmark::ConsoleReporter
{
public:
    enum class Time { Cpu, Wall };

    void ReportRuns(const std::vector<Run> &runs) override
    {
        for (const Run &run : runs) {
            const bool single = run.run_type == Run::RT_Iteration && run.repetitions <= 1;
            const bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
            if ((single || median) && !run.error_occurred)
                times_[run.run_name.function_name] = {run.GetAdjustedCPUTime(), run.GetAdjustedRealTime()};
        }
        ConsoleReporter::ReportRuns(runs);
    }

    void Finalize() override
    {
        ConsoleReporter::Finalize();
        printRatios();
    }

protected:
    // Called after the table: the ratios the benchmark program reports.
    virtual void printRatios() const = 0;

    // "<label> <a / b>" when both were run (by their registered names).
    void printRatio(const std::string &label, const std::string &a, const std::string &b, Time time) const
    {
        const auto x = times_.find(a);
        const auto y = times_.find(b);
        if (x == times_.end() || y == times_.end())
            return;
        const double num = time == Time::Cpu ? x->second.cpu : x->second.wall;
        const double den = time == Time::Cpu ? y->second.cpu : y->second.wall;
        if (den > 0)
            std::printf("%-28s %6.2f\n", label.c_str(), num / den);
    }

private:
    struct Times
    {
        double cpu = 0, wall = 0;
    };
    std::map<std::string, Times> times_;
};

// Runs the benchmarks the command line selects, reported by reporter.
inline int runBenchmarks(int argc, char **argv, RatioReporter &reporter)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}

} // namespace aviary::test
