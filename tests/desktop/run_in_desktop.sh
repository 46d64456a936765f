#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Runs a test program on a private X screen with openbox: run_in_desktop.sh PROGRAM [ARGS...]
source "$(dirname "${BASH_SOURCE[0]}")/desktop_session.sh"
start_desktop
export QT_QPA_PLATFORM=xcb
"$@"
