// Starting the programs a publication ends with: the desktop's program for
// a web page, an HTML editor, the help file. Every path or address goes to
// the program as one argument, never through a shell.
#pragma once

#include <string>

class Launcher {
 public:
  virtual ~Launcher() = default;
  // True when the desktop has a program that opens the local file.
  virtual bool HasProgramFor(const std::u16string& localPath) = 0;
  // Opens a file or an address with the desktop's program for it; true when
  // that program started.
  virtual bool Open(const std::u16string& target) = 0;
  // Starts program with one argument; true when it started.
  virtual bool Start(const std::u16string& program, const std::u16string& argument) = 0;
};

// The desktop's own: xdg-mime says which program opens a file's type,
// xdg-open opens it.
class DesktopLauncher : public Launcher {
 public:
  bool HasProgramFor(const std::u16string& localPath) override;
  bool Open(const std::u16string& target) override;
  bool Start(const std::u16string& program, const std::u16string& argument) override;
};
