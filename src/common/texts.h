// Every text the interactive program shows, in one place. The texts are written in UTF-8 here and
// compiled to Shift_JIS bytes; a text that frames a number is split into the part before the
// number and the part after it. The texts of the design reports and the prompt are defined here,
// so that their lengths are known where the reports are composed.
#pragma once

#include <cstddef>

// Start-up, the prompt and the end.
extern const char TEXT_BANNER[];
inline constexpr char PROMPT[] = "Velt>";
extern const char* const HELP_LINES[];
extern const std::size_t HELP_LINE_COUNT;
extern const char MSG_CLOSING[];
extern const char MSG_FORCED_END[];
extern const char MSG_NO_MEMORY[];
// A write to standard output failed; no bell before it, which would go to the failed stream.
extern const char MSG_STDOUT_FAILED[];
extern const char MSG_INTERNAL_ERROR[];

// Faults of a command line.
extern const char MSG_GENERIC_ERROR[];
extern const char MSG_READ_FAILED[];
extern const char MSG_NO_PAST_DESIGNS[];
extern const char MSG_NO_SUCH_DESIGN[];

// The design command's questions.
extern const char TEXT_PARAM_HEADER[];
extern const char ASK_Z1[];
extern const char ASK_Z2[];
extern const char ASK_LEVEL[];

// The store has become full: before and after the number of designs.
extern const char CAUTION_BEFORE[];
extern const char CAUTION_AFTER[];

// The design reports.
inline constexpr char FRESH_NUMBER_BEFORE[] = "\n\nDesigned No.";
inline constexpr char STORED_NUMBER_BEFORE[] = "\nDesigned No.";
inline constexpr char NEWLINE[] =
    "\n";  // after a design number, and the empty line after a screen section
inline constexpr char LEVEL_BEFORE[] = "Power Attenuate Level  -";
inline constexpr char LEVEL_AFTER[] = " [dB]\n";
inline constexpr char Z1_BEFORE[] = "   Input impedance Z1  ";
inline constexpr char Z2_BEFORE[] = "  Output impedance Z2  ";
inline constexpr char OHM_LINE_END[] = " [ohm]\n";
inline constexpr char TYPE_T[] = "\nType of ATT : T\n";
inline constexpr char TYPE_PI[] = "\nType of ATT : Pi\n";
inline constexpr char R1_BEFORE[] = "\tR1=";
inline constexpr char R2_BEFORE[] = "R2=";
inline constexpr char R3_BEFORE[] = "R3=";
inline constexpr char OHM_GAP[] = " [ohm]  ";
extern const char PAGER_PROMPT[];

// The circuit figures.
extern const char T_FIGURE[];
extern const std::size_t T_FIGURE_LEN;
extern const char PI_FIGURE[];
extern const std::size_t PI_FIGURE_LEN;

// The report file: it cannot be opened (after its name), a write failed.
extern const char REPORT_FILE_NAME[];
extern const char FILE_OPEN_FAILED_BEFORE[];
extern const char FILE_OPEN_FAILED_AFTER[];
extern const char MSG_WRITE_FAILED[];

// The command interpreter: before it starts, and the line end after it.
extern const char TEXT_DOS_ENTER[];
extern const char TEXT_DOS_RETURN[];
