#include "session/loginstart.h"

#include <QCryptographicHash>

namespace tarvelo {

LoginStart::LoginStart(const QString &program)
    : m_program(program) {}

// The launcher's name and a short digest of the path: stable from run to
// run, different for each copy, and only characters every desktop and the
// registry take in a name.
QString LoginStart::entryName() const {
    const QByteArray digest =
        QCryptographicHash::hash(m_program.toUtf8(), QCryptographicHash::Sha256);
    return QStringLiteral("com.tarvelo.Tarvelo-") + QString::fromLatin1(digest.toHex().left(12));
}

} // namespace tarvelo
