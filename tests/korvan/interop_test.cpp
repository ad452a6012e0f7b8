// The files the converter writes, read back by independent Intel HEX readers:
// python3-intelhex, srec_cat and objcopy.
#include "korvan_run.h"
#include "stream_model.h"

#include <gtest/gtest.h>

#include <map>
#include <sstream>
#include <unistd.h>

namespace {

using Image = std::map<uint32_t, uint8_t>; // address -> byte

// Each case gives the converter's options twice: as words for the command line, and as numbers
// from which the expected bytes and addresses are worked out without the converter. The two must
// be kept in step by hand, with load in hexadecimal in the words. A test writes the hex file for a
// case, has an outside reader decode it, and compares the result with the expected image, either
// as address and byte pairs or as a flat binary. A reader that is not installed skips its test.
struct Case {
    size_t size;
    std::vector<std::string> options;
    uint16_t load;
    uint16_t skip;
    int parity; // -1: every byte, 0: even positions, 1: odd positions
    uint16_t record_length;
};

const Case CASES[] = {
    {0, {}, 0, 0, -1, 32},
    {1, {}, 0, 0, -1, 32},
    {31, {"L", "1234"}, 0x1234, 0, -1, 32},
    {1000, {"B", "16"}, 0, 0, -1, 16},
    {1000, {"B", "255", "L", "8000"}, 0x8000, 0, -1, 255},
    {777, {"S", "33", "B", "1"}, 0, 33, -1, 1},
    {500, {"E", "L", "100"}, 0x100, 0, 0, 32},
    {501, {"O", "S", "3", "B", "7"}, 0, 3, 1, 7},
    {48, {"L", "FFF0", "B", "16"}, 0xFFF0, 0, -1, 16}, // wraps to 0000 between records
    {40000, {"B", "64", "L", "2000"}, 0x2000, 0, -1, 64},
};

// Where each selected byte lands: consecutive addresses within a record, the
// record addresses wrapping at 64 KiB.
Image expected_image(const std::string &input, const Case &c) {
    Image image;
    // Sixteen bits wide, so it wraps as the record addresses do.
    uint16_t record_address = c.load;
    size_t in_record = 0;
    for (const char byte : selected_bytes(input, c.skip, c.parity)) {
        image[record_address + in_record] = static_cast<uint8_t>(byte);
        if (++in_record == c.record_length) {
            // With load FFF0 and 16 bytes per record, the first record fills FFF0 to FFFF and the
            // sum 0x10000 is cut to 0000 for the second.
            record_address = static_cast<uint16_t>(record_address + in_record);
            in_record = 0;
        }
    }
    return image;
}

// The readers' paths come from the build's configuration; "" when absent.
bool have_program(const char *path) { return path[0] != '\0' && access(path, X_OK) == 0; }

// The image as a binary file that starts at `base`, gaps filled with zeros,
// as srec_cat and objcopy write it.
std::string to_binary(const Image &image, uint32_t base) {
    // The size runs from base to the highest address: 31 bytes loaded at 1234 end at 1252, giving
    // 31 bytes from base 1234 but 0x1253 bytes from base 0. The base must not lie above the lowest
    // address, or the index below would wrap.
    std::string binary(image.empty() ? 0 : image.rbegin()->first + 1 - base, '\0');
    for (auto [address, byte] : image) binary[address - base] = static_cast<char>(byte);
    return binary;
}

// One scratch folder serves a whole test, so each case overwrites in.bin and out.hex of the case
// before it.
class Interop : public ::testing::Test {
  protected:
    // Returns the path of the hex file and hands the image back through input, from which the
    // caller works out what to expect. The status is checked with EXPECT because ASSERT cannot be
    // used in a function that returns a value.
    std::string write_hex(const Case &c, std::string &input) {
        input = random_image(c.size);
        dir.write("in.bin", input);
        std::vector<std::string> args{"in.bin", "F", "out.hex"};
        args.insert(args.end(), c.options.begin(), c.options.end());
        EXPECT_EQ(korvan(dir, args).status, 0);
        return dir.file("out.hex");
    }
    ScratchDir dir;
};

TEST_F(Interop, PythonIntelHexReadsEverySelectedByte) {
    if (!have_program(INTELHEX_PYTHON_PROGRAM))
        GTEST_SKIP() << "python3-intelhex is not installed (no python3 with it found at configure "
                        "time)";
    // Prints one decimal address and byte per line, integer keys alone, since the loop that reads
    // them stops at the first word that is not a number.
    const char *script = "import sys, intelhex\n"
                         "ih = intelhex.IntelHex(sys.argv[1])\n"
                         "for a, b in sorted(ih.todict().items()):\n"
                         "    if isinstance(a, int): print(a, b)\n";
    // The case without data stays in here: the script prints nothing and both images are empty.
    for (const auto &c : CASES) {
        std::string input;
        std::string hex = write_hex(c, input);
        RunResult r = run_program(INTELHEX_PYTHON_PROGRAM, {"-c", script, hex});
        ASSERT_EQ(r.status, 0) << r.err;
        Image read;
        std::istringstream lines(r.out);
        // The byte is read into a uint32_t because extraction into a uint8_t would take a single
        // character and not a number.
        for (uint32_t a, b; lines >> a >> b;) read[a] = static_cast<uint8_t>(b);
        EXPECT_EQ(read, expected_image(input, c)) << "size " << c.size;
    }
}

TEST_F(Interop, SrecCatReadsEverySelectedByte) {
    if (!have_program(SREC_CAT_PROGRAM))
        GTEST_SKIP() << "srecord is not installed (srec_cat not found at configure time)";
    for (const auto &c : CASES) {
        std::string input;
        std::string hex = write_hex(c, input);
        if (expected_image(input, c).empty()) continue; // srec_cat refuses a file without data
        RunResult r =
            run_program(SREC_CAT_PROGRAM, {hex, "-intel", "-o", dir.file("srec.bin"), "-binary"});
        ASSERT_EQ(r.status, 0) << r.err;
        // Base 0, as this binary starts at address 0 whatever the load address: the case loaded at
        // 8000 has 0x8000 zeros in front.
        EXPECT_EQ(dir.read("srec.bin"), to_binary(expected_image(input, c), 0))
            << "size " << c.size;
    }
}

TEST_F(Interop, ObjcopyReadsEverySelectedByte) {
    if (!have_program(OBJCOPY_PROGRAM))
        GTEST_SKIP() << "objcopy is not installed (not found at configure time)";
    for (const auto &c : CASES) {
        std::string input;
        std::string hex = write_hex(c, input);
        Image expected = expected_image(input, c);
        if (expected.empty()) continue; // objcopy refuses a file without data
        RunResult r = run_program(OBJCOPY_PROGRAM,
                                  {"-I", "ihex", "-O", "binary", hex, dir.file("objcopy.bin")});
        ASSERT_EQ(r.status, 0) << r.err;
        // This binary starts at the lowest address used. For the case that wraps, that is 0000 and
        // not the load address FFF0, so its 48 bytes span a file of 65536.
        EXPECT_EQ(dir.read("objcopy.bin"), to_binary(expected, expected.begin()->first))
            << "size " << c.size;
    }
}

// The start address travels in the end record, which the tests above do not look at since they
// compare data alone.
TEST_F(Interop, SrecInfoSeesTheStartAddress) {
    if (!have_program(SREC_INFO_PROGRAM))
        GTEST_SKIP() << "srecord is not installed (srec_info not found at configure time)";
    dir.write("in.bin", random_image(100));
    ASSERT_EQ(korvan(dir, {"in.bin", "R", "1234", "F", "out.hex"}).status, 0);
    RunResult r = run_program(SREC_INFO_PROGRAM, {dir.file("out.hex"), "-intel"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("Execution Start Address: 00001234"), std::string::npos) << r.out;
    // 100 bytes from address 0 end at 99, which is 0063: the start address must not move the data.
    EXPECT_NE(r.out.find("Data:   0000 - 0063"), std::string::npos) << r.out;
}

} // namespace
