#pragma once
// Where the program finds what it ships with. In the build tree (and in a copy unpacked anywhere) the driver
// library and the data files lie beside the program; installed, they lie in the library and data folders
// the build was configured with, found relative to the program's folder (bin/../lib, bin/../share/kelvane),
// so an installation moved to another prefix or unpacked into a temporary root still finds them.

#include <string>
#include <vector>

namespace kelvane::link {

// The folders to try for the driver library, in order: the program's own, the installed library folder,
// then "" (the plain name: the system's library search path).
std::vector<std::string> driverFolders(const std::string& programFolder);

// Where an installation keeps the program's data files, seen from the program's folder.
std::string installedDataFolder(const std::string& programFolder);

// The path of one of the program's data files (Mvar.VXA ...): beside the program when it is there, else in
// the installed data folder when it is there, else beside the program (where the error then names it).
// Without a program folder, the plain file name.
std::string dataFile(const std::string& programFolder, const std::string& fileName);

// Where the program writes one of its own output files (the slip-gain samples ...): beside the program when
// this process may write there (a build tree, a copy unpacked in the user's folders), else in userFolder,
// created when missing (an installation's program folder belongs to the system).
std::string outputFile(const std::string& programFolder, const std::string& userFolder,
                       const std::string& fileName);

}  // namespace kelvane::link
