#pragma once

// How a record of an in-place save (see kept_copy.h) is held against the file it was made for.

#include <sys/types.h>

#include <optional>

#include "core/kept_format.h"

namespace lumivex {

// What the file holds against its record; for a file the save left part-written, how far its new
// bytes reach.
struct Holding {
  enum Kind { old_whole, new_whole, part_written, other } kind = other;
  off_t written = 0;
};

// Reads the record once, from its head to its trailer, never past the length its head declares,
// with its checksum taken as it goes, and compares its old and new bytes with the file's (of
// `file_size` bytes); nothing where the record is not whole.
std::optional<Holding> judge(int record, const RecordHead& head, int file, off_t file_size);

// Writes the rest of the new bytes from where the save stopped, cuts the file to their length and
// puts it on disk; 0 or the errno.
int finish_writing(int file, int record, const RecordHead& head, off_t written);

}  // namespace lumivex
