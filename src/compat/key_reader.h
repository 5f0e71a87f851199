#ifndef COMPAT_KEY_READER_H
#define COMPAT_KEY_READER_H

// The grammar of one key press as a terminal sends it: which of the bytes
// after a key's first belong to that key. It knows nothing of terminals or
// signals; its bytes come from a source that says when none came in time.

namespace compat {

// A key's later bytes follow its first at once; a gap this long ends the key.
// It is what tells a lone Escape from the start of an arrow key.
constexpr int key_gap_ms = 50;

// What a byte source gives when no byte came within key_gap_ms, or the input
// ended.
constexpr int no_byte = -1;

// Takes from next() the rest of the key whose first byte is first, and not a
// byte more. next() gives the key's next byte, or no_byte, which ends the key.
//
// A key is one of: a byte; a UTF-8 character; ESC [ and a control sequence
// by ECMA-48 (parameter bytes 0x30..0x3F, intermediate bytes 0x20..0x2F, a
// final byte), or the Linux console's ESC [ [ and a letter; ESC O, modifier
// digits and a final byte; ESC and any one of these keys (Alt and that key,
// ESC ESC [ A included); or ESC alone, when nothing follows in time.
void read_rest_of_key(int first, int (*next)());

} // namespace compat

#endif
