#include "Diagnostics/Interface/BrowserStart.h"

#include <unistd.h>

#include <QCoreApplication>
#include <QRegularExpression>
#include <QString>
#include <algorithm>

#include "Windows/Controls/MessageBoxes.h"

namespace {

// What a browser writes while it runs can grow without end; the reason of a
// failure is at the end.
constexpr qsizetype kKeptErrorOutput = 8192;
constexpr std::size_t kShownLines = 4;

QString LinkText(const std::string& text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

}  // namespace

void BrowserStart::Open(const std::string& link, QWidget* parent) {
    auto* start = new BrowserStart(link, parent);
    start->process_.start();
}

BrowserStart::BrowserStart(const std::string& link, QWidget* parent)
    : QObject(parent ? static_cast<QObject*>(parent) : QCoreApplication::instance()),
      link_(link),
      parent_(parent),
      process_() {
    process_.setProgram(QStringLiteral("xdg-open"));
    process_.setArguments({LinkText(link)});
    process_.setStandardInputFile(QProcess::nullDevice());
    process_.setStandardOutputFile(QProcess::nullDevice());
    connect(&process_, &QProcess::readyReadStandardError, this, [this] { KeepErrorOutput(); });
    connect(&process_, &QProcess::errorOccurred, this, [this](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart) OnFailedToStart();
    });
    connect(&process_, &QProcess::finished, this,
            [this](int exitCode, QProcess::ExitStatus status) { OnFinished(exitCode, status); });
}

void BrowserStart::KeepErrorOutput() {
    errorOutput_ += process_.readAllStandardError();
    if (errorOutput_.size() > kKeptErrorOutput) errorOutput_.remove(0, errorOutput_.size() - kKeptErrorOutput);
}

void BrowserStart::OnFailedToStart() {
    ShowMessageBox(parent_, BrowserFailureMessage(link_, {}, ::geteuid() == 0), "VNTDiagnostics",
                   MessageIcon::Information);
    deleteLater();
}

void BrowserStart::OnFinished(int exitCode, QProcess::ExitStatus status) {
    KeepErrorOutput();
    if (exitCode != 0 || status != QProcess::NormalExit) {
        std::vector<std::string> lines = BrowserFailureLines(errorOutput_);
        if (lines.empty()) {
            lines.push_back(status == QProcess::NormalExit
                                ? "xdg-open ended with exit status " + std::to_string(exitCode)
                                : std::string("xdg-open ended by a signal"));
        }
        ShowMessageBox(parent_, BrowserFailureMessage(link_, lines, ::geteuid() == 0), "VNTDiagnostics",
                       MessageIcon::Information);
    }
    deleteLater();
}

std::vector<std::string> BrowserFailureLines(const QByteArray& errorOutput) {
    static const QRegularExpression logPrefix(QStringLiteral("^\\[[0-9]+:[0-9]+:[^\\]]*\\] *"));
    std::vector<std::string> lines;
    for (const QString& raw : QString::fromLocal8Bit(errorOutput).split('\n')) {
        QString line = raw.trimmed();
        line.remove(logPrefix);
        if (line.isEmpty()) continue;
        const std::string kept = line.toStdString();
        lines.erase(std::remove(lines.begin(), lines.end(), kept), lines.end());
        lines.push_back(kept);
    }
    if (lines.size() > kShownLines) lines.erase(lines.begin(), lines.end() - kShownLines);
    return lines;
}

std::string BrowserFailureMessage(const std::string& link, const std::vector<std::string>& lines, bool asRoot) {
    std::string message = "No browser could be started for\r\n" + link + "\r\n";
    if (lines.empty()) {
        message +=
            "This desktop has no program to open web addresses with (xdg-open); open the address in a "
            "browser yourself.";
        return message;
    }
    message += "The browser's start failed:\r\n";
    for (const std::string& line : lines) message += "    " + line + "\r\n";
    if (asRoot) {
        message +=
            "This tool runs as root, and many browsers refuse to run as root; open the address in a browser "
            "of your own account.";
    } else {
        message += "Open the address in a browser yourself.";
    }
    return message;
}
