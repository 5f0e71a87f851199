// Every path the CharToOemA stand-in can take, forced one by one and held to
// the table byte by byte. The table itself is held to iconv in oem_text_test.

#include <gtest/gtest.h>

#include <cstddef>
#include <fstream>
#include <iterator>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "compat/chartooem.h"
#include "compat/chartooem_impl.h"
#include "compat/cp1251_cp866.h"

namespace {

using compat::oem_path;

// What the table says, one byte at a time: the reference for every path.
std::string by_table(const std::string& in)
{
    std::string out = in;
    for (char& c : out)
        c = static_cast<char>(compat::cp1251_to_cp866[static_cast<unsigned char>(c)]);
    return out;
}

bool is_sign(int b)
{
    return b >= 0x80 && b <= 0xbf;
}

// A byte that none of the paths leaves as it is, for the guards around dst.
constexpr char guard = '\xe0';

class Path : public testing::TestWithParam<oem_path> {
  protected:
    // in translated on the path under test, in from src_off and out to
    // dst_off bytes into their buffers; fails if any byte outside the output
    // and its NUL was touched.
    std::string run(const std::string& in, std::size_t src_off = 0, std::size_t dst_off = 0)
    {
        std::vector<char> src(src_off + in.size() + 1, 'x');
        in.copy(src.data() + src_off, in.size());
        src[src_off + in.size()] = '\0';
        std::vector<char> dst(dst_off + in.size() + 1 + 64, guard);
        compat::char_to_oem(GetParam(), src.data() + src_off, dst.data() + dst_off);
        const std::string out(dst.data() + dst_off, in.size());
        EXPECT_EQ(dst[dst_off + in.size()], '\0') << "no NUL after " << in.size() << " bytes";
        for (std::size_t i = 0; i < dst.size(); ++i) {
            if (i < dst_off || i > dst_off + in.size()) {
                EXPECT_EQ(dst[i], guard) << "byte " << i << " of dst touched";
            }
        }
        return out;
    }
};

std::string path_name(const testing::TestParamInfo<oem_path>& info)
{
    return compat::oem_path_name(info.param);
}

INSTANTIATE_TEST_SUITE_P(, Path, testing::ValuesIn(compat::oem_paths()), path_name);

// Every byte value, 1 to 255, at every position of 128 bytes, which covers
// every position of each vector (16, 32) and of the 128-byte check. Blocks of
// 128 go one of two ways, as they hold a sign from 0x80..0xBF or not, so each
// way gets all its bytes: the mix, the letters alone, and one sign among
// letters at every position.
TEST_P(Path, EveryByteAtEveryPosition)
{
    std::vector<int> any;
    std::vector<int> letters;
    for (int b = 1; b < 256; ++b) {
        any.push_back(b);
        if (!is_sign(b))
            letters.push_back(b);
    }
    for (const auto* values : {&any, &letters}) {
        std::string in;
        for (std::size_t block = 0; block < values->size(); ++block)
            for (std::size_t i = 0; i < 128; ++i)
                in += static_cast<char>((*values)[(block + i) % values->size()]);
        EXPECT_EQ(run(in), by_table(in)) << (values == &any ? "all bytes" : "no signs");
    }

    std::string in;
    for (int sign = 0x80; sign <= 0xbf; ++sign) {
        for (std::size_t at = 0; at < 128; ++at) {
            std::string block(128, '\xe0'); // а
            block[at] = static_cast<char>(sign);
            in += block;
        }
    }
    EXPECT_EQ(run(in), by_table(in)) << "one sign among letters";
}

// Every length up to past two 128-byte blocks, so that each width is met
// short, whole and with every tail, from misaligned buffers.
TEST_P(Path, LengthsAndOffsets)
{
    std::string text;
    for (std::size_t i = 0; i < 300; ++i)
        text += static_cast<char>(1 + (i * 97) % 255);
    std::string russian;
    for (std::size_t i = 0; i < 300; ++i)
        russian += static_cast<char>(i % 7 == 0 ? ' ' : 0xc0 + (i * 13) % 64);
    const struct {
        std::size_t src;
        std::size_t dst;
    } offsets[] = {{0, 0}, {1, 0}, {0, 1}, {3, 7}, {15, 17}, {31, 1}, {8, 24}, {33, 63}};
    for (const auto& off : offsets) {
        for (std::size_t n = 0; n <= 300; ++n) {
            const std::string in = text.substr(0, n);
            ASSERT_EQ(run(in, off.src, off.dst), by_table(in))
                << n << " bytes, offsets " << off.src << " and " << off.dst;
            const std::string ru = russian.substr(0, n);
            ASSERT_EQ(run(ru, off.src, off.dst), by_table(ru))
                << n << " letters, offsets " << off.src << " and " << off.dst;
        }
    }
}

// src and dst the same buffer, as Windows allows: a byte read after it was
// written would come out translated twice (а 0xE0 to 0xA0 to є 0xFF).
TEST_P(Path, InPlace)
{
    for (std::size_t off = 0; off < 32; off += 5) {
        for (std::size_t n = 0; n <= 300; ++n) {
            std::string in;
            for (std::size_t i = 0; i < n; ++i)
                in += static_cast<char>(i % 3 == 0 ? 0xe0 : 1 + (i * 97) % 255);
            std::vector<char> buf(off + n + 1 + 8, guard);
            in.copy(buf.data() + off, n);
            buf[off + n] = '\0';
            compat::char_to_oem(GetParam(), buf.data() + off, buf.data() + off);
            ASSERT_EQ(std::string(buf.data() + off, n), by_table(in)) << n << " bytes at " << off;
            ASSERT_EQ(buf[off + n], '\0');
            for (std::size_t i = off + n + 1; i < buf.size(); ++i)
                ASSERT_EQ(buf[i], guard) << n << " bytes at " << off;
        }
    }
}

// A NUL ends the text wherever it is: what follows is neither translated nor
// written, and the NUL is.
TEST_P(Path, NulAtEveryPosition)
{
    std::string text;
    for (std::size_t i = 0; i < 300; ++i)
        text += static_cast<char>(i % 2 == 0 ? 0xe0 : 1 + (i * 97) % 255);
    for (std::size_t at = 0; at < text.size(); ++at) {
        std::string in = text;
        in[at] = '\0';
        std::vector<char> dst(in.size() + 1, guard);
        compat::char_to_oem(GetParam(), in.c_str(), dst.data());
        ASSERT_EQ(std::string(dst.data(), at), by_table(in.substr(0, at))) << "NUL at " << at;
        ASSERT_EQ(dst[at], '\0') << "NUL at " << at;
        for (std::size_t i = at + 1; i < dst.size(); ++i)
            ASSERT_EQ(dst[i], guard) << "NUL at " << at << ", byte " << i << " written";
    }
}

#ifdef COMPAT_OEM_X86
// The CPU flags the kernel reports (the first "flags" line of /proc/cpuinfo),
// or nothing where there is no such file.
std::optional<std::set<std::string>> kernel_cpu_flags()
{
    std::ifstream cpuinfo("/proc/cpuinfo");
    std::string line;
    while (std::getline(cpuinfo, line)) {
        if (line.rfind("flags", 0) != 0 || line.find(':') == std::string::npos)
            continue;
        std::istringstream words(line.substr(line.find(':') + 1));
        return std::set<std::string>(std::istream_iterator<std::string>(words),
                                     std::istream_iterator<std::string>());
    }
    return std::nullopt;
}

// CharToOemA takes the widest path the CPU has, as the kernel reports the
// CPU's flags: a check apart from the CPU test the code makes itself. A
// fall-back to a narrower one would still give the right bytes, only several
// times slower, and would take that path's tests with it.
TEST(PathInUse, IsTheWidestThisCpuHas)
{
    const auto flags = kernel_cpu_flags();
    if (!flags)
        GTEST_SKIP() << "no flags line in /proc/cpuinfo here, so nothing to hold the choice to "
                        "but the code's own CPU test";
    const oem_path widest = flags->count("avx2")    ? oem_path::avx2
                            : flags->count("ssse3") ? oem_path::ssse3
                                                    : oem_path::plain;
    EXPECT_STREQ(compat::oem_path_name(compat::oem_path_in_use()), compat::oem_path_name(widest))
        << "the kernel reports " << (flags->count("avx2") ? "avx2" : "no avx2") << " and "
        << (flags->count("ssse3") ? "ssse3" : "no ssse3");
}

// CharToOemA runs the path that oem_path_in_use() names, and no other: with
// that path's translation swapped for one that marks its calls, CharToOemA
// still gives the table's bytes, and through it.
TEST(PathInUse, IsTheOneCharToOemARuns)
{
    static compat::translator real;
    static int calls;
    char out[8] = {};
    compat::CharToOemA("x", out); // a choice it would keep is made by now
    const auto in_use = static_cast<int>(compat::oem_path_in_use());
    real = compat::translators[in_use];
    calls = 0;
    compat::translators[in_use] = [](const char* src, char* dst, std::size_t n) {
        ++calls;
        real(src, dst, n);
    };
    compat::CharToOemA("\xcf\xf0\xe8", out); // "При"
    compat::translators[in_use] = real;
    EXPECT_EQ(calls, 1) << "CharToOemA did not run "
                        << compat::oem_path_name(compat::oem_path_in_use());
    EXPECT_STREQ(out, "\x8f\xe0\xa8");
}

// The vector paths take, outside 0x80..0xBF, what to subtract by high nibble
// from the table. If the table ever stops having that shape they are not
// offered; this says so rather than letting them vanish quietly. Where they
// are offered, every byte outside 0x80..0xBF comes out of them, among
// letters only, as the table says.
TEST(VectorOffsets, FollowTheTable)
{
    unsigned char offset[16];
    ASSERT_TRUE(compat::oem_offsets(offset)) << "the table no longer fits the vector paths";
    std::string letters;
    for (int b = 1; b < 256; ++b)
        if (!is_sign(b))
            letters += static_cast<char>(b);
    // Past two 128-byte blocks, so that the widest path's letters-only step
    // takes every byte.
    const std::string in = letters + letters + letters;
    for (oem_path p : compat::vector_paths()) {
        SCOPED_TRACE(compat::oem_path_name(p));
        std::vector<char> dst(in.size() + 1, guard);
        compat::char_to_oem(p, in.c_str(), dst.data());
        const std::string out(dst.data(), in.size());
        for (std::size_t i = 0; i < letters.size(); ++i) {
            const auto b = static_cast<unsigned char>(letters[i]);
            EXPECT_EQ(static_cast<unsigned char>(out[i]), compat::cp1251_to_cp866[b])
                << "byte 0x" << std::hex << int(b) << ", its high nibble's offset 0x"
                << int(offset[b >> 4]);
        }
        EXPECT_EQ(out, by_table(in));
    }
}
#endif

} // namespace
