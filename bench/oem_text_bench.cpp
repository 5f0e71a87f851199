// to_oem against glibc's iconv doing the same job, and against a plain copy
// of the same bytes, the least any conversion into a new string can cost.

#include <benchmark/benchmark.h>
#include <iconv.h>

#include <cstring>
#include <string>

#include "oem_text.h"

namespace {

// Russian text in Windows-1251, n bytes of it.
std::string russian(std::size_t n)
{
    // "Содержимое списка lst1: 0 2 4 6 8 10 12 14 16 18 Список lst2 теперь пуст. "
    const std::string line = "\xD1\xEE\xE4\xE5\xF0\xE6\xE8\xEC\xEE\xE5 \xF1\xEF\xE8\xF1\xEA\xE0 "
                             "lst1: 0 2 4 6 8 10 12 14 16 18 \xD1\xEF\xE8\xF1\xEE\xEA lst2 "
                             "\xF2\xE5\xEF\xE5\xF0\xFC \xEF\xF3\xF1\xF2. ";
    std::string text;
    while (text.size() < n)
        text += line;
    text.resize(n);
    return text;
}

void BM_to_oem(benchmark::State& state)
{
    const std::string in = russian(static_cast<std::size_t>(state.range(0)));
    for (auto _ : state) {
        std::string out = to_oem(in);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(state.iterations() * state.range(0));
}

void BM_iconv(benchmark::State& state)
{
    const std::string in = russian(static_cast<std::size_t>(state.range(0)));
    iconv_t cd = iconv_open("CP866", "CP1251");
    if (cd == reinterpret_cast<iconv_t>(-1)) {
        state.SkipWithError("iconv has no CP1251 to CP866");
        return;
    }
    for (auto _ : state) {
        std::string out(in.size(), '\0');
        char* ip = const_cast<char*>(in.data());
        std::size_t il = in.size();
        char* op = out.data();
        std::size_t ol = out.size();
        if (iconv(cd, &ip, &il, &op, &ol) == static_cast<std::size_t>(-1)) {
            state.SkipWithError("iconv failed");
            break;
        }
        benchmark::DoNotOptimize(out.data());
    }
    iconv_close(cd);
    state.SetBytesProcessed(state.iterations() * state.range(0));
}

void BM_memcpy(benchmark::State& state)
{
    const std::string in = russian(static_cast<std::size_t>(state.range(0)));
    for (auto _ : state) {
        std::string out(in.size(), '\0');
        std::memcpy(out.data(), in.data(), in.size());
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(state.iterations() * state.range(0));
}

} // namespace

BENCHMARK(BM_to_oem)->Arg(24)->Arg(4096)->Arg(65536);
BENCHMARK(BM_iconv)->Arg(24)->Arg(4096)->Arg(65536);
BENCHMARK(BM_memcpy)->Arg(24)->Arg(4096)->Arg(65536);

BENCHMARK_MAIN();
