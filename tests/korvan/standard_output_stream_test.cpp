// F naming standard output (or error): the stream goes through that
// descriptor alone, the console to the other.
#include "korvan_run.h"
#include "raw_pty.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include <poll.h>
#include <pty.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace std::chrono_literals;

namespace {

bool have_program(const char *path) { return path[0] != '\0' && access(path, X_OK) == 0; }

// The console text of a run as `korvan fw.bin WORDS F NAME` prints it where
// it is redirected: taken from a run with the file ref.hex.
std::string console_with_name(std::string text, const std::string &name) {
    const std::string ref = "Sending output to ref.hex";
    text.replace(text.find(ref), ref.size(), "Sending output to " + name);
    return text;
}

class StandardOutputStream : public ::testing::Test {
  protected:
    void SetUp() override { dir.write("fw.bin", image); }

    // The stream and the console text of the same run with F ref.hex.
    std::pair<std::string, std::string> reference(const std::string &words) {
        const RunResult r = korvan_script(dir, "exec \"$0\" fw.bin " + words + " F ref.hex");
        EXPECT_EQ(r.status, 0) << r.err;
        return {dir.read("ref.hex"), r.out};
    }

    const std::string image = random_image(300);
    ScratchDir dir;
};

// Every name of standard output, a file of it by its own name included, with
// and without X and a pause: the file holds the stream alone, the console
// text is whole on standard error.
TEST_F(StandardOutputStream, NamesOfStandardOutputGiveItTheStreamAlone) {
    for (const std::string words : {"", "X", "W 1"}) {
        const auto [stream, text] = reference(words);
        for (const std::string name : {"/dev/stdout", "/dev/fd/1", "/proc/self/fd/1", "so.hex"}) {
            SCOPED_TRACE(name + " " + words);
            const RunResult r = korvan_script(dir, "exec \"$0\" fw.bin " + words + " F " + name +
                                                       " >so.hex 2>err.txt");
            EXPECT_EQ(r.status, 0) << dir.read("err.txt");
            EXPECT_EQ(dir.read("so.hex"), stream);
            EXPECT_EQ(dir.read("err.txt"), console_with_name(text, name));
        }
    }
}

// Descriptor 1 is written as the shell opened it: at its own offset after a
// header, appended to with >>, through a pipe and a socket, and on a terminal.
TEST_F(StandardOutputStream, StandardOutputIsWrittenAsTheShellGaveIt) {
    const auto [stream, text] = reference("X W 1");
    const std::string run = "\"$0\" fw.bin X W 1 F /dev/stdout";
    const std::string console_text = console_with_name(text, "/dev/stdout");

    RunResult r = korvan_script(dir, "{ echo ';header'; " + run + " 2>err.txt; } >fw.hex");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(dir.read("fw.hex"), ";header\n" + stream);
    dir.write("app.hex", "old\n");
    r = korvan_script(dir, run + " >>app.hex");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(dir.read("app.hex"), "old\n" + stream);
    EXPECT_EQ(r.err, console_text);

    r = korvan_script(dir, run + " | cat >piped.hex");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(dir.read("piped.hex"), stream);
    EXPECT_EQ(r.err, console_text);

    int ends[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, ends), 0);
    std::string got;
    std::thread reader([&] {
        char chunk[4096];
        for (ssize_t n; (n = read(ends[0], chunk, sizeof chunk)) > 0;) {
            got.append(chunk, static_cast<size_t>(n));
            if (got.back() == '\x1A') break;
        }
    });
    r = korvan_script(dir, "exec " + run + " >&" + std::to_string(ends[1]));
    close(ends[1]);
    reader.join();
    close(ends[0]);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(got, stream);

    RawPty terminal;
    RunOptions on_terminal;
    on_terminal.stdout_path = terminal.slave_name();
    std::thread send([&] { r = korvan(dir, {"fw.bin", "F", "/dev/stdout"}, on_terminal); });
    const std::string shown = joined(terminal.read_until('\x1A', 30s));
    send.join();
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(shown, stream);
    EXPECT_EQ(r.err, console_with_name(reference("").second, "/dev/stdout"));
}

// Real readers take the image back from the file and from the pipe.
TEST_F(StandardOutputStream, ReadersTakeTheImageBack) {
    if (!have_program(OBJCOPY_PROGRAM) || !have_program(SREC_CAT_PROGRAM))
        GTEST_SKIP() << "needs objcopy and srec_cat";
    dir.write("big.bin", random_image(20'000));
    RunResult r =
        korvan_script(dir, "\"$0\" big.bin F /dev/stdout W 1 >so.hex && " +
                               std::string(OBJCOPY_PROGRAM) + " -I ihex -O binary so.hex back.bin");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(dir.read("back.bin") == dir.read("big.bin"));
    r = korvan_script(dir, "\"$0\" big.bin X F /dev/stdout | " + std::string(SREC_CAT_PROGRAM) +
                               " - -intel -o piped.bin -binary");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(dir.read("piped.bin") == dir.read("big.bin"));
}

// F naming standard error: the stream goes there alone, and korvan's own
// lines (the wrap warning, due in the middle of the stream) join the console
// on standard output, in order.
TEST_F(StandardOutputStream, StandardErrorNamedTakesTheStreamAndNoDiagnostic) {
    dir.write("big.bin", random_image(70'000));
    const RunResult ref = korvan_script(dir, "exec \"$0\" big.bin F ref.hex 2>/dev/null");
    const RunResult r =
        korvan_script(dir, "exec \"$0\" big.bin F /dev/stderr 2>e.hex >console.txt");
    EXPECT_EQ(r.status, 0);
    EXPECT_TRUE(dir.read("e.hex") == dir.read("ref.hex"));
    EXPECT_EQ(dir.read("console.txt"),
              BANNER + console("Sending output to /dev/stderr\n") +
                  "korvan: warning: data past address FFFF wraps round to 0000\n" +
                  ref.out.substr(ref.out.find("End of file")) + total_note(70'000));
}

// F - is a file named '-', as every F value is a name; standard error says so
// and points to /dev/stdout.
TEST_F(StandardOutputStream, DashIsAFileNamedDash) {
    const auto [stream, text] = reference("");
    const RunResult r = korvan(dir, {"fw.bin", "F", "-"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, console_with_name(text, "-"));
    EXPECT_EQ(r.err, "korvan: note: the stream goes to a file named '-' (F /dev/stdout sends it "
                     "to standard output)\n");
    EXPECT_EQ(dir.read("-"), stream);
}

} // namespace
