#pragma once
// The subcommands of marisco-probe and what they share. Each subcommand lives in a
// file of its own and enters itself into the table with one MARISCO_PROBE_COMMAND
// line there, so that a new one touches neither main.cpp nor another's file.
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

class QWidget;

struct ProbeCommand
{
    const char *name;
    // The arguments after the name, as the usage text shows them.
    const char *arguments;
    const char *summary;
    // Gets the arguments after the name; returns the exit code.
    int (*run)(const QStringList &args);
    // The subcommand makes its own application object (the program's own,
    // which must be the only one), so main makes none for it.
    bool makesApplication = false;
};

// Every subcommand, sorted by name.
QList<ProbeCommand> probeCommands();
// null when there is no such subcommand
const ProbeCommand *findProbeCommand(const QString &name);

struct ProbeCommandRegistration
{
    explicit ProbeCommandRegistration(const ProbeCommand &command);
};

#define MARISCO_PROBE_COMMAND(name, arguments, summary, run)                                                           \
    static const ProbeCommandRegistration probeCommandRegistration_##run({name, arguments, summary, run})
// The same for a subcommand that makes its own application object.
#define MARISCO_PROBE_APP_COMMAND(name, arguments, summary, run)                                                       \
    static const ProbeCommandRegistration probeCommandRegistration_##run({name, arguments, summary, run, true})

// ---- what subcommands share

// Prints "marisco-probe: " and the message on stderr; returns exit code 2.
int probeFail(const QString &message);
// Creates the folder when missing; false with a message when it cannot.
bool probeMakeOutDir(const QString &dir, QString *error);
// Shows the widget, waits until it is on the (offscreen) screen and saves what it
// paints as a PNG; false with a message when the file cannot be written. Returns
// the picture's size in *size.
bool probeSaveWidget(QWidget *widget, const QString &fileName, QSize *size, QString *error);
// {"size": [w, h]}
QJsonObject probeSizeEntry(const QSize &size);
// The object as indented JSON on stdout.
void probePrintJson(const QJsonObject &object);
