// Running the built tabexpand in a scratch folder.
#pragma once

#include "process.h"
#include "scratch.h"

#include <string>
#include <vector>

inline RunResult run_tabexpand(const ScratchDir &dir, const std::vector<std::string> &args,
                               RunOptions options = {}) {
    options.cwd = dir.path();
    return run_program(TABEXPAND_BIN, args, options);
}

// The console text of a copy that made count passes.
inline std::string marks(int count) {
    std::string text;
    for (int i = 0; i < count; ++i) text += "* ";
    return text;
}

// Lines over several transfers, and the file a normal run makes of them.
struct BigText {
    std::string input;
    std::string output;
    int lines;
};

inline BigText big_text(int lines) {
    BigText text{{}, {}, lines};
    for (int i = 0; i < lines; ++i) {
        std::string line =
            std::to_string(i) + "\tx\t" + std::string(static_cast<size_t>(i % 40), 'y');
        text.input += line + "\r\n";
        std::string expanded;
        for (char c : line) {
            if (c != '\t')
                expanded += c;
            else
                do expanded += ' ';
                while (expanded.size() % 4 != 0);
        }
        text.output += expanded + "\r\n";
    }
    return text;
}

// The program started by a shell that arranges its standard streams first.
inline RunResult run_in_shell(const ScratchDir &dir, const std::string &script,
                              const std::vector<std::string> &args) {
    std::vector<std::string> words = {"-c", script, TABEXPAND_BIN};
    words.insert(words.end(), args.begin(), args.end());
    RunOptions options;
    options.cwd = dir.path();
    return run_program("/bin/bash", words, options);
}
