#include "text_file.h"

#include "scratch.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <optional>
#include <ostream>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr int CAPACITY = 255;

// One read_line call: the capacity it is given and the piece it should return
// (nullopt for none).
struct Step {
    int capacity;
    std::optional<std::string> piece;
};

struct ReadCase {
    const char *name;
    std::string input;
    std::vector<Step> steps;
};

void PrintTo(const ReadCase &c, std::ostream *os) { *os << c.name; }

std::string repeat(char c, size_t count) { return std::string(count, c); }

class ReadLine : public ::testing::TestWithParam<ReadCase> {};

TEST_P(ReadLine, DeliversThePieces) {
    ScratchDir dir;
    dir.write("in.txt", GetParam().input);
    TextFile *in = open_text_file(dir.file("in.txt").c_str(), "r");
    ASSERT_NE(in, nullptr);
    char buffer[256];
    int call = 0;
    for (const Step &step : GetParam().steps) {
        SCOPED_TRACE("call " + std::to_string(++call));
        int length = -1;
        char *result = read_line(buffer, step.capacity, in, &length);
        if (step.piece) {
            EXPECT_EQ(result, buffer);
            EXPECT_EQ(std::string(buffer, static_cast<size_t>(length)), *step.piece);
        } else {
            EXPECT_EQ(result, nullptr);
            EXPECT_EQ(length, 0);
        }
        EXPECT_EQ(buffer[length], '\0');
    }
    EXPECT_EQ(text_file_error(in), 0);
    EXPECT_EQ(close_text_file(in), 0);
    EXPECT_EQ(dir.read("in.txt"), GetParam().input)
        << "a stream that was only read changes nothing";
}

const ReadCase read_cases[] = {
    {"LongLineSplitsAtTheCapacity",
     repeat('x', 300) + "\r\n",
     {{CAPACITY, repeat('x', 254)}, {CAPACITY, repeat('x', 46) + "\n"}, {CAPACITY, std::nullopt}}},
    {"LastLineWithoutLineFeed",
     "ab\r\ncd",
     {{CAPACITY, "ab\n"}, {CAPACITY, "cd"}, {CAPACITY, std::nullopt}}},
    {"EmptyFile", "", {{CAPACITY, std::nullopt}}},
    {"CarriageReturnsAtTheEnd", "ab\n\r\r\r", {{CAPACITY, "ab\n"}, {CAPACITY, std::nullopt}}},
    {"CarriageReturnsInsideALine", "a\rb\r\r\n", {{CAPACITY, "ab\n"}}},
    {"RunOfCarriageReturnsGivesAnEmptyPiece",
     repeat('\r', 300) + "z\n",
     {{CAPACITY, ""}, {CAPACITY, "z\n"}, {CAPACITY, std::nullopt}}},
    {"CarriageReturnsFillingTheCapacityBeforeTheEnd",
     repeat('\r', 254),
     {{CAPACITY, ""}, {CAPACITY, std::nullopt}}},
    {"EndOfTextInsideALine",
     "ab\x1a"
     "cd\n",
     {{CAPACITY, "ab"}, {CAPACITY, "cd\n"}}},
    {"EndOfTextAtTheStart",
     "\x1a"
     "ab\n",
     {{CAPACITY, std::nullopt}, {CAPACITY, "ab\n"}, {CAPACITY, std::nullopt}}},
    {"ZeroByteIsStored", std::string("p\0q\n", 4), {{CAPACITY, std::string("p\0q\n", 4)}}},
    {"CapacityOneConsumesNothing",
     "abc",
     {{1, std::nullopt}, {1, std::nullopt}, {CAPACITY, "abc"}}},
    {"CapacityTwoTakesOneByte", "a\r\n", {{2, "a"}, {2, ""}, {2, "\n"}, {2, std::nullopt}}},
};

INSTANTIATE_TEST_SUITE_P(Cases, ReadLine, ::testing::ValuesIn(read_cases),
                         [](const auto &info) { return std::string(info.param.name); });

// Lines of every length around the block sizes, over several transfer buffers.
TEST(ReadLine, PiecesJoinToTheInputAcrossTransfers) {
    std::string input;
    for (int i = 0; input.size() < 3 * TRANSFER_SIZE + 17; ++i)
        input += repeat(static_cast<char>('a' + i % 26), static_cast<size_t>(i % 300)) + "\n";
    ScratchDir dir;
    dir.write("in.txt", input);
    TextFile *in = open_text_file(dir.file("in.txt").c_str(), "r");
    ASSERT_NE(in, nullptr);
    char buffer[256];
    std::string joined;
    int length = 0;
    while (read_line(buffer, CAPACITY, in, &length) != nullptr) {
        ASSERT_LE(length, CAPACITY - 1);
        joined.append(buffer, static_cast<size_t>(length));
    }
    EXPECT_EQ(joined, input);
    close_text_file(in);
}

