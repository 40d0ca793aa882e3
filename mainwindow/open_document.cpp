/*
 * Opens a local file for the user and reports the outcome through two callbacks. A path that is
 * not a regular file fails at once. Without xdg-open on the search path, Qt's desktop services are
 * asked and the answer is reported at once. Otherwise an xdg-open process is started, and the
 * report waits for its finished signal or its failed-start error. Every path ends with one call of
 * the finish callback, after the failure callback when opening failed.
 */
#include "mainwindow/open_document.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QPointer>
#include <QProcess>
#include <QStandardPaths>
#include <QUrl>

#include <memory>

namespace mainwindow {

void OpenDocument(QObject* owner, const QString& path, std::function<void(const QString& reason)> failed,
                  std::function<void()> finished) {
    const auto end = [finished] {
        if (finished) finished();
    };
    if (!QFileInfo(path).isFile()) {
        failed(QStringLiteral("the file does not exist"));
        end();
        return;
    }
    const QString opener = QStandardPaths::findExecutable(QStringLiteral("xdg-open"));
    if (opener.isEmpty()) {
        if (!QDesktopServices::openUrl(QUrl::fromLocalFile(path))) failed(QStringLiteral("the desktop has no program to open it"));
        end();
        return;
    }
    // The process belongs to no window: a viewer it waits for may outlive
    // the window that asked for it.
    auto* process = new QProcess();
    QPointer<QObject> guard(owner);
    process->setProgram(opener);
    process->setArguments({path});
    process->setStandardInputFile(QProcess::nullDevice());
    process->setStandardOutputFile(QProcess::nullDevice());
    // Shared between the two signal handlers so that only the first report counts.
    auto done = std::make_shared<bool>(false);
    const auto report = [guard, failed, end, done](const QString& reason) {
        // Once owner is destroyed the QPointer reads null, so neither callback runs.
        if (*done || !guard) return;
        *done = true;
        if (!reason.isEmpty()) failed(reason);
        end();
    };
    QObject::connect(process, &QProcess::finished, process, [process, report](int code, QProcess::ExitStatus status) {
        QString reason;
        if (status != QProcess::NormalExit) reason = QStringLiteral("xdg-open ended abnormally");
        else if (code != 0) reason = QStringLiteral("xdg-open found no program for it (exit status %1)").arg(code);
        report(reason);
        process->deleteLater();
    });
    QObject::connect(process, &QProcess::errorOccurred, process, [process, report](QProcess::ProcessError error) {
        // A crash still emits finished, which reports it; a failed start emits no finished, so it
        // is reported here.
        if (error != QProcess::FailedToStart) return;
        report(QStringLiteral("xdg-open could not be started: ") + process->errorString());
        process->deleteLater();
    });
    process->start();
}

}  // namespace mainwindow
