// The key's grammar, without a terminal: each row is the bytes a terminal
// sends, in parts with the gap between them, and what must be left unread
// for the shell once the key is taken.

#include "compat/key_reader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct key_row {
    const char* name;
    std::vector<std::string> parts; // the input, in the parts it comes in
    int gap_ms;                     // between one part and the next
    std::string left;               // what must not be taken
};

void PrintTo(const key_row& k, std::ostream* os)
{
    *os << k.name;
}

constexpr int apart = 10;                         // a slow link: still one key
constexpr int too_late = compat::key_gap_ms + 10; // the key ends before the next part

const key_row rows[] = {
    {"letter", {"a"}, 0, ""},
    {"enter", {"\r"}, 0, ""},
    {"ctrl_c", {"\x03"}, 0, ""},
    {"ctrl_s", {"\x13"}, 0, ""},
    {"escape", {"\x1b"}, 0, ""},
    {"cyrillic_utf8", {"д"}, 0, ""},
    {"numero_utf8", {"№"}, 0, ""}, // Shift+3 on the Russian layout, 3 bytes
    {"euro_utf8", {"€"}, 0, ""},
    {"emoji_utf8", {"\xf0\x9f\x98\x80"}, 0, ""},
    {"up_arrow", {"\x1b[A"}, 0, ""},
    {"ctrl_up", {"\x1b[1;5A"}, 0, ""},
    {"f5", {"\x1b[15~"}, 0, ""},
    {"csi_with_intermediate", {"\x1b[2 q"}, 0, ""},
    {"linux_console_f1", {"\x1b[[A"}, 0, ""},
    {"linux_console_f5", {"\x1b[[E"}, 0, ""},
    {"keypad_home", {"\x1bOH"}, 0, ""},
    {"shift_f1_ss3", {"\x1bO2P"}, 0, ""},
    {"alt_letter", {"\x1bx"}, 0, ""},
    {"alt_cyrillic", {"\x1b\xd1\x84"}, 0, ""}, // Alt+ф
    {"alt_numero", {"\x1b№"}, 0, ""},
    {"alt_up", {"\x1b\x1b[A"}, 0, ""},
    {"alt_escape", {"\x1b\x1b"}, 0, ""},
    // Split across reads, as over a slow link.
    {"up_arrow_apart", {"\x1b", "[A"}, apart, ""},
    {"up_arrow_apart_after_csi", {"\x1b[", "A"}, apart, ""},
    {"cyrillic_apart", {"\xd0", "\xb4"}, apart, ""},
    {"numero_in_three", {"\xe2", "\x84", "\x96"}, apart, ""},
    {"f5_in_every_byte", {"\x1b", "[", "1", "5", "~"}, apart, ""},
    // What follows a whole key is the next key's.
    {"letter_then_letter", {"ab"}, 0, "b"},
    {"up_arrow_then_letter", {"\x1b[Ax"}, 0, "x"},
    {"csi_with_intermediate_then_letter", {"\x1b[2 qx"}, 0, "x"},
    {"keypad_home_then_letter", {"\x1bOHx"}, 0, "x"},
    {"cyrillic_then_letter", {"дx"}, 0, "x"},
    {"numero_then_numero", {"№№"}, 0, "№"},
    {"alt_up_then_letter", {"\x1b\x1b[Ax"}, 0, "x"},
    {"linux_console_f1_then_letter", {"\x1b[[Ax"}, 0, "x"},
    // A gap that ends the key: Escape alone, then another key.
    {"escape_then_letter_late", {"\x1b", "a"}, too_late, "a"},
    {"escape_then_up_arrow_late", {"\x1b", "\x1b[A"}, too_late, "\x1b[A"},
    {"csi_cut_short", {"\x1b[", "A"}, too_late, "A"},
    {"cyrillic_cut_short", {"\xd0", "\xb4"}, too_late, "\xb4"},
};

// The rows' input as a byte source: bytes within a part come at once, and a
// part after a gap of key_gap_ms or more comes too late.
struct fake_source {
    std::vector<std::string> parts;
    int gap_ms;
    std::size_t part = 0;
    std::size_t at = 1; // the reader is given the first byte itself
    bool ended = false;
    int asked_after_end = 0;

    int next()
    {
        if (ended) {
            ++asked_after_end;
            return compat::no_byte;
        }
        if (at == parts[part].size()) {
            if (part + 1 == parts.size() || gap_ms >= compat::key_gap_ms) {
                ended = true;
                return compat::no_byte;
            }
            ++part;
            at = 0;
        }
        return static_cast<unsigned char>(parts[part][at++]);
    }

    std::string unread() const
    {
        std::string s = parts[part].substr(at);
        for (std::size_t p = part + 1; p < parts.size(); ++p)
            s += parts[p];
        return s;
    }
};

class KeyGrammar : public ::testing::TestWithParam<key_row> {};

TEST_P(KeyGrammar, TakesTheWholeKeyAndNothingAfterIt)
{
    const key_row& k = GetParam();
    fake_source in{k.parts, k.gap_ms};
    compat::read_rest_of_key(static_cast<unsigned char>(k.parts[0][0]), [&] { return in.next(); });
    EXPECT_EQ(in.unread(), k.left);
    EXPECT_EQ(in.asked_after_end, 0) << "it asked for more once the key had ended";
}

INSTANTIATE_TEST_SUITE_P(Keys, KeyGrammar, ::testing::ValuesIn(rows),
                         [](const ::testing::TestParamInfo<key_row>& i) {
                             return std::string(i.param.name);
                         });

} // namespace