TEST(ReadLine, ReadErrorIsNotTheEndOfInput) {
    // Reading this process's memory at address 0 fails.
    TextFile *in = open_text_file("/proc/self/mem", "r");
    ASSERT_NE(in, nullptr);
    char buffer[256];
    int length = -1;
    EXPECT_EQ(read_line(buffer, CAPACITY, in, &length), nullptr);
    EXPECT_EQ(text_file_error(in), EIO);
    close_text_file(in);
}

std::string written(const std::vector<std::string> &texts) {
    ScratchDir dir;
    TextFile *out = open_text_file(dir.file("out.tab").c_str(), "w");
    EXPECT_NE(out, nullptr);
    for (const std::string &text : texts)
        EXPECT_EQ(write_text(text.data(), static_cast<int>(text.size()), out), 0);
    EXPECT_EQ(close_text_file(out), 0);
    return dir.read("out.tab");
}

struct WriteCase {
    const char *name;
    std::vector<std::string> texts;
    std::string file;
};

void PrintTo(const WriteCase &c, std::ostream *os) { *os << c.name; }

class WriteText : public ::testing::TestWithParam<WriteCase> {};

TEST_P(WriteText, FileHoldsExactlyTheBytesWritten) {
    EXPECT_EQ(written(GetParam().texts), GetParam().file);
}

const WriteCase write_cases[] = {
    {"LineFeedBecomesCarriageReturnLineFeed", {"ab\n"}, "ab\r\n"},
    {"TextWithoutLineFeedIsUnchanged", {"ab\t c"}, "ab\t c"},
    {"CarriageReturnIsWrittenAsItIs", {"a\r\nb"}, "a\r\r\nb"},
    {"ZeroBytesAreCounted", {std::string("p\0q\n", 4)}, std::string("p\0q\r\n", 5)},
    {"NothingWritten", {}, ""},
    {"EmptyText", {""}, ""},
    {"PiecesFollowEachOther", {"a", "b\n", "\n"}, "ab\r\n\r\n"},
    {"AcrossTransferBuffers",
     {repeat('x', TRANSFER_SIZE - 1) + "\n", repeat('y', TRANSFER_SIZE) + "\n", "z"},
     repeat('x', TRANSFER_SIZE - 1) + "\r\n" + repeat('y', TRANSFER_SIZE) + "\r\nz"},
};

