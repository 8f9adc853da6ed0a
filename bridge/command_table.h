#pragma once
// The contract between the two layers: every command the user interface may
// invoke, with its argument keys and types and how the native layer runs it.
// Both layers read this one table; the dispatcher validates arguments against
// it before a handler ever sees them.

#include <QJsonValue>
#include <QString>
#include <QStringView>

#include <initializer_list>
#include <span>

namespace orvik::bridge {

enum class ArgType { String, Boolean };

// Absent: the key may be left out. Null: the key may carry JSON null.
// Every optional argument of the table allows both.
enum class Presence { Required, Optional };

enum class Mode { Sync, Async };

struct ArgSpec {
    const char *key;
    ArgType type;
    Presence presence = Presence::Required;
};

struct CommandSpec {
    const char *name;
    std::span<const ArgSpec> args;
    const char *result;  // what a successful call answers, for documentation and tooling
    Mode mode;
};

std::span<const CommandSpec> commandTable();
const CommandSpec *findCommand(const QString &name);

// Checks `args` against `command`; on failure returns the shell's standard
// message naming the command and the key, otherwise an empty string.
QString checkArguments(const CommandSpec &command, const QJsonObject &args);

const char *argTypeName(ArgType type);

}  // namespace orvik::bridge
