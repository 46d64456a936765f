// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Reading and writing the files a user names on the command line. POSIX only, no Qt.
//
// A name can be anything: a regular file, a symlink, a FIFO, a terminal, /dev/null or
// /dev/stdout, a folder. Reading accepts a regular file only (a FIFO would block for ever).
// Writing keeps what the name stands for: a regular file is replaced atomically (never left
// half written), a symlink's target is written rather than the link replaced, and anything
// that is not a regular file (a device, a FIFO, a terminal) is written directly instead of
// having a file renamed over it.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace corvane {

struct FileRead {
    std::vector<std::uint8_t> bytes;
    std::string error;  // "" when the read worked: "<path>: <why>"
};

// Reads up to maxBytes from the start of a regular file. Anything else is refused before it
// is read from.
FileRead ReadRegularFile(const std::string& path, std::size_t maxBytes);

// What becomes of a name that is not a regular file (nor a new name): a device or FIFO is
// written directly (the command line: /dev/stdout, a pipe to another program), or refused
// (the window program, where a FIFO nobody reads would freeze it).
enum class NonRegularFiles { WriteDirectly, Refuse };

// Writes data to what path names (see above). An existing file the user may not write is
// refused, even where the folder would let it be replaced. Returns "" or
// "<path>: <system's text>"; on a failure an existing regular file keeps its old contents and
// no temporary file is left. Where the folder takes no new files, an existing file is written
// in place without being truncated first; a failure there says whether the file was left as it
// was or put back. While a file is being changed, the signals that would end the program are
// held back in every thread: one that arrives meanwhile abandons the write (the target keeps
// its old contents) and takes effect afterwards. Signals the user ignores do not count.
std::string WriteOutputFile(const std::string& path, const std::uint8_t* data, std::size_t size,
                            NonRegularFiles nonRegular = NonRegularFiles::WriteDirectly);

}  // namespace corvane
