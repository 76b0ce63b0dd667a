// What the file protocol alone costs on this machine, before any work is
// done: the floors the engine cannot go below, whatever its speed. Each is
// measured in a child process in the given directory; 0 when it failed.
//   diskCommitSeconds      one 4 KiB write and fdatasync (a durable add
//                          makes several, a stream-mode flush too)
//   operationCycleSeconds  the header lock, the 512-byte header read and the
//                          unlock that every operation on a shared file makes
//   pageReadSeconds        one 4 KiB read of a block the system has cached (a
//                          page the cache rule no longer keeps is read again)
#pragma once

#include <string>

namespace bench {

double diskCommitSeconds(const std::string& directory);
double operationCycleSeconds(const std::string& directory);
double pageReadSeconds(const std::string& directory);

}  // namespace bench