INSTANTIATE_TEST_SUITE_P(Cases, WriteText, ::testing::ValuesIn(write_cases),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(OpenTextFile, WriteModeEmptiesAnExistingFile) {
    ScratchDir dir;
    dir.write("out.tab", "old contents that are longer");
    TextFile *out = open_text_file(dir.file("out.tab").c_str(), "w");
    ASSERT_NE(out, nullptr);
    EXPECT_EQ(dir.read("out.tab"), "");
    EXPECT_EQ(write_text("new", 3, out), 0);
    EXPECT_EQ(close_text_file(out), 0);
    EXPECT_EQ(dir.read("out.tab"), "new");
}

TEST(OpenTextFile, RefusesWhatCannotBeOpened) {
    ScratchDir dir;
    mkdir(dir.file("folder").c_str(), 0755);
    struct Case {
        std::string name;
        const char *mode;
    } cases[] = {
        {dir.file("missing.txt"), "r"},
        {dir.file("folder"), "r"},
        {dir.file("no/such/folder.tab"), "w"},
        {dir.file("folder"), "w"},
    };
    for (const Case &c : cases) {
        errno = 0;
        EXPECT_EQ(open_text_file(c.name.c_str(), c.mode), nullptr) << c.name << " " << c.mode;
        EXPECT_NE(errno, 0) << "the reason is kept";
    }
    EXPECT_FALSE(dir.exists("missing.txt"));
}

// The input is only read, so a file its user may not write is copied.
TEST(OpenTextFile, ReadModeOpensAReadOnlyFile) {
    ScratchDir dir;
    dir.write("locked.txt", "x");
    chmod(dir.file("locked.txt").c_str(), 0444);
    chmod(dir.path().c_str(), 0755);
    // Root may write to any file, so the open is tried as an ordinary user.
    pid_t child = fork();
    if (child == 0) {
        if (geteuid() == 0 && setuid(65534) != 0) _exit(2);
        TextFile *file = open_text_file(dir.file("locked.txt").c_str(), "r");
        _exit(file != nullptr ? 0 : 1);
    }
    int status = 0;
    waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

TEST(OpenTextFile, TableHoldsEightDiskFiles) {
    ScratchDir dir;
    std::vector<TextFile *> open;
    for (int i = 0; i < MAX_OPEN_FILES; ++i) {
        std::string name = dir.file("f");
        name += std::to_string(i);
        open.push_back(open_text_file(name.c_str(), "w"));
        ASSERT_NE(open.back(), nullptr) << "file " << i;
    }
    EXPECT_EQ(open_text_file(dir.file("ninth").c_str(), "w"), nullptr);
    EXPECT_EQ(errno, EMFILE);
    EXPECT_FALSE(dir.exists("ninth")) << "nothing is asked of the system";
    EXPECT_NE(open_text_file("CON:", "r"), nullptr);
    EXPECT_NE(open_text_file("PRN:", "w"), nullptr);

    EXPECT_EQ(close_text_file(open[3]), 0);
    TextFile *again = open_text_file(dir.file("ninth").c_str(), "w");
    EXPECT_NE(again, nullptr) << "a closed entry is free again";
    open[3] = again;
    for (TextFile *file : open) EXPECT_EQ(close_text_file(file), 0);
}

TEST(CloseTextFile, ClosingTwiceFails) {
    ScratchDir dir;
    TextFile *out = open_text_file(dir.file("out.tab").c_str(), "w");
    ASSERT_NE(out, nullptr);
    EXPECT_EQ(close_text_file(out), 0);
    EXPECT_EQ(close_text_file(out), -1);
    EXPECT_EQ(close_text_file(nullptr), -1);
}

TEST(CloseTextFile, DevicesCloseWithoutEffect) {
    for (const char *name : {"CON:", "PRN:", "LST:"}) {
        TextFile *device = open_text_file(name, "w");
        ASSERT_NE(device, nullptr) << name;
        EXPECT_EQ(close_text_file(device), 0) << name;
        EXPECT_EQ(close_text_file(device), 0) << name;
    }
}

TEST(WriteText, FullDiskFailsOnTheWriteThatReachesTheSystem) {
    // Short output waits in the buffer until the close.
    TextFile *small = open_text_file("/dev/full", "w");
    ASSERT_NE(small, nullptr);
    EXPECT_EQ(write_text("ab\n", 3, small), 0);
    errno = 0;
    EXPECT_EQ(close_text_file(small), -1);
    EXPECT_EQ(errno, ENOSPC);

    TextFile *large = open_text_file("/dev/full", "w");
    ASSERT_NE(large, nullptr);
    std::string text(TRANSFER_SIZE + 1, 'x');
    errno = 0;
    EXPECT_EQ(write_text(text.data(), static_cast<int>(text.size()), large), -1);
    EXPECT_EQ(errno, ENOSPC);
    EXPECT_EQ(text_file_error(large), ENOSPC);
    EXPECT_EQ(write_text("x", 1, large), -1) << "a stream stays failed";
    EXPECT_EQ(close_text_file(large), -1);
}

// A stream opened with "r" is never written.
TEST(WriteText, StreamOpenedForReadingRefusesOutput) {
    ScratchDir dir;
    dir.write("both.txt", "abc\ndef\n");
    TextFile *file = open_text_file(dir.file("both.txt").c_str(), "r");
    ASSERT_NE(file, nullptr);
    char buffer[256];
    int length = 0;
    ASSERT_NE(read_line(buffer, CAPACITY, file, &length), nullptr);
    errno = 0;
    EXPECT_EQ(write_text("XY", 2, file), -1);
    EXPECT_EQ(errno, EBADF);
    int room = 0;
    EXPECT_EQ(output_window(file, 1, &room), nullptr);
    EXPECT_EQ(close_text_file(file), 0);
    EXPECT_EQ(dir.read("both.txt"), "abc\ndef\n");
}

// The device names match as a whole, in any letter case; anything else is a file name.
TEST(OpenTextFile, DeviceNamesTouchNoFile) {
    ScratchDir dir;
    char here[4096];
    ASSERT_NE(getcwd(here, sizeof here), nullptr);
    ASSERT_EQ(chdir(dir.path().c_str()), 0);
    for (const char *name : {"CON:", "con:", "cOn:", "PRN:", "prn:", "LST:", "Lst:"})
        EXPECT_NE(open_text_file(name, "w"), nullptr) << name;
    EXPECT_EQ(open_text_file("CON", "r"), nullptr) << "CON without the colon is a file name";
    TextFile *file = open_text_file("CON:x", "w");
    EXPECT_NE(file, nullptr);
    close_text_file(file);
    EXPECT_TRUE(dir.exists("CON:x"));
    EXPECT_EQ(chdir(here), 0);
    EXPECT_FALSE(dir.exists("CON:"));
    EXPECT_FALSE(dir.exists("con:"));
    EXPECT_FALSE(dir.exists("PRN:"));
}

TEST(Printer, WritesTheDeviceNamedByTheEnvironment) {
    ScratchDir dir;
    dir.write("printer", "");
    setenv("TABEXPAND_PRN", dir.file("printer").c_str(), 1);
    TextFile *printer = open_text_file("LST:", "w");
    ASSERT_NE(printer, nullptr);
    EXPECT_EQ(write_text("a\tb\nc", 5, printer), 0);
    EXPECT_EQ(dir.read("printer"), "a\tb\r\nc") << "written a character at a time";
    char buffer[256];
    int length = -1;
    EXPECT_EQ(read_line(buffer, CAPACITY, printer, &length), nullptr)
        << "the printer cannot be read";
    EXPECT_EQ(close_text_file(printer), 0);
    unsetenv("TABEXPAND_PRN");
}

} // namespace
