// The user database in the statically linked program. GNU Readline looks users up to expand "~"
// (its own init file when HOME is not set) and "~name", and to complete user names. In a static
// program the C library would answer such look-ups by loading the system's name-service modules,
// which must come from the very C library version the program was linked with, and it may crash
// or fail after an update of the system's C library. The static link therefore redirects these
// calls here (the linker's --wrap), and Velt answers them as it finds its own recall file: from
// the environment only. The home directory is HOME; no other user is known, and the list of
// users is empty. Velt's completion never offers user names.
#include <pwd.h>
#include <unistd.h>

#include <cstdlib>

namespace {

struct passwd home_entry;
char empty_text[] = "";

}  // namespace

extern "C" {

// The calling user: only the home directory is known, and only when HOME is an absolute path.
struct passwd* __wrap_getpwuid(uid_t uid) {
    char* home = std::getenv("HOME");
    if (uid != getuid() || home == nullptr || *home != '/') return nullptr;
    home_entry = {};
    home_entry.pw_name = empty_text;
    home_entry.pw_passwd = empty_text;
    home_entry.pw_uid = uid;
    home_entry.pw_gid = getgid();
    home_entry.pw_gecos = empty_text;
    home_entry.pw_dir = home;
    home_entry.pw_shell = empty_text;
    return &home_entry;
}

struct passwd* __wrap_getpwnam(const char*) {
    return nullptr;
}

void __wrap_setpwent() {}

struct passwd* __wrap_getpwent() {
    return nullptr;
}

void __wrap_endpwent() {}
}
