// Velt: design matched T-pad and Pi-pad attenuators at the prompt "Velt>".
#include "main/loop.h"

int main() { command_loop(); }
