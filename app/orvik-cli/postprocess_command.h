#pragma once

#include <QStringList>

#include <cstdio>

namespace orvik::cli {

// orvik-cli postprocess [--snippets FILE] [--no-voice-commands] [--language CODE] TEXT
// Writes exactly the processed text to `out`, and "language: CODE" to `err`
// when a spoken switch changed the language. `arguments` follow the
// subcommand's name.
int runPostprocess(const QStringList &arguments, std::FILE *out, std::FILE *err);

}  // namespace orvik::cli
