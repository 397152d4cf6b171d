#include "joystick/sdlfunctions.h"

#include "joystick/libraryfile.h"

#include <QLibrary>
#include <QLoggingCategory>

#include <memory>
#include <type_traits>

Q_DECLARE_LOGGING_CATEGORY(lcJoystick)

namespace tarvelo {

namespace {

// The system's SDL 2 by its soname where there is one, so that a program
// that links SDL itself (the tests do) shares that copy.
#ifdef Q_OS_WIN
const QString LibraryFile = QStringLiteral("SDL2.dll");
QLibrary *SdlLibrary() {
    static QLibrary library(QStringLiteral("SDL2"));
    return &library;
}
#else
const QString LibraryFile = QStringLiteral("libSDL2-2.0.so.0");
QLibrary *SdlLibrary() {
    static QLibrary library(QStringLiteral("SDL2-2.0"), 0);
    return &library;
}
#endif

// Where the dynamic loader would take the library from, the file is looked
// at first and loaded only when whole: a cut-short copy (a full disk during
// an upgrade, a broken copy) would be mapped all the same and end the
// program with SIGBUS at the first touch of a missing page.
bool CheckLibraryFile(QLibrary *library) {
#if defined(Q_OS_UNIX) && !defined(Q_OS_DARWIN)
    const QString path = LoaderLibraryPath(LibraryFile);
    if (path.isEmpty()) {
        qCWarning(lcJoystick).noquote() << "no joystick support:" << LibraryFile << "not found";
        return false;
    }
    if (const std::optional<QString> fault = ElfLibraryFault(path)) {
        qCWarning(lcJoystick).noquote()
            << "no joystick support:" << path << *fault << "and is not loaded";
        return false;
    }
    library->setFileName(path);
#else
    Q_UNUSED(library);
#endif
    return true;
}

std::unique_ptr<SdlFunctions> Resolve() {
    QLibrary *library = SdlLibrary();
    if (!CheckLibraryFile(library))
        return nullptr;
    if (!library->load()) {
        qCWarning(lcJoystick).noquote()
            << "no joystick support:" << LibraryFile << "cannot be loaded";
        return nullptr;
    }
    auto functions = std::make_unique<SdlFunctions>();
    QStringList missing;
    const auto resolve = [&](auto &pointer, const char *name) {
        pointer =
            reinterpret_cast<std::remove_reference_t<decltype(pointer)>>(library->resolve(name));
        if (!pointer)
            missing << QString::fromLatin1(name);
    };
#define TARVELO_SDL_RESOLVE(name) resolve(functions->name, #name);
    TARVELO_SDL_FUNCTIONS(TARVELO_SDL_RESOLVE)
#undef TARVELO_SDL_RESOLVE
    if (!missing.isEmpty()) {
        qCWarning(lcJoystick).noquote()
            << "no joystick support:" << LibraryFile << "lacks" << missing.join(u", ");
        return nullptr;
    }
    return functions;
}

} // namespace

const SdlFunctions *LoadSdl() {
    static const std::unique_ptr<SdlFunctions> functions = Resolve();
    return functions.get();
}

} // namespace tarvelo
