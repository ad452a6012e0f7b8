/*
 * Creates and removes a test's folder and moves whole files in and out as binary strings, so that
 * line ends and zero bytes are kept exactly. Failed creation, reads and writes throw.
 */
#include "scratch.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <sys/stat.h>

ScratchDir::ScratchDir() {
    std::string tmpl = (std::filesystem::temp_directory_path() / "kvtest.XXXXXX").string();
    // mkdtemp replaces the X's inside tmpl itself, which afterwards holds the real folder name.
    if (mkdtemp(tmpl.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    path_ = tmpl;
}

ScratchDir::~ScratchDir() {
    std::error_code ec;
    // Tests may leave read-only files behind; make them removable first.
    for (auto &entry : std::filesystem::recursive_directory_iterator(path_, ec))
        std::filesystem::permissions(entry.path(), std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::add, ec);
    std::filesystem::remove_all(path_, ec);
}

void ScratchDir::write(const std::string &name, const std::string &bytes) const {
    write_file(file(name), bytes);
}

std::string ScratchDir::read(const std::string &name) const { return read_file(file(name)); }

bool ScratchDir::exists(const std::string &name) const {
    struct stat st {};
    // lstat does not follow links, so a symbolic link whose target is missing still counts as
    // existing.
    return lstat(file(name).c_str(), &st) == 0;
}

std::string read_file(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + path);
    std::ostringstream all;
    // An empty file sets the fail bit on `all`, as nothing was inserted, but str() still gives the
    // empty string.
    all << in.rdbuf();
    return all.str();
}

void write_file(const std::string &path, const std::string &bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out) throw std::runtime_error("cannot write " + path);
}
