#pragma once
// Opens a web address in the desktop's browser and watches the start: the
// desktop's opener (xdg-open) runs as a child of the window, and when it
// cannot start, or it ends with a failure (no browser named, or the browser
// it started ended at once: a browser that will not run as root without its
// sandbox is the usual case), the window says so in a message box, with the
// last lines the opener and the browser wrote. A browser that opens leaves
// no trace in the window.

#include <QObject>
#include <QPointer>
#include <QProcess>
#include <QWidget>
#include <string>
#include <vector>

class BrowserStart : public QObject {
public:
    // Starts the opener; the object ends itself once the opener has ended
    // (or with its owner: the parent window, else the application).
    static void Open(const std::string& link, QWidget* parent);

private:
    BrowserStart(const std::string& link, QWidget* parent);
    void OnFailedToStart();
    void OnFinished(int exitCode, QProcess::ExitStatus status);
    void KeepErrorOutput();

    std::string link_;
    QPointer<QWidget> parent_;
    QProcess process_;
    QByteArray errorOutput_;
};

// The lines worth showing of what the opener and the browser wrote to their
// standard error: without a browser's own log prefix ("[pid:tid:time:LEVEL:
// source] "), blank lines and repeats, the last few.
std::vector<std::string> BrowserFailureLines(const QByteArray& errorOutput);

// The message for a browser that did not start for the link; the lines are
// the reason it gave (none when the opener itself could not start).
std::string BrowserFailureMessage(const std::string& link, const std::vector<std::string>& lines, bool asRoot);
