// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

#include "keyimage/key_image.h"

namespace corvane {

class Dialogs;
class MainWindow;

// Plugs File > New, Open, Save Key File, Save Key File As, Display Data Buffer (Hex) and Show
// Buffer Checksum into the main window.
void InstallKeyImageCommands(MainWindow& window);

// File > New: after the questions about unsaved edits, the image becomes the default image.
void NewCommand(MainWindow& window);
// The preparation of a new buffer without questions; the setup wizard's (wizard true) resets
// only what the wizard starts from. Does nothing and returns false while a window other than
// the buffer view is open; the buffer view shows the result.
bool NewBuffer(MainWindow& window, bool wizard);
// File > Open: reads a key file into the image after its check value was verified.
void OpenKeyFileCommand(MainWindow& window);
// Open without the file dialog (a recent file, a file dropped on the window): the same
// questions first, then the same reading and messages. False when the user kept the image.
bool OpenKeyFileAt(MainWindow& window, const QString& path);
// Makes an image from elsewhere (a row of the key history) the image under edit as a new,
// unsaved image, after the questions Open asks about unsaved changes, with the identification
// warnings Open shows. False when the user kept what there was.
bool OpenImageAsNew(MainWindow& window, const KeyImage& image);
// File > Save Key File: writes to the image's file, or asks for one when it has none.
void SaveKeyFileCommand(MainWindow& window);
// File > Save Key File As...; true when the image was written.
bool SaveKeyFileAsCommand(MainWindow& window);

enum class KeyFileReadStatus { Ok, CannotOpen, TooShort, NotAFile };
// The first 512 bytes of a key file. A file shorter than an image is refused, and so is
// anything that is not a regular file (a pipe would wait for a writer for ever, a folder or a
// device holds no image): NotAFile, with `kind` saying what it is ("folder", "pipe" ...).
KeyFileReadStatus ReadKeyFile(const QString& path, KeyImage& image, QString* kind = nullptr);
// What is at a path, looked at without opening it: Ok for a regular file, NotAFile (with
// `kind`) for anything else, CannotOpen when nothing can be found there.
KeyFileReadStatus LookAtKeyFilePath(const QString& path, QString* kind = nullptr);
// Writes the image through a temporary file in the same folder that replaces the file only
// once complete, so a failed write leaves any earlier file as it was. Where the folder does
// not let a temporary file be made but the file itself is writable, the file is written
// directly. On failure the path and the system's text are shown and false returned.
bool WriteKeyFile(Dialogs& dialogs, const KeyImage& image, const QString& path);
// The Save Key As dialog, starting at the file `current` names; the chosen path as messages
// show it, or "" when the user cancelled.
QString AskKeyFileToSave(Dialogs& dialogs, const QString& current);

}  // namespace corvane
