// The command loop of the interactive program.
#pragma once

// Starts up, then reads and runs command lines until "bye", the end of the input or a fatal
// error ends the program.
[[noreturn]] void command_loop();
