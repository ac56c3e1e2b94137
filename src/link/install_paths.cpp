/*
 * Builds the paths the program uses from its own folder. It gives the driver folders to try in
 * order. It finds data files beside the program first, then in the installed data folder. It puts
 * output files beside the program when that folder is writable, else in a user folder. An empty
 * program folder falls back to plain names, which the caller's working directory or library search
 * then resolves.
 */
#include "link/install_paths.h"

#include <unistd.h>

#include <filesystem>
#include <system_error>

namespace kelvane::link {
namespace {

// Relative to the program's folder; set by the build from its install folders.
#ifndef KELVANE_LIBDIR_FROM_BINDIR
#define KELVANE_LIBDIR_FROM_BINDIR "../lib"
#endif
#ifndef KELVANE_DATADIR_FROM_BINDIR
#define KELVANE_DATADIR_FROM_BINDIR "../share/kelvane"
#endif

std::string under(const std::string& folder, const std::string& relative) {
  return folder + "/" + relative;
}

bool exists(const std::string& path) {
  return ::access(path.c_str(), F_OK) == 0;
}

}  // namespace

std::vector<std::string> driverFolders(const std::string& programFolder) {
  // With no program folder only the plain name is tried, so the system's library search path
  // decides alone.
  if (programFolder.empty()) return {""};
  return {programFolder, under(programFolder, KELVANE_LIBDIR_FROM_BINDIR), ""};
}

std::string installedDataFolder(const std::string& programFolder) {
  return under(programFolder, KELVANE_DATADIR_FROM_BINDIR);
}

std::string dataFile(const std::string& programFolder, const std::string& fileName) {
  if (programFolder.empty()) return fileName;
  const std::string beside = under(programFolder, fileName);
  if (exists(beside)) return beside;
  const std::string installed = under(installedDataFolder(programFolder), fileName);
  return exists(installed) ? installed : beside;
}

std::string outputFile(const std::string& programFolder, const std::string& userFolder,
                       const std::string& fileName) {
  if (!programFolder.empty() && ::access(programFolder.c_str(), W_OK) == 0)
    return under(programFolder, fileName);
  // A failure to create the user folder is ignored; the path under it is returned either way.
  std::error_code ignored;
  std::filesystem::create_directories(userFolder, ignored);
  return under(userFolder, fileName);
}

}  // namespace kelvane::link
