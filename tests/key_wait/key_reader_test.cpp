// The key's grammar, without a terminal: each row of the key table is the
// bytes a terminal sends, in parts with the gap between them, and what must
// be left unread for the shell once the key is taken.

#include "compat/key_reader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "key_wait/key_table.h"

namespace {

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

// The row being read, for the reader's source, a plain function.
fake_source* row = nullptr;

int next_of_row()
{
    return row->next();
}

class KeyGrammar : public ::testing::TestWithParam<key_case> {};

TEST_P(KeyGrammar, TakesTheWholeKeyAndNothingAfterIt)
{
    const key_case& k = GetParam();
    fake_source in{k.parts, k.gap_ms};
    row = &in;
    compat::read_rest_of_key(static_cast<unsigned char>(k.parts[0][0]), next_of_row);
    EXPECT_EQ(in.unread(), k.left);
    EXPECT_EQ(in.asked_after_end, 0) << "it asked for more once the key had ended";
}

INSTANTIATE_TEST_SUITE_P(Keys, KeyGrammar, ::testing::ValuesIn(key_table),
                         [](const ::testing::TestParamInfo<key_case>& i) {
                             return std::string(i.param.name);
                         });

} // namespace
