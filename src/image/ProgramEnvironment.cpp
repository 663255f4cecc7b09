/*
 * Sets up process-wide state before a Qt application exists. When no runtime folder is set,
 * XDG_RUNTIME_DIR is pointed at a private one. Qt's own warnings are muted by filter rules. A
 * message handler turns the listed uncategorised Qt notes into debug output in "aviary.toolkit"
 * and passes every other message to the handler it replaced, kept in previousHandler.
 */
#include "ProgramEnvironment.h"

#include <QDir>
#include <QFile>
#include <QLoggingCategory>

#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

namespace aviary {

namespace {

// With a QtWarningMsg threshold, the debug messages sent to this category stay hidden unless
// logging rules turn them on.
Q_LOGGING_CATEGORY(lcToolkit, "aviary.toolkit", QtWarningMsg)

// Texts Qt prints through qWarning without a category of its own.
constexpr const char *kUncategorisedNotes[] = {
    "This plugin does not support propagateSizeHints()",
};

QtMessageHandler previousHandler = nullptr;

bool isUncategorisedNote(QtMsgType type, const QMessageLogContext &context, const QString &text)
{
    // Only warnings with no category or the "default" category qualify, and their text must match
    // a note exactly.
    if (type != QtWarningMsg || (context.category && qstrcmp(context.category, "default") != 0))
        return false;
    for (const char *note : kUncategorisedNotes)
        if (text == QLatin1String(note))
            return true;
    return false;
}

void filterToolkitNotes(QtMsgType type, const QMessageLogContext &context, const QString &text)
{
    if (isUncategorisedNote(type, context, text)) {
        qCDebug(lcToolkit, "%ls", qUtf16Printable(text));
        return;
    }
    // Every other message goes unchanged to the handler that was installed before.
    previousHandler(type, context, text);
}

bool isPrivateFolder(const QByteArray &path, unsigned uid)
{
    struct stat st {};
    // lstat does not follow links, so a symbolic link fails S_ISDIR. The permission bits must be
    // exactly 0700: a group-readable 0750 fails.
    return ::lstat(path.constData(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == uid
        && (st.st_mode & 0777) == 0700;
}

} // namespace

QString privateRuntimeDir(const QString &tempDir, unsigned uid)
{
    const QByteArray path = QFile::encodeName(tempDir + QStringLiteral("/aviary-runtime-%1").arg(uid));
    // EEXIST means the name is already taken; whether it is usable is decided by the check below.
    if (::mkdir(path.constData(), 0700) == 0)
        ::chmod(path.constData(), 0700); // whatever the umask took away
    else if (errno != EEXIST)
        return QString();
    if (isPrivateFolder(path, uid))
        return QFile::decodeName(path);
    // Someone else's, a link or open to others: never used, never changed.
    QByteArray fresh = QFile::encodeName(tempDir + QStringLiteral("/aviary-runtime-XXXXXX"));
    // mkdtemp replaces the XXXXXX with a unique suffix and creates the folder with mode 0700.
    if (!::mkdtemp(fresh.data()))
        return QString();
    return QFile::decodeName(fresh);
}

void prepareProgramEnvironment()
{
    // Acts only when the variable is unset or empty; a set value is left alone.
    if (qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR")) {
        const QString dir = privateRuntimeDir(QDir::tempPath(), unsigned(::geteuid()));
        if (!dir.isEmpty())
            qputenv("XDG_RUNTIME_DIR", QFile::encodeName(dir));
    }
    // QT_LOGGING_RULES, read later, still turns any of them back on.
    QLoggingCategory::setFilterRules(QStringLiteral("qt.*.warning=false"));
    if (!previousHandler)
        previousHandler = qInstallMessageHandler(filterToolkitNotes);
}

} // namespace aviary
