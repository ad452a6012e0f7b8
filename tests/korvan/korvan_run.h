// Runs the built converter in a scratch folder.
#pragma once

#include "process.h"
#include "scratch.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// Standard output is redirected (a pipe) unless the options say otherwise.
inline RunResult korvan(const ScratchDir &dir, const std::vector<std::string> &args,
                        RunOptions options = {}) {
    options.cwd = dir.path();
    if (options.env.empty()) options.env.push_back("KORVAN_AUX=/nonexistent/aux");
    return run_program(KORVAN_BIN, args, options);
}

// Runs a bash script in the scratch folder, in which "$0" is the built
// converter: for closed descriptors, pipes, limits and signals.
inline RunResult korvan_script(const ScratchDir &dir, const std::string &script,
                               RunOptions options = {}) {
    options.cwd = dir.path();
    return run_program("/bin/bash", {"-c", script, KORVAN_BIN}, options);
}

// size bytes of a fixed pseudo-random image, the same in every run.
inline std::string random_image(size_t size) {
    std::string s;
    uint32_t x = 12345;
    for (size_t i = 0; i < size; ++i) {
        x = x * 1103515245 + 12345;
        s += static_cast<char>(x >> 16);
    }
    return s;
}

// Console text as a redirected run writes it: every line feed that does not
// follow a carriage return gets one.
inline std::string console(const std::string &text) {
    std::string out;
    char prev = 0;
    for (char c : text) {
        if (c == '\n' && prev != '\r') out += '\r';
        out += c;
        prev = c;
    }
    return out;
}

inline const std::string BANNER = console("KORVAN binary image to Intel HEX converter\n"
                                          "Version " KORVAN_VERSION "\n");

// The usage text after a refused command line, as the program prints it
// (command_line.cpp, print_usage). A new option gets no line in it; the
// letters that the tests use as a bad option are listed in docs/design.md.
inline const std::string USAGE = "Try:  KORVAN <file> <options>, where <options> is"
                                 " one or more of the following:"
                                 "\r\n\t L <xxxx> set load address,(default 0000)"
                                 "\r\n\t R <xxxx> set start address,(default 0000)"
                                 "\r\n\t B <dddd> record byte count, default 32,"
                                 "\r\n\t S <dddd> skip <dddd> bytes before processing,"
                                 "\r\n\t W <dddd> delay between characters,(0-65535)"
                                 "\r\n\t M <dddd> delay at end of line(0-65535),"
                                 "\r\n\t F <file> send hex to <file>,"
                                 "\r\n\t A Send to the AUX device,"
                                 "\r\n\t Z Make 1's complement checksums,"
                                 "\r\n\t X Output to the console,"
                                 "\r\n\t E Do only even addressed bytes,"
                                 "\r\n\t O Do only odd addressed bytes,";

// The line on standard error that says why a command line cannot run, when
// standard output does not go where standard error does.
inline std::string refusal(const std::string &what, const std::string &reason) {
    return "korvan: " + what + ": " + reason + " (korvan --help lists the options)\n";
}

// The line on standard error after the summary of a run whose data bytes
// in all are more than the summary's signed 16 bits can show.
inline std::string total_note(long long bytes) {
    return "korvan: " + std::to_string(bytes) +
           " data bytes in all; the summary counts them modulo 65536\n";
}

// The summary line as the console shows it.
inline std::string summary(const std::string &count, const std::string &sum) {
    return "Total byte count =" + count + "d, data checksum =" + sum + "h\r\n";
}
