#pragma once
// Starting a program named by the operator: posix_spawn, no search path, the terminal lent to
// the program while it runs.

#include <spawn.h>
#include <sys/types.h>

#include <string>
#include <vector>

#include "platform/services.h"

namespace platform {

// The files tried for a program typed as `name`, in order: name.com and name.exe when the name
// has no period after its last slash or backslash (then the bare name, as programs here mostly
// have no extension), otherwise the name alone. A backslash separates directories as a slash
// does. Relative names are taken from the current directory.
std::vector<std::string> program_file_candidates(const std::string& name);

// posix_spawn of `path` with `argv` and this program's environment; the child gets every
// signal back at its default and none blocked. `actions` may be null. With `own_group` the
// child leads a process group of its own. Returns the child's pid, or -1 (errno set).
pid_t spawn_program(const std::string& path, const std::vector<std::string>& argv,
                    const posix_spawn_file_actions_t* actions, bool own_group);

// The way out of the control program (a terminating signal, on the signal thread): ends the
// program started now, if any, with its process group (SIGTERM, then SIGKILL after two
// seconds), and keeps the launcher from starting another or taking the terminal back.
void end_started_program();

class PosixProgramLauncher : public ProgramLauncher {
  public:
    explicit PosixProgramLauncher(TerminalHandover& terminal) : terminal_(terminal) {}
    // Starts the first candidate file that exists and waits for it to end. False when none
    // exists or it cannot be started; the exit status is not looked at.
    bool start(const std::vector<std::string>& argv) override;

  private:
    TerminalHandover& terminal_;
};

}  // namespace platform
