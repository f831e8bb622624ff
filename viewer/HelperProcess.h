// HelperProcess.h: runs one of the viewer's converter programs (karometto-emf2svg,
// karometto-wmf2svg) in a process of its own, so that a converter that crashes, hangs or
// asks for gigabytes costs the viewer an error message and nothing more. Internal to the
// viewer library.
#pragma once

#include <QByteArray>
#include <QString>

#include <filesystem>

namespace karometto::pictures {

// HelperPath() is the program the environment variable `overrideVariable` names when it is
// set and not empty, else FindHelper() for the folder of the running executable.
QString HelperPath(const char* overrideVariable, const QString& programName);

// FindHelper() is where the converter `programName` lies for a viewer in `programFolder`: in
// the installed helper folder (KAROMETTO_HELPER_DIR, relative to the programs' folder, e.g.
// ../libexec/karometto) when an executable file is there, else beside the viewer when one is
// there (a build folder), else the installed place, which the error message then names.
QString FindHelper(const QString& programFolder, const QString& programName);

// RunHelper() runs `helper` with the argument `file` (after "--") and returns what it wrote to
// standard output. The helper runs without core dumps, under a 1 GiB address-space limit
// (none in sanitised builds) and for at most 5 seconds. Raises DecodeFailure when it cannot
// be started, runs longer, writes more than 256 MiB, crashes, exits non-zero (the reason is
// the first line of its standard error) or writes nothing.
QByteArray RunHelper(const QString& helper, const std::filesystem::path& file);

}  // namespace karometto::pictures
