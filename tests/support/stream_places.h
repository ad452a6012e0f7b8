// The places a run's standard output and standard error may share or keep
// apart, for both programs' rule that a mistake is said on standard error
// only where the console text does not already show there.
#pragma once

#include <string>

// Two files made empty before each run, a.txt and b.txt, as standard output
// and standard error: one file, one pipe, two files both ways round (so that
// either file's inode number is the larger in one of them), and a file
// beside a pipe.
struct FilePlace {
    const char *where;
    const char *redirection; // of the run's standard output and error
    bool apart;              // the two streams reach different files
    bool console_in_b;       // when apart, standard output's text lands in b.txt
};
inline constexpr FilePlace FILE_PLACES[] = {
    {"one file", ">a.txt 2>&1", false, false},
    {"one pipe", "2>&1 | cat >a.txt", false, false},
    {"two files", ">a.txt 2>b.txt", true, false},
    {"the two files the other way round", ">b.txt 2>a.txt", true, true},
    {"a file beside a pipe", "2>a.txt | cat >b.txt", true, true},
};

// What a.txt and b.txt hold after a run at place p whose standard output
// got console and whose standard error got line where the two are apart.
inline std::string file_a(const FilePlace &p, const std::string &console, const std::string &line) {
    return p.console_in_b ? line : console;
}
inline std::string file_b(const FilePlace &p, const std::string &console, const std::string &line) {
    if (!p.apart) return "";
    return p.console_in_b ? console : line;
}

// A terminal as both streams, by one name and by two, and a terminal beside
// a pipe.
struct TerminalPlace {
    const char *where;
    const char *redirection; // with the terminal open as descriptor 3
    bool shared;             // standard error is the terminal too
};
inline constexpr TerminalPlace TERMINAL_PLACES[] = {
    {"one terminal", ">&3 2>&3", true},
    {"the terminal as /dev/tty", ">/dev/tty 2>&3", true},
    {"standard error apart from the terminal", ">&3", false},
};

// A shell script that runs "$0" with words at place p on the terminal named
// terminal: it opens the terminal for reading and writing as a new
// session's leader, which makes it the session's controlling terminal,
// /dev/tty, and writes a zero byte there once the run is over.
inline std::string on_terminal(const TerminalPlace &p, const std::string &words,
                               const std::string &terminal) {
    return "setsid -w bash -c 'exec 3<>\"$1\"; \"$0\" " + words + " " + p.redirection +
           "; printf \"\\0\" >&3' \"$0\" " + terminal;
}
