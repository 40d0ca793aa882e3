/*
 * Points the program folder at FENNIMO_PROGRAM_DIR, made absolute with a trailing slash, when that
 * variable is set, then selects the layout language from the first argument.
 */
#include "tools/preview-support/preview_support.h"

#include <QByteArray>
#include <QDir>
#include <QString>

#include <cstdlib>

#include "platform/paths/paths.h"
#include "skin/language.h"

namespace preview {

void UsePreviewSkin(int argc, char** argv) {
    const QByteArray folder = qgetenv("FENNIMO_PROGRAM_DIR");
    if (!folder.isEmpty())
        platform::SetProgramFolderForTesting(QDir(QString::fromLocal8Bit(folder)).absolutePath().toStdString() + "/");
    // Without an argument the language is 1; an argument that is not a number reaches std::atoi as
    // 0.
    skin::SelectLayoutLanguage(argc > 1 ? std::atoi(argv[1]) : 1);
}

}  // namespace preview
