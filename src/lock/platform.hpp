// The platform parts of the lock module.
#pragma once

#include <cstdint>
#include <string>

#include "base/error.hpp"
#include "base/time.hpp"

namespace yav::lock::detail {

// What making a lock folder found.
enum class Mkdir { Taken, Busy, NoParent };

// Makes the lock folder; Busy when something is there already, NoParent
// when the folder it would go in does not exist.
Result<Mkdir> makeFolder(const std::string& path);

// What moving a folder to a name where nothing may be found.
enum class Move { Moved, Busy, Unsupported };

// Renames the folder from to to, in one step, only where nothing is at to:
// Busy when something is, Unsupported where the file system cannot tell.
Result<Move> moveFolderIfFree(const std::string& from, const std::string& to);

// Sets the folder's modification time.
Error stamp(const std::string& path, const timeutil::Time& when);

// The folder's modification time; a PathError with notExist when it is gone.
Result<timeutil::Time> stampOf(const std::string& path);

// Removes the (empty) lock folder.
Error removeFolder(const std::string& path);

// Opens (creating with mode 0600) the file of a run lock and tries once to
// hold it, alone or shared with other shared holders; -1 while another
// holds it in a way that excludes this. The handle is not inherited unless
// handed to a child on purpose; then the hold lives on in every process it
// reaches, until the last of them closes it.
Result<std::intptr_t> tryHold(const std::string& path, bool shared);
// Closes the file, which drops the hold (for this process's part).
void closeRunFile(std::intptr_t handle);

// Holds off the signals that end the process, until resumeQuit. Nested
// calls count.
void holdOffQuit();
void resumeQuit();
// Whether such a signal came while they were held off.
bool quitPending();

}  // namespace yav::lock::detail
