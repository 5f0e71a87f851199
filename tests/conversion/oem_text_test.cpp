// to_oem, the conversion the program calls, held to the C library's iconv:
// its messages, every byte, long text and the edges.

#include "oem_text.h"

#include <gtest/gtest.h>

#include <string>

#include "support/iconv_ref.h"

namespace {

std::string from_hex(const std::string& hex)
{
    std::string out;
    for (std::size_t i = 0; i + 1 < hex.size(); i += 3)
        out += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
    return out;
}

TEST(ToOem, MessagesGiveTheirConsoleBytes)
{
    struct {
        const char* text;
        const char* oem;
    } cases[] = {
        {"Содержимое списка lst1: ",
         "91 ae a4 a5 e0 a6 a8 ac ae a5 20 e1 af a8 e1 aa a0 20 6c 73 74 31 3a 20"},
        {"Содержимое списка lst2: ",
         "91 ae a4 a5 e0 a6 a8 ac ae a5 20 e1 af a8 e1 aa a0 20 6c 73 74 32 3a 20"},
        {"Список lst2 теперь пуст.\n",
         "91 af a8 e1 ae aa 20 6c 73 74 32 20 e2 a5 af a5 e0 ec 20 af e3 e1 e2 2e 0a"},
        {"Содержимое lst1 после объединения:\n",
         "91 ae a4 a5 e0 a6 a8 ac ae a5 20 6c 73 74 31 20 af ae e1 ab a5 20 ae a1 ea a5 a4 a8 "
         "ad a5 ad a8 ef 3a 0a"},
    };
    for (const auto& c : cases) {
        auto ansi = iconv_convert("UTF-8", "CP1251", c.text);
        ASSERT_TRUE(ansi) << c.text;
        EXPECT_EQ(to_oem(*ansi), from_hex(c.oem)) << c.text;
    }
}

// Each byte that CP866 has a character for must come out as glibc writes it.
// The rest take the Windows look-alikes, which the Windows build checks
// against the platform; here they must at least stay one byte each.
TEST(ToOem, EveryByteAgreesWithIconv)
{
    for (int b = 1; b < 256; ++b) {
        std::string in(1, static_cast<char>(b));
        auto ref = iconv_convert("CP1251", "CP866", in);
        if (ref)
            EXPECT_EQ(to_oem(in), *ref) << "byte 0x" << std::hex << b;
        else
            EXPECT_EQ(to_oem(in).size(), 1u) << "byte 0x" << std::hex << b;
    }
}

// Long text: every byte must come out as it does alone, at any offset and
// beside any neighbour.
TEST(ToOem, LongTextAgreesWithSingleBytes)
{
    std::string alone[256];
    for (int b = 1; b < 256; ++b)
        alone[b] = to_oem(std::string(1, static_cast<char>(b)));
    for (std::size_t shift = 0; shift < 8; ++shift) {
        std::string in(shift, 'x');
        std::string want = in;
        for (int b = 1; b < 256; ++b) {
            in += static_cast<char>(b);
            want += alone[b];
        }
        EXPECT_EQ(to_oem(in), want) << "shifted by " << shift;
    }
}

TEST(ToOem, EdgeCases)
{
    EXPECT_EQ(to_oem(""), "");

    // A NUL ends the text, as it does for the platform's translation.
    EXPECT_EQ(to_oem(std::string("ab\0\xE0", 4)), "ab");

    std::string ascii;
    for (int b = 1; b < 128; ++b)
        ascii += static_cast<char>(b);
    EXPECT_EQ(to_oem(ascii), ascii);

    const std::string in = "\xCF\xF0\xE8\xE2\xE5\xF2"; // "Привет"
    const std::string copy = in;
    EXPECT_EQ(to_oem(in), "\x8F\xE0\xA8\xA2\xA5\xE2");
    EXPECT_EQ(in, copy);
}

} // namespace
