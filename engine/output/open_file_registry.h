#pragma once

// The files that the engines of this process read and write, so that an
// engine does not write over a file that it or another engine reads, nor
// write a file that another engine is writing.
//
// Each file is kept with its absolute path (symbolic links and "." / ".."
// resolved as far as the path exists) and, when it exists, its device and
// inode, so that another spelling of the same file, a symbolic link to it or
// a hard link of it is recognised. Thread-safe (one process-wide mutex).

#include <string>

namespace engine {

// Every file the engines of this process read or write, by owner (an engine).
void RegisterInputFile(const void* owner, const std::string& path);
void RegisterOutputFile(const void* owner, const std::string& path);
// Forgets every file of `owner` (when the engine releases its files).
void UnregisterFiles(const void* owner);

// Empty when `path` may be opened for writing by `owner`; otherwise the refusal text:
// "<path>: output file is the same as an input file" when it is (same device and inode, or the same resolved path
// when it does not exist yet) an input of any engine, or
// "<path>: output file is already being written" when another engine has it as output.
std::string CheckOutputFile(const void* owner, const std::string& path);

}  // namespace engine
