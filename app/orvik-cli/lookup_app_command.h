#pragma once

#include <QStringList>

#include <cstdio>

namespace orvik::cli {

// lookup-app [--title T] [--bundle B] [--process P] [--rules FILE]: prints
// the app suggestion for that window as one JSON object. `arguments` are
// those after the subcommand's name. Returns the exit code.
int lookupAppCommand(const QStringList &arguments, std::FILE *out, std::FILE *err);

}  // namespace orvik::cli
