// Running the built tabexpand in a scratch folder, and the texts its runs
// are checked against.
#pragma once

#include "piece_model.h"
#include "process.h"
#include "scratch.h"

#include <initializer_list>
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
        // Each line is shorter than a piece: the model expands it whole.
        text.output += model_expand(line.data(), line.size()) + "\r\n";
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

inline const std::string NEED_A_FILENAME = "** Need a filename **\t";

// What standard error says of a run without a file name where it does not
// show the console text.
inline const std::string NO_FILENAME_LINE =
    "tabexpand: no input file: the first word names the file to "
    "copy (tabexpand --help shows the usage)\n";

// The console line of a file that cannot be opened.
inline std::string cannot_open(const std::string &name) {
    return "* Cannot Open: " + name + " *\r\n";
}

// Files of the folder, as "name=contents" lines, to show that nothing changed.
inline std::string listing(const ScratchDir &dir, std::initializer_list<const char *> names) {
    std::string text;
    for (const char *name : names) {
        text += name;
        if (dir.exists(name)) {
            text += '=';
            text += dir.read(name);
        } else {
            text += " missing";
        }
        text += '\n';
    }
    return text;
}

// The start of the note that names the words passed over.
inline const std::string IGNORED = "tabexpand: only the first file is converted; ignored: ";
