// The file layer called directly: opening by name, the table of disk files,
// the device names and closing.
#include "text_file.h"

#include "scratch.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

TEST(OpenTextFile, WriteModeEmptiesAnExistingFile) {
    ScratchDir dir;
    dir.write("out.tab", "old contents that are longer");
    TextFile *out = open_text_file(dir.file("out.tab").c_str(), "w");
    ASSERT_NE(out, nullptr);
    EXPECT_EQ(dir.read("out.tab"), "");
    EXPECT_EQ(close_text_file(out), 0);
    EXPECT_EQ(dir.read("out.tab"), "") << "nothing is appended at the close";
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
        {dir.file("any.txt"), "a"}, // a mode that is neither "r" nor "w"
    };
    for (const Case &c : cases) {
        errno = 0;
        EXPECT_EQ(open_text_file(c.name.c_str(), c.mode), nullptr) << c.name << " " << c.mode;
        EXPECT_NE(errno, 0) << "the reason is kept";
    }
    EXPECT_FALSE(dir.exists("missing.txt"));
    EXPECT_FALSE(dir.exists("any.txt"));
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

// A stream opened with "r" is never written.
TEST(OutputWindow, StreamOpenedForReadingRefusesOutput) {
    ScratchDir dir;
    dir.write("both.txt", "abc\ndef\n");
    TextFile *file = open_text_file(dir.file("both.txt").c_str(), "r");
    ASSERT_NE(file, nullptr);
    const char *bytes = nullptr;
    ASSERT_EQ(input_window(file, &bytes), 8);
    use_input(file, 4);
    errno = 0;
    int room = 0;
    EXPECT_EQ(output_window(file, 1, &room), nullptr);
    EXPECT_EQ(errno, EBADF);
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

// The printer is only a name: it reads as empty, takes no output and is never
// opened, so no device is needed.
TEST(Printer, ReadsAsEmptyAndTakesNoOutput) {
    for (const char *name : {"PRN:", "lst:"}) {
        TextFile *printer = open_text_file(name, "r");
        ASSERT_NE(printer, nullptr) << name;
        const char *bytes = nullptr;
        EXPECT_EQ(input_window(printer, &bytes), 0) << name;
        EXPECT_EQ(input_window(printer, &bytes), 0) << name << ": the end is not remembered";
        int room = 0;
        EXPECT_EQ(output_window(printer, 1, &room), nullptr) << name;
        EXPECT_EQ(close_text_file(printer), 0) << name;
    }
}

} // namespace
