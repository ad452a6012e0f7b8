// The two ways hex digits are made and summed, the vector one and the
// portable table, give the same digits and sums for every value and length.
#include "hex_digits.h"

#include "korvan_run.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

// Both functions turn the same bytes into digits and add them to a running sum, and a plain loop
// here gives a third, independent sum. The digits are compared between the two over many starts
// and lengths, then checked against literal text, since agreement alone would not show that they
// are right.
TEST(HexDigits, VectorAndTableAgreeForEveryValueAndLength) {
    std::string all(256, '\0');
    for (int v = 0; v < 256; ++v) all[static_cast<size_t>(v)] = static_cast<char>(v);
    const std::string bytes = all + random_image(300);
    const auto *in = reinterpret_cast<const uint8_t *>(bytes.data());
    for (size_t start : {size_t{0}, size_t{1}, size_t{7}}) {
        // Lengths go up by 1 to 70, then by 37: 70, 107, 144 and so on.
        for (size_t n = 0; n + start <= bytes.size(); n += n < 70 ? 1 : 37) {
            // One byte more than the 2 * n digits, preset to 0xEE: if one function writes past its
            // end, the vectors differ.
            std::vector<uint8_t> vector_out(2 * n + 1, 0xEE), table_out(2 * n + 1, 0xEE);
            // Starting at 5 and not 0 shows that the functions add to the sum instead of replacing
            // it.
            unsigned vector_sum = 5, table_sum = 5, sum = 5;
            for (size_t i = 0; i < n; ++i) sum += in[start + i];
            EXPECT_EQ(put_hex_bytes(vector_out.data(), in + start, n, &vector_sum),
                      vector_out.data() + 2 * n);
            put_hex_bytes_portable(table_out.data(), in + start, n, &table_sum);
            EXPECT_EQ(vector_out, table_out) << "start " << start << " n " << n;
            EXPECT_EQ(vector_sum, sum) << "start " << start << " n " << n;
            EXPECT_EQ(table_sum, sum) << "start " << start << " n " << n;
        }
    }
    uint8_t out[512];
    unsigned sum = 0;
    put_hex_bytes(out, in, 256, &sum);
    EXPECT_EQ(std::string(reinterpret_cast<char *>(out), 8), "00010203");
    // Byte v has its digits at offset 2 * v; these seven bytes cross from 9F to A0, where the high
    // digit turns from a number into a letter.
    EXPECT_EQ(std::string(reinterpret_cast<char *>(out) + 2 * 0x9A, 14), "9A9B9C9D9E9FA0");
    EXPECT_EQ(std::string(reinterpret_cast<char *>(out) + 2 * 0xFC, 8), "FCFDFEFF");
    EXPECT_EQ(sum, 255u * 256 / 2);
}

} // namespace
