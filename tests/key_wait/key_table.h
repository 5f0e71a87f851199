#ifndef KEY_WAIT_KEY_TABLE_H
#define KEY_WAIT_KEY_TABLE_H

// Keys as terminals send them: the one table that the key's grammar
// (key_reader_test.cpp) and the wait on a terminal (keys_test.cpp) are
// held to. A new key is a new row here.

#include <csignal>
#include <ostream>
#include <string>
#include <vector>

#include "compat/key_reader.h"

struct key_case {
    const char* name;
    std::vector<std::string> parts; // the input, in the parts it comes in
    int gap_ms = 0;                 // between one part and the next
    std::string left{};             // what is not the key's: the shell's to read
    int between = 0;                // on a terminal, a signal sent in the middle of the gap
};

inline void PrintTo(const key_case& k, std::ostream* os)
{
    *os << k.name;
}

constexpr int apart = 10;                         // a slow link: still one key
constexpr int too_late = compat::key_gap_ms + 10; // the key ends before the next part

inline const std::vector<key_case> key_table = {
    {"letter", {"a"}},
    {"enter", {"\r"}},
    {"ctrl_c", {"\x03"}},
    {"ctrl_s", {"\x13"}},
    {"escape", {"\x1b"}},
    {"cyrillic_utf8", {"д"}},
    {"latin_utf8", {"é"}},  // 2 bytes led by 0xC3, as ñ and ü
    {"numero_utf8", {"№"}}, // Shift+3 on the Russian layout: 3 bytes
    {"euro_utf8", {"€"}},
    {"thai_utf8", {"ก"}}, // 3 bytes led by 0xE0
    {"emoji_utf8", {"\xf0\x9f\x98\x80"}},
    {"up_arrow", {"\x1b[A"}},
    {"ctrl_up", {"\x1b[1;5A"}},
    {"f5", {"\x1b[15~"}},
    {"csi_with_intermediate", {"\x1b[2 q"}},
    {"csi_with_two_intermediates", {"\x1b[2 $q"}},
    {"linux_console_f1", {"\x1b[[A"}},
    {"linux_console_f5", {"\x1b[[E"}},
    {"keypad_home", {"\x1bOH"}},
    {"shift_f1_ss3", {"\x1bO2P"}},
    {"alt_letter", {"\x1bx"}},
    {"alt_cyrillic", {"\x1b\xd1\x84"}}, // Alt+ф
    {"alt_numero", {"\x1b№"}},
    {"alt_up", {"\x1b\x1b[A"}},
    {"alt_escape", {"\x1b\x1b"}},
    // rxvt ends Shift+Insert with an intermediate byte, so the key ends only
    // once the gap has passed; a byte that comes sooner is taken as its
    // final byte, and a byte that cannot go on a control sequence is taken
    // as its end.
    {"rxvt_shift_insert", {"\x1b[2$"}},
    {"rxvt_shift_insert_then_letter_at_once", {"\x1b[2$", "x"}, apart},
    {"csi_cut_by_a_control_byte", {"\x1b[1\r"}},
    // Split across reads, as over a slow link.
    {"up_arrow_apart", {"\x1b", "[A"}, apart},
    {"up_arrow_apart_after_csi", {"\x1b[", "A"}, apart},
    {"cyrillic_apart", {"\xd0", "\xb4"}, apart},
    {"latin_apart", {"\xc3", "\xa9"}, apart},
    {"numero_apart", {"\xe2\x84", "\x96"}, apart},
    {"numero_in_three", {"\xe2", "\x84", "\x96"}, apart},
    {"f5_in_every_byte", {"\x1b", "[", "1", "5", "~"}, apart},
    {"up_arrow_continued_in_the_middle", {"\x1b", "[A"}, apart, "", SIGCONT},
    // What follows a whole key is the next key's: a command typed ahead, the
    // rest of a paste.
    {"letter_then_letter", {"ab"}, 0, "b"},
    {"letter_then_a_command", {"als\r"}, 0, "ls\r"},
    {"up_arrow_then_letter", {"\x1b[Ax"}, 0, "x"},
    {"csi_with_intermediate_then_letter", {"\x1b[2 qx"}, 0, "x"},
    {"keypad_home_then_letter", {"\x1bOHx"}, 0, "x"},
    {"cyrillic_then_letter", {"дx"}, 0, "x"},
    {"thai_then_letter", {"กx"}, 0, "x"},
    {"numero_then_numero", {"№№"}, 0, "№"},
    {"alt_up_then_letter", {"\x1b\x1b[Ax"}, 0, "x"},
    {"linux_console_f1_then_letter", {"\x1b[[Ax"}, 0, "x"},
    // A gap that ends the key: Escape alone, then another key.
    {"escape_then_letter_late", {"\x1b", "a"}, too_late, "a"},
    {"escape_then_up_arrow_late", {"\x1b", "\x1b[A"}, too_late, "\x1b[A"},
    {"csi_cut_short", {"\x1b[", "A"}, too_late, "A"},
    {"cyrillic_cut_short", {"\xd0", "\xb4"}, too_late, "\xb4"},
};

#endif
