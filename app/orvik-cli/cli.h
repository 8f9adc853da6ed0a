#pragma once

#include <QStringList>

#include <cstdio>

namespace orvik::cli {

// Runs one command line; returns the process exit code.
int run(const QStringList &arguments, std::FILE *out, std::FILE *err);

}  // namespace orvik::cli
