// to_oem with its two heap blocks placed by the test: the result's block at
// every distance from the buffer's that decides how the buffer is copied out,
// so that each way of copying is checked, whatever the heap would have done.
// Its own program, as it replaces the global operator new.

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <new>
#include <string>

#include "compat/cp1251_cp866.h"
#include "oem_text.h"

namespace {

// The next two allocations (to_oem's result, then its buffer) come from here,
// at offsets the test chooses; every other one from malloc.
alignas(4096) char arena[8 * 4096];
std::size_t placed[2];
int armed = 0;
int next = 0;

bool in_arena(const void* p)
{
    const auto a = reinterpret_cast<std::uintptr_t>(arena);
    const auto q = reinterpret_cast<std::uintptr_t>(p);
    return q >= a && q < a + sizeof arena;
}

void* allocate(std::size_t n)
{
    if (armed > 0) {
        --armed;
        return arena + placed[next++];
    }
    void* p = std::malloc(n == 0 ? 1 : n);
    if (p == nullptr)
        std::abort();
    return p;
}

void release(void* p)
{
    if (!in_arena(p))
        std::free(p);
}

} // namespace

void* operator new(std::size_t n)
{
    return allocate(n);
}
void* operator new[](std::size_t n)
{
    return allocate(n);
}
void operator delete(void* p) noexcept
{
    release(p);
}
void operator delete[](void* p) noexcept
{
    release(p);
}
void operator delete(void* p, std::size_t /*n*/) noexcept
{
    release(p);
}
void operator delete[](void* p, std::size_t /*n*/) noexcept
{
    release(p);
}

namespace {

std::string by_table(const std::string& in)
{
    std::string out;
    for (char c : in) {
        if (c == '\0')
            break;
        out += static_cast<char>(compat::cp1251_to_cp866[static_cast<unsigned char>(c)]);
    }
    return out;
}

// Every byte but NUL, over and over, n of them.
std::string every_byte(std::size_t n)
{
    std::string s;
    for (std::size_t i = 0; i < n; ++i)
        s += static_cast<char>(1 + i % 255);
    return s;
}

// to_oem(in) with the result's block gap bytes past the buffer's, modulo
// 4096. in must be too long for the string's own storage (libc++ keeps up to
// 22 bytes there), so that to_oem allocates both.
std::string with_gap(const std::string& in, std::size_t gap)
{
    placed[0] = 3 * 4096 + gap; // the result
    placed[1] = 64;             // the buffer
    next = 0;
    armed = 2;
    std::string out = to_oem(in);
    const int unused = armed;
    armed = 0;
    EXPECT_EQ(unused, 0) << "to_oem did not allocate its result and its buffer";
    return out;
}

TEST(ToOemLayout, CopiesOutWholeAtEveryDistance)
{
    // 64 is the buffer's own offset: a gap of 0 modulo 4096. 1 to 31 past it
    // is where a copy front to back is slow.
    for (std::size_t gap : {64, 65, 80, 94, 95, 96, 127, 4095 + 64}) {
        for (std::size_t n : {64, 65, 127, 128, 129, 1000, 4095, 4096, 4200}) {
            SCOPED_TRACE("gap " + std::to_string(gap - 64) + ", " + std::to_string(n) + " bytes");
            const std::string in = every_byte(n);
            EXPECT_EQ(with_gap(in, gap), by_table(in));
        }
    }
}

TEST(ToOemLayout, StopsAtANulAtEveryDistance)
{
    for (std::size_t gap : {64, 80, 4095 + 64}) {
        std::string in = every_byte(300);
        in[200] = '\0';
        EXPECT_EQ(with_gap(in, gap), by_table(in)) << "gap " << gap - 64;
    }
}

} // namespace
