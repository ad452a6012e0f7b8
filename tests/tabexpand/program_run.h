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
