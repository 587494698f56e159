// The pager's wait for one key press.
#pragma once

// At a terminal: waits for one key, without echo; a function or cursor key (an escape sequence)
// counts as one key and is consumed whole. The terminal mode is restored on every path, also when
// a signal ends the program during the wait. When standard input is no terminal, returns at once
// and reads nothing.
void wait_key();
