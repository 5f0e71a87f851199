// to_oem against glibc's iconv doing the same job, against a plain copy of
// the same bytes into a new string, and against its own steps with a copy in
// place of the translation, the least to_oem itself can cost.

#include <benchmark/benchmark.h>
#include <iconv.h>

#include <cstring>
#include <memory>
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

// The same text with a sign from 0x80..0xBF every 19 bytes, as prose has
// them: quotes, dashes, the numero sign.
std::string punctuated(std::size_t n)
{
    // « » „ “ — – №
    const char signs[] = "\xAB\xBB\x84\x93\x97\x96\xB9";
    std::string text = russian(n);
    for (std::size_t i = 9; i < n; i += 19)
        text[i] = signs[(i / 19) % 7];
    return text;
}

// to_oem's steps with a copy in place of the translation.
__attribute__((noinline)) std::string floor_copy(const std::string& text)
{
    const std::size_t n = text.size();
    std::string out;
    out.reserve(n);
    std::unique_ptr<char[]> buf(new char[n + 1]);
    std::memcpy(buf.get(), text.c_str(), n + 1);
    out.assign(buf.get());
    return out;
}

void to_oem_on(benchmark::State& state, const std::string& in)
{
    for (auto _ : state) {
        std::string out = to_oem(in);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(state.iterations() * state.range(0));
}

void BM_to_oem(benchmark::State& state)
{
    to_oem_on(state, russian(static_cast<std::size_t>(state.range(0))));
}

void BM_to_oem_punctuated(benchmark::State& state)
{
    to_oem_on(state, punctuated(static_cast<std::size_t>(state.range(0))));
}

void BM_floor(benchmark::State& state)
{
    const std::string in = russian(static_cast<std::size_t>(state.range(0)));
    for (auto _ : state) {
        std::string out = floor_copy(in);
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

// The messages' size; either side of 4096, where the heap's layout can slow a
// copy down; and long text.
void sizes(benchmark::internal::Benchmark* b)
{
    for (int n : {24, 4000, 4096, 4200, 65536})
        b->Arg(n);
}

} // namespace

BENCHMARK(BM_to_oem)->Apply(sizes);
BENCHMARK(BM_to_oem_punctuated)->Apply(sizes);
BENCHMARK(BM_floor)->Apply(sizes);
BENCHMARK(BM_iconv)->Apply(sizes);
BENCHMARK(BM_memcpy)->Apply(sizes);

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
