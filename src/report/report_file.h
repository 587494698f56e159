// The report file "VELTOUT.ATT" in the current directory, appended to by "-f".
#pragma once

// Opens the report file for appending (creating it when absent) and starts a new block; the
// report routines called with destination::file then write into that block. A file that
// cannot be opened ends the program with status 1.
void report_file_open();

// Appends the block with one write and closes the file. A failed write or close is reported
// with the bell and a message; a block that reached the file only in part is cut back off when
// nothing followed it. Returns false after such a failure.
bool report_file_close();
