// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/ui/startup.h"

int main(int argc, char** argv) {
    // Hands the whole run, arguments unchanged, to RunProgram and returns what it returns.
    return corvane::RunProgram(argc, argv);
}
