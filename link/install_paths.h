// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

namespace corvane {

// What kind of file the program looks for at run time.
enum class RuntimeFileKind {
    Data,     // help pages, sounds, maker details: share/corvane when installed
    Library,  // the serial key reader library: lib/corvane when installed
    Program,  // a program of the project run by this one (the simulator): bin when installed
};

// The folder that holds a file the program reads at run time. A build keeps everything
// beside the program (build/bin); an installed program finds its files under the install
// prefix (bin/../share/corvane, bin/../lib/corvane). The program's own folder wins; when neither
// place has the file, the program's folder is given, so messages name the usual place.
// `fileName` is the file's name on disk ("vtrhelp.hlp", "libdksrtkn.so").
QString RuntimeFolder(const QString& fileName, RuntimeFileKind kind);
// The same with the program's folder given, for tests.
QString RuntimeFolder(const QString& programFolder, const QString& fileName, RuntimeFileKind kind);

// The path of a data file (RuntimeFolder joined with the name).
QString RuntimeDataPath(const QString& fileName);

}  // namespace corvane
