// Code-page-1252 conversion of 400,000 client-name-sized values, the picker's full fetch: the
// table the conversions use against iconv opened per call (the former way) and one iconv
// converter kept open for the thread.
#include "AnsiString.h"

#include "BenchRun.h"

#include <benchmark/benchmark.h>

#include <iconv.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// Each benchmark builds its list of values once per call, outside the timed loop, and passes it
// with a converting lambda to run, which converts the whole list in each iteration. A reported
// time is therefore for all 400,000 values, not for one. The iconv variants share throughIconv and
// differ in where the converter is opened and closed.
constexpr int kValues = 400000;

std::vector<AnsiString> ansiValues()
{
    // The letter after \xE7 is written \x61 because a hex escape takes in every hex digit that
    // follows, and a plain "a" would be one.
    const AnsiString names[] = {"Com\xE9rcio de Pe\xE7\x61s S\xE3o Jo\xE3o Ltda", "Jos\xE9 da Silva",
                                "Distribuidora Central", "A\xE7ougue Bom Pre\xE7o", "000123"};
    std::vector<AnsiString> values;
    values.reserve(kValues);
    for (int i = 0; i < kValues; ++i)
        values.push_back(names[i % 5]);
    return values;
}

std::vector<std::string> utf8Values()
{
    std::vector<std::string> values;
    for (const AnsiString& v : ansiValues())
        values.push_back(AnsiToUtf8(v));
    return values;
}

// iconv over one value, with a converter given; invalid input is not part of this measure.
std::string throughIconv(iconv_t cd, const std::string& in)
{
    // A code-page byte becomes at most three bytes in UTF-8. "José da Silva" has 13 bytes, so 43
    // are reserved; 14 are written, dstLeft ends at 29 and the text is cut to 14.
    std::string out(in.size() * 3 + 4, '\0');
    char* src = const_cast<char*>(in.data());
    char* dst = out.data();
    size_t srcLeft = in.size(), dstLeft = out.size();
    iconv(cd, &src, &srcLeft, &dst, &dstLeft);
    out.resize(out.size() - dstLeft);
    return out;
}

template <typename Convert> void run(benchmark::State& state, const std::vector<std::string>& values, Convert convert)
{
    // DoNotOptimize keeps the compiler from dropping a conversion whose result nobody reads.
    for (auto _ : state)
        for (const std::string& v : values)
            benchmark::DoNotOptimize(convert(v));
    state.counters["values"] = static_cast<double>(values.size());
}

void AnsiToUtf8Table(benchmark::State& state)
{
    run(state, ansiValues(), [](const std::string& v) { return AnsiToUtf8(v); });
}

void AnsiToUtf8IconvPerCall(benchmark::State& state)
{
    run(state, ansiValues(), [](const std::string& v) {
        // Opened and closed inside the lambda, so both costs are timed for every value.
        iconv_t cd = iconv_open("UTF-8", "CP1252");
        std::string out = throughIconv(cd, v);
        iconv_close(cd);
        return out;
    });
}

void AnsiToUtf8IconvKeptOpen(benchmark::State& state)
{
    // Opened on the thread's first call, before the timed loop, and closed when the thread ends.
    // Being thread_local, it is used by the lambda without a capture.
    thread_local std::unique_ptr<void, int (*)(iconv_t)> cd(iconv_open("UTF-8", "CP1252"), iconv_close);
    run(state, ansiValues(), [](const std::string& v) { return throughIconv(cd.get(), v); });
}

void Utf8ToAnsiTable(benchmark::State& state)
{
    run(state, utf8Values(), [](const std::string& v) { return Utf8ToAnsi(v); });
}

void Utf8ToAnsiIconvPerCall(benchmark::State& state)
{
    run(state, utf8Values(), [](const std::string& v) {
        // iconv_open takes the target encoding first, then the source.
        iconv_t cd = iconv_open("CP1252", "UTF-8");
        std::string out = throughIconv(cd, v);
        iconv_close(cd);
        return out;
    });
}

void Utf8ToAnsiIconvKeptOpen(benchmark::State& state)
{
    thread_local std::unique_ptr<void, int (*)(iconv_t)> cd(iconv_open("CP1252", "UTF-8"), iconv_close);
    run(state, utf8Values(), [](const std::string& v) { return throughIconv(cd.get(), v); });
}

BENCHMARK(AnsiToUtf8Table)->Unit(benchmark::kMillisecond);
BENCHMARK(AnsiToUtf8IconvKeptOpen)->Unit(benchmark::kMillisecond);
BENCHMARK(AnsiToUtf8IconvPerCall)->Unit(benchmark::kMillisecond);
BENCHMARK(Utf8ToAnsiTable)->Unit(benchmark::kMillisecond);
BENCHMARK(Utf8ToAnsiIconvKeptOpen)->Unit(benchmark::kMillisecond);
BENCHMARK(Utf8ToAnsiIconvPerCall)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    if (!InitBenchmarks(argc, argv))
        return 2;
    return RunBenchmarks("bench_text");
}
