#pragma once

#include <QString>

#include <optional>

namespace tarvelo {

// What is wrong with an ELF shared library file, or nothing when it may be
// handed to the dynamic loader: it is an ELF file, its header and program
// headers are whole, it has a loadable segment, and every segment's bytes
// lie inside the file. A cut-short copy passes the loader's own checks and
// is mapped all the same; the first touch of a page past its end then
// ends the program with SIGBUS.
std::optional<QString> ElfLibraryFault(const QString &path);

// The file the dynamic loader would open for a library name without a
// folder ("libSDL2-2.0.so.0"), searched as it searches: LD_LIBRARY_PATH,
// the folders of /etc/ld.so.conf (and the files it includes), then the
// system's own library folders. Empty when none holds it. Linux and the
// other ELF systems; elsewhere always empty.
QString LoaderLibraryPath(const QString &name);

} // namespace tarvelo
