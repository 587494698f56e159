// Runs the velt binary at a pseudo-terminal, as a person at a terminal would.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

struct pty_session {
    int master = -1;
    pid_t pid = -1;
    std::string seen;  // everything the terminal has shown so far

    // Starts velt in dir with the extra NAME=VALUE environment entries (a bare NAME removes that
    // variable), with the given signals ignored as a parent such as nohup would leave them, at a
    // terminal of `cols` columns; with stderr_path, standard error goes to that file instead of
    // the terminal.
    pty_session(const std::string& dir, const std::vector<std::string>& env = {},
                const std::vector<int>& ignored = {}, unsigned short cols = 100,
                const char* stderr_path = nullptr);
    ~pty_session();

    void send(const std::string& bytes);
    // Reads until `needle` appears after position `from` of seen; false after the timeout.
    bool expect(const std::string& needle, std::size_t from, int timeout_ms = 5000);
    // True when nothing more arrives for ms milliseconds.
    bool quiet_for(int ms);
    // Waits for the program to end; returns its status (128 + signal when killed), or -1 when it
    // still runs after the timeout.
    int wait_exit(int timeout_ms = 5000);
    // True while the program has not ended (looked at once, without waiting).
    bool running();
    // The terminal's local flags (ICANON, ECHO, ...) and input flags (ICRNL, ...) as the program
    // left them.
    unsigned local_flags() const;
    unsigned input_flags() const;
    // Waits until the program reads the terminal key by key (the line editor or the pager has
    // taken it out of canonical mode), so that keys typed now reach the program, not the
    // terminal's own line editing; false after the timeout.
    bool wait_key_by_key(int timeout_ms = 5000);

private:
    bool read_some(int timeout_ms);
};
