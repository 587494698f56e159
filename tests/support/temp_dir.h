// Fresh empty directories for tests, removed with everything in them.
#pragma once

#include <stdlib.h>

#include <filesystem>
#include <stdexcept>
#include <string>
#include <system_error>

// A fresh empty directory under /tmp.
inline std::string make_temp_dir() {
    char tmpl[] = "/tmp/velt-test-XXXXXX";
    if (!mkdtemp(tmpl)) throw std::runtime_error("mkdtemp failed");
    return tmpl;
}

// Removes a directory made by make_temp_dir (or one inside it) with everything in it, also what a
// test made read-only: each directory is made writable and searchable before it is entered.
// Symbolic links are removed, never followed. Anything else is left alone.
inline void remove_tree(const std::string& dir) {
    namespace fs = std::filesystem;
    if (dir.rfind("/tmp/velt-test-", 0) != 0) return;
    std::error_code ec;
    const fs::perms owner = fs::perms::owner_all;
    if (fs::symlink_status(dir, ec).type() != fs::file_type::directory) {
        fs::remove(dir, ec);
        return;
    }
    fs::permissions(dir, owner, fs::perm_options::add, ec);
    for (fs::recursive_directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
        std::error_code type_ec;
        if (it->symlink_status(type_ec).type() == fs::file_type::directory) {
            fs::permissions(it->path(), owner, fs::perm_options::add, type_ec);
        }
    }
    fs::remove_all(dir, ec);
}

// A fresh empty directory, removed when it goes out of scope (also when a test fails early).
struct temp_dir {
    std::string path = make_temp_dir();
    temp_dir() = default;
    temp_dir(const temp_dir&) = delete;
    temp_dir& operator=(const temp_dir&) = delete;
    ~temp_dir() { remove_tree(path); }
};
